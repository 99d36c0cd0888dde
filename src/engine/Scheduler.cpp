/*
 * Runs timed calls, repeats, named component methods and per-frame routines for owners that may be
 * destroyed meanwhile. New entries go to pending_, and Step moves them into calls_ before it runs
 * anything, so work added during a pass waits for the next one. Cancelling just sets the done flag
 * that an entry shares with its handles; Step skips such entries and erases them after its loop,
 * which keeps the indices valid while callbacks run.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/Node.h"

namespace bz {

struct ScheduledCall {
    Ref<Object> owner;
    Node* ownerNode = nullptr;  // for routines: stop when inactive (valid while owner is)
    Component* ownerComponent = nullptr;
    std::function<void()> fn;
    RoutineStep routine;
    std::string method;
    float remaining = 0.0f;
    float interval = -1.0f;  // >= 0: repeating
    bool unscaled = false;
    bool done = false;
};

void ScheduleHandle::Cancel() {
    if (call_) {
        call_->done = true;
    }
}

bool ScheduleHandle::Pending() const {
    return call_ && !call_->done && call_->owner.Valid();
}

namespace {
void SetOwner(ScheduledCall& call, Object& owner) {
    // A component owner also records its node, so that switching that node off ends its routines.
    // With an owner that is neither node nor component both pointers stay null and Step makes no
    // activity check.
    call.owner = &owner;
    call.ownerNode = dynamic_cast<Node*>(&owner);
    call.ownerComponent = dynamic_cast<Component*>(&owner);
    if (call.ownerComponent) {
        call.ownerNode = &call.ownerComponent->GetNode();
    }
}
}  // namespace

ScheduleHandle Scheduler::Add(std::shared_ptr<ScheduledCall> call) {
    pending_.push_back(call);
    return ScheduleHandle(std::move(call));
}

ScheduleHandle Scheduler::Delay(Object& owner, float seconds, std::function<void()> fn,
                                bool unscaled) {
    auto call = std::make_shared<ScheduledCall>();
    SetOwner(*call, owner);
    call->fn = std::move(fn);
    // A negative delay counts as 0, which is due in the next Step. With 0.1 seconds and steps of
    // 0.05 the call runs in the second Step.
    call->remaining = std::max(0.0f, seconds);
    call->unscaled = unscaled;
    return Add(std::move(call));
}

ScheduleHandle Scheduler::Repeat(Object& owner, float delay, float interval,
                                 std::function<void()> fn, bool unscaled) {
    auto call = std::make_shared<ScheduledCall>();
    SetOwner(*call, owner);
    call->fn = std::move(fn);
    call->remaining = std::max(0.0f, delay);
    // Clamped because a negative interval marks a one-shot call; 0 makes the call due in each
    // Step.
    call->interval = std::max(0.0f, interval);
    call->unscaled = unscaled;
    return Add(std::move(call));
}

ScheduleHandle Scheduler::Invoke(Component& owner, std::string method, float seconds) {
    auto call = std::make_shared<ScheduledCall>();
    SetOwner(*call, owner);
    call->method = std::move(method);
    call->remaining = std::max(0.0f, seconds);
    return Add(std::move(call));
}

int Scheduler::CancelInvoke(Component& owner, const std::string& method) {
    int n = 0;
    for (auto* list : {&calls_, &pending_}) {
        for (auto& c : *list) {
            // The method check leaves Delay, Repeat and routine entries alone, since theirs is
            // empty.
            if (!c->done && c->ownerComponent == &owner && c->owner.Get() == &owner &&
                !c->method.empty() && (method.empty() || c->method == method)) {
                c->done = true;
                ++n;
            }
        }
    }
    return n;
}

bool Scheduler::IsInvoking(Component& owner, const std::string& method) const {
    for (auto* list : {&calls_, &pending_}) {
        for (auto& c : *list) {
            if (!c->done && c->owner.Get() == &owner && c->method == method) {
                return true;
            }
        }
    }
    return false;
}

ScheduleHandle Scheduler::StartRoutine(Object& owner, RoutineStep step) {
    auto call = std::make_shared<ScheduledCall>();
    SetOwner(*call, owner);
    call->routine = std::move(step);
    return Add(std::move(call));
}

int Scheduler::CancelAll(const Object& owner) {
    int n = 0;
    for (auto* list : {&calls_, &pending_}) {
        for (auto& c : *list) {
            // Compares the owner itself, so cancelling for a node leaves the calls of its
            // components in place.
            if (!c->done && c->owner.Get() == &owner) {
                c->done = true;
                ++n;
            }
        }
    }
    return n;
}

void Scheduler::Step(float dt, float unscaledDt) {
    calls_.insert(calls_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    const size_t count = calls_.size();
    for (size_t i = 0; i < count; ++i) {
        auto call = calls_[i];  // keep alive: the call may cancel or add others
        if (call->done) {
            continue;
        }
        if (!call->owner.Valid()) {
            call->done = true;  // its owner went: it never runs
            continue;
        }
        if (call->routine) {
            if (call->ownerNode && !call->ownerNode->ActiveInHierarchy()) {
                // Ends the routine for good: activating the node again does not resume it.
                call->done = true;
                continue;
            }
            if (!call->routine(call->unscaled ? unscaledDt : dt)) {
                call->done = true;
            }
            continue;
        }
        call->remaining -= call->unscaled ? unscaledDt : dt;
        if (call->remaining > 1e-6f) {
            continue;
        }
        if (call->interval >= 0.0f) {
            // Adds to the overshoot so lateness does not pile up: 0.02 left, a 0.05 step and a 0.5
            // interval give -0.03, then 0.47.
            call->remaining += call->interval;
            if (call->remaining <= 0.0f) {
                call->remaining = call->interval;  // at most one call per frame
            }
        } else {
            // Set before the call runs, so Pending() is already false inside it.
            call->done = true;
        }
        if (!call->method.empty()) {
            if (call->ownerComponent) {
                call->ownerComponent->CallMethod(call->method);
            }
        } else if (call->fn) {
            // A copy runs here, so by-value state changed inside fn does not carry over to the
            // next repeat; a routine is called in place and keeps its state.
            auto fn = call->fn;
            fn();
        }
    }
    std::erase_if(calls_, [](const auto& c) { return c->done; });
}

}  // namespace bz
