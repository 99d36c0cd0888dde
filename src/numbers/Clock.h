// The one source of wall-clock and game time for everything above the engine.
#pragma once

#include <cstdint>

namespace bz {

// Implemented by the engine for the running game and by FakeClock in tests and tools.
// Nothing else in the game reads the system clock.
class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t UtcMilliseconds() const = 0;
    // Local time minus UTC, in seconds, at the given UTC instant (the device time zone).
    virtual int32_t LocalOffsetSeconds(int64_t utcSeconds) const = 0;
    // Engine game time in seconds since start (scaled by the time scale, stops while paused).
    virtual double GameTime() const = 0;
    // Seconds of real time since start: keeps running while the app sits in the background and
    // ignores changes to the device clock.
    virtual double MonotonicSeconds() const = 0;
};

// The process clock. Defaults to the system clock until something is installed.
IClock& GetClock();
// Installs a clock (not owned); nullptr puts the system clock back.
void SetClock(IClock* clock);

// Reads the real system clock; the engine wraps it, tests never use it.
class SystemClock final : public IClock {
public:
    SystemClock();
    int64_t UtcMilliseconds() const override;
    int32_t LocalOffsetSeconds(int64_t utcSeconds) const override;
    double GameTime() const override;
    double MonotonicSeconds() const override;

private:
    int64_t startMs_;
};

// A clock that moves only when told to: tests, the simulator and the headless driver.
class FakeClock final : public IClock {
public:
    explicit FakeClock(int64_t utcMs = 1'700'000'000'000, int32_t offsetSeconds = 0)
        : utcMs_(utcMs), offset_(offsetSeconds) {}

    int64_t UtcMilliseconds() const override { return utcMs_; }
    int32_t LocalOffsetSeconds(int64_t) const override { return offset_; }
    double GameTime() const override { return gameTime_; }
    double MonotonicSeconds() const override { return monotonic_; }

    void SetUtcMilliseconds(int64_t ms) { utcMs_ = ms; }
    void SetLocalOffset(int32_t seconds) { offset_ = seconds; }
    // Moves wall-clock and game time together.
    void Advance(double seconds) {
        utcMs_ += static_cast<int64_t>(seconds * 1000.0);
        gameTime_ += seconds;
        monotonic_ += seconds;
    }
    // Moves the wall clock only, as when the app sat in the background.
    void AdvanceWallClock(double seconds) {
        utcMs_ += static_cast<int64_t>(seconds * 1000.0);
        monotonic_ += seconds;
    }
    // Sets the device clock to another time (a player changing it): real time does not move.
    // (SetUtcMilliseconds does the same to an absolute time.)
    void MoveDeviceClock(double seconds) { utcMs_ += static_cast<int64_t>(seconds * 1000.0); }

private:
    int64_t utcMs_;
    int32_t offset_;
    double gameTime_ = 0.0;
    double monotonic_ = 0.0;
};

// Installs a clock for the lifetime of a scope; restores the previous one after.
class ScopedClock final {
public:
    explicit ScopedClock(IClock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* previous_;
};

}  // namespace bz
