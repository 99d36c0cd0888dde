/*
 * Supplies wall, monotonic and game time, either from the system clock or from a virtual one that
 * moves only when told to. Game time comes from the world in both modes and is 0 without one.
 */
#include "engine/EngineClock.h"

#include "engine/World.h"

namespace bz {

// system_ is declared before startMs_, so it is already built when the start time is read from it.
EngineClock::EngineClock(Mode mode, const World* world)
    : mode_(mode), world_(world), startMs_(system_.UtcMilliseconds()) {}

int64_t EngineClock::UtcMilliseconds() const {
    if (mode_ == Mode::Virtual) {
        // The fraction is dropped only on reading; virtualMs_ keeps it, so short steps do not lose
        // time to rounding.
        return startMs_ + static_cast<int64_t>(virtualMs_) + offsetMs_;
    }
    return system_.UtcMilliseconds() + offsetMs_;
}

int32_t EngineClock::LocalOffsetSeconds(int64_t utcSeconds) const {
    return hasFixedOffset_ ? fixedOffset_ : system_.LocalOffsetSeconds(utcSeconds);
}

double EngineClock::MonotonicSeconds() const {
    if (mode_ == Mode::Virtual) {
        // In Virtual mode the offset moves this clock along with the wall clock; in Real mode it
        // moves the wall clock only.
        return (virtualMs_ + static_cast<double>(offsetMs_)) / 1000.0;
    }
    return system_.MonotonicSeconds();
}

double EngineClock::GameTime() const {
    return world_ ? world_->GetTime().time : 0.0;
}

}  // namespace bz
