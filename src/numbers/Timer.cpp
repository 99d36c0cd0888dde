/*
 * Advances a repeating timer by the elapsed time its caller passes in, and reports each step as
 * nothing, a tick, a completion or a request for removal. Time is kept in whole microseconds so
 * that long sums do not drift. The SwitchOn overloads funnel into one that stores the callbacks,
 * clears progress and runs; the plain SwitchOn keeps progress, so it resumes after SwitchOff.
 */
#include "numbers/Timer.h"

#include <cmath>
#include <limits>
#include <utility>

namespace bz {
namespace {

// Copies before calling: a callback may replace itself (SwitchOn with new callbacks) while it
// runs, which would destroy the function object being executed.
void Call(const TimerCallback& callback, Timer& timer) {
    if (callback) {
        TimerCallback copy = callback;
        copy(timer);
    }
}

// Walks a copy, so a listener may change the event's list while it is being called.
void Call(const TimerEvent& event) {
    TimerEvent copy = event;
    for (auto& listener : copy) {
        if (listener) {
            listener();
        }
    }
}

}  // namespace

// Rounding removes float noise: 0.1f becomes exactly 100000.
int64_t Timer::Micros(float seconds) {
    return std::llround(static_cast<double>(seconds) * 1e6);
}

TimerStep Timer::AddInterval(float dt) {
    currentTime += Micros(dt);
    // The delay counts from the same zero as the first interval and is not added to it. With delay
    // 2 and interval 1, the first tick comes at 2 s with a deltaTime of 2 s, the next at 3 s.
    if (currentTime < Micros(_Delay)) {
        return TimerStep::None;
    }
    if (currentTime - lastTime < Micros(_Interval)) {
        return TimerStep::None;
    }
    deltaTime = currentTime - lastTime;
    // Moves to the current time, not to the ideal boundary, so one call ticks at most once:
    // interval 1 with dt 2.5 gives a single tick.
    lastTime = currentTime;
    const int32_t countBefore = currentCount;
    ++currentCount;

    if (_RepeatCount <= 0) {
        // Endless timers wrap before the count overflows.
        if (countBefore == std::numeric_limits<int32_t>::max() - 1) {
            Reset();
        }
    } else if (currentCount >= _RepeatCount) {
        // The last repeat reports completion in place of a tick, so a count of 3 gives two ticks
        // and one completion. The flags are cleared before the callbacks so that a restart made
        // inside them survives.
        _AutoStart = false;
        running = false;
        Call(onCompleteCall, *this);
        Call(OnCompleteEvent);
        // If a callback has set the timer running again, it must not be removed.
        if (_AutoDestory && !running) {
            OnRemoveRequested();
            return TimerStep::Remove;
        }
        return TimerStep::Complete;
    }

    Call(onIntervalCall, *this);
    Call(OnIntervalEvent);
    return TimerStep::Tick;
}

void Timer::SwitchOn() {
    Run();
}

void Timer::SwitchOn(TimerCallback onInterval, TimerCallback onComplete) {
    onIntervalCall = std::move(onInterval);
    onCompleteCall = std::move(onComplete);
    Reset();
    Run();
}

void Timer::SwitchOn(float interval, int32_t repeatCount, TimerCallback onInterval,
                     TimerCallback onComplete) {
    _Interval = interval;
    _RepeatCount = repeatCount;
    SwitchOn(std::move(onInterval), std::move(onComplete));
}

void Timer::SwitchOn(float interval, int32_t repeatCount, TimerCallback onComplete) {
    // The null interval callback also clears one left from an earlier use.
    SwitchOn(interval, repeatCount, nullptr, std::move(onComplete));
}

void Timer::SwitchOn(float time, TimerCallback onComplete) {
    SwitchOn(time, 1, nullptr, std::move(onComplete));
}

void Timer::SwitchOff() {
    _AutoStart = false;
    running = false;
}

void Timer::Reset() {
    currentTime = 0;
    currentCount = 0;
    lastTime = 0;
    deltaTime = 0;
}

void Timer::Restart() {
    Reset();
    Run();
}

}  // namespace bz
