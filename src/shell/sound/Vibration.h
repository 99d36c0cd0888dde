// The phone's vibrator with the game's fixed durations.
#pragma once

#include <cstdint>
#include <span>

namespace bz {

class Vibration final {
public:
    Vibration() = delete;

    static constexpr int64_t WEAK = 50;
    static constexpr int64_t MEDIUM = 200;
    static constexpr int64_t LONG = 500;
    static constexpr int64_t EXTRA = 1000;

    static void Vibrate();
    static void Vibrate(int64_t milliseconds);
    // The platform's on/off pattern; repeat is the index to repeat from, -1 for none.
    static void Vibrate(std::span<const int64_t> pattern, int repeat);
    static void Cancel();
    static bool HasVibrator() { return true; }
    static bool IsAndroid();
    static bool IsIOS();
};

}  // namespace bz
