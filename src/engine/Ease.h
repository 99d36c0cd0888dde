// Easing curves as pure functions of normalised time.
#pragma once

#include <limits>
#include <string_view>

namespace bz {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InElastic,
    OutElastic,
    InOutElastic,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

// Per-curve defaults when a parameter is not given.
inline constexpr float kEaseDefault = std::numeric_limits<float>::quiet_NaN();

// t in [0, 1] -> eased value; 0 at t = 0 and 1 at t = 1 except for flashes with an even count.
// overshoot: Back's overshoot (1.70158), Elastic's amplitude (1), Flash's number of flashes (1).
// period: Elastic's period (0.3); Flash: peak decay in [-1, 1], 0 none (positive fades the
// later flashes towards the end value, negative towards the start).
float EaseValue(Ease ease, float t, float overshoot = kEaseDefault, float period = kEaseDefault);

// Ease by name as templates spell it ("OutBack"); false if unknown.
bool ParseEase(std::string_view name, Ease& out);
std::string_view EaseName(Ease ease);

}  // namespace bz
