// Counting logic of the repeating timer that scene objects step at the engine's fixed rate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bz {

class Timer;

// Code callbacks get the timer that fired, so they can read DeltaTime or switch it on again.
using TimerCallback = std::function<void(Timer&)>;
// Listeners bound from a template; called with no arguments.
using TimerEvent = std::vector<std::function<void()>>;

// What one step did, so the owning component knows whether to remove itself.
enum class TimerStep {
    None,      // no tick this step
    Tick,      // an interval tick
    Complete,  // the last tick; the timer stays (no auto destroy, or a callback restarted it)
    Remove,    // the last tick; the owner should remove the timer now
};

// Not a scene component itself: the engine wraps it (derives or holds it), calls Start() when
// the scene starts and FixedStep() on every fixed step. Main thread only.
class Timer {
public:
    Timer() = default;
    virtual ~Timer() = default;

    // Template-bound settings.
    float _Delay = 0.0f;
    float _Interval = 1.0f;
    int32_t _RepeatCount = 1;  // 0 or less: tick for ever
    bool _AutoStart = false;
    bool _AutoDestory = true;
    TimerEvent OnIntervalEvent;
    TimerEvent OnCompleteEvent;

    TimerCallback onIntervalCall;
    TimerCallback onCompleteCall;

    // Scene start: runs if and only if _AutoStart is set.
    void Start() { running = _AutoStart; }
    bool IsRunning() const { return running; }

    // One fixed step of the engine: AddInterval(dt) while running, nothing otherwise.
    TimerStep FixedStep(float dt) { return running ? AddInterval(dt) : TimerStep::None; }

    // At most one tick per call; time beyond the interval is not carried over. Time is counted
    // in whole microseconds so that fifty 0.02 s steps make exactly one second (float sums of
    // 0.02 drift to a tick every 1.02 s).
    TimerStep AddInterval(float dt);

    void SwitchOn();
    void SwitchOn(TimerCallback onInterval, TimerCallback onComplete);
    void SwitchOn(float interval, int32_t repeatCount, TimerCallback onInterval,
                  TimerCallback onComplete);
    void SwitchOn(float interval, int32_t repeatCount, TimerCallback onComplete);
    // One tick after time seconds.
    void SwitchOn(float time, TimerCallback onComplete);
    void SwitchOff();
    // Zeroes the counters only; running state unchanged.
    void Reset();
    void Restart();

    float DeltaTime() const { return static_cast<float>(deltaTime * 1e-6); }
    float CurrentTime() const { return static_cast<float>(currentTime * 1e-6); }
    int32_t CurrentCount() const { return currentCount; }
    float LastTime() const { return static_cast<float>(lastTime * 1e-6); }

protected:
    // Called once when the last tick asks for removal (also reported as TimerStep::Remove).
    // A wrapper that derives from Timer can destroy its component here.
    virtual void OnRemoveRequested() {}

private:
    static int64_t Micros(float seconds);
    void Run() {
        _AutoStart = true;
        running = true;
    }

    // Microseconds.
    int64_t currentTime = 0;
    int32_t currentCount = 0;
    int64_t lastTime = 0;
    int64_t deltaTime = 0;
    bool running = false;
};

}  // namespace bz
