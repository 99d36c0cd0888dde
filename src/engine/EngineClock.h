// The game's clock: wall time with a movable offset, and the world's scaled game time.
#pragma once

#include <cstdint>

#include "numbers/Clock.h"

namespace bz {

class World;

class EngineClock final : public IClock {
public:
    enum class Mode {
        Real,     // wall clock = system clock + offset
        Virtual,  // wall clock = the system time at start + real loop time + offset
    };
    explicit EngineClock(Mode mode = Mode::Real, const World* world = nullptr);

    int64_t UtcMilliseconds() const override;
    int32_t LocalOffsetSeconds(int64_t utcSeconds) const override;
    double GameTime() const override;
    // Virtual mode: the loop's real time plus the driver's clock moves (a test's "time away").
    double MonotonicSeconds() const override;

    void SetWorld(const World* world) { world_ = world; }
    // Virtual mode: the wall clock starts over at this instant (tests pin the launch time).
    void StartAt(int64_t utcMs) {
        startMs_ = utcMs;
        virtualMs_ = 0.0;
        offsetMs_ = 0;
    }
    // Moves the wall clock (the driver's advance-clock).
    void AdvanceWallClock(double seconds) { offsetMs_ += static_cast<int64_t>(seconds * 1000.0); }
    // Virtual mode: the loop reports the real time it stepped.
    void AdvanceVirtual(double seconds) { virtualMs_ += seconds * 1000.0; }
    // Overrides the time zone (seconds east of UTC); unset uses the system's.
    void SetLocalOffset(int32_t seconds) {
        fixedOffset_ = seconds;
        hasFixedOffset_ = true;
    }
    Mode GetMode() const { return mode_; }

private:
    SystemClock system_;
    Mode mode_;
    const World* world_;
    int64_t startMs_;
    int64_t offsetMs_ = 0;
    double virtualMs_ = 0.0;
    int32_t fixedOffset_ = 0;
    bool hasFixedOffset_ = false;
};

}  // namespace bz
