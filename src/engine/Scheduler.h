// Delayed calls and frame-stepped routines owned by a node or component: a call whose owner
// was destroyed never runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace bz {

class Component;
struct ScheduledCall;

// Handle to a delayed call or a routine; Cancel() stops it. Safe to keep after it ran.
class ScheduleHandle final {
public:
    ScheduleHandle() = default;
    explicit ScheduleHandle(std::shared_ptr<ScheduledCall> call) : call_(std::move(call)) {}
    void Cancel();
    bool Pending() const;  // neither run to the end, cancelled, nor dropped with its owner

private:
    std::shared_ptr<ScheduledCall> call_;
};

// A routine step returns true to be stepped again next frame, false when done.
using RoutineStep = std::function<bool(float dt)>;

class Scheduler final {
public:
    // Runs fn once after `seconds` of game time (unscaled: real time).
    ScheduleHandle Delay(Object& owner, float seconds, std::function<void()> fn,
                         bool unscaled = false);
    // Runs fn after `delay`, then every `interval` seconds until cancelled.
    ScheduleHandle Repeat(Object& owner, float delay, float interval, std::function<void()> fn,
                          bool unscaled = false);
    // Calls the component's named method (Component::DefineMethod) after `seconds`.
    ScheduleHandle Invoke(Component& owner, std::string method, float seconds);
    // Cancels pending Invokes of that method (all methods when empty) on the component.
    int CancelInvoke(Component& owner, const std::string& method = {});
    bool IsInvoking(Component& owner, const std::string& method) const;
    // Steps the routine once per frame (first in the coming scheduler pass) until it returns
    // false. A routine
    // stops when its owner is destroyed or no longer active in the hierarchy.
    ScheduleHandle StartRoutine(Object& owner, RoutineStep step);
    // Cancels everything the owner scheduled.
    int CancelAll(const Object& owner);

    // Called by the world once per frame, after Update.
    void Step(float dt, float unscaledDt);
    size_t Count() const { return calls_.size() + pending_.size(); }

private:
    ScheduleHandle Add(std::shared_ptr<ScheduledCall> call);
    std::vector<std::shared_ptr<ScheduledCall>> calls_;
    std::vector<std::shared_ptr<ScheduledCall>> pending_;
};

}  // namespace bz
