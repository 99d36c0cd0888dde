/*
 * Computes easing curves from time alone and converts eases to names and back. EaseValue clamps
 * the time, fills in missing parameters and then picks a formula or a shared helper. The bounce
 * and elastic variants are made by mirroring and halving one base curve, so a change to OutBounce
 * or InElastic reaches its whole family. The flash eases share FlashCurve and differ only in the
 * shape passed to it.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace bz {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// kEaseDefault is NaN, which does not even equal itself, so == cannot find it. Zero and negative
// numbers remain usable as given values.
bool IsDefault(float v) {
    return std::isnan(v);
}

// Four parabolas of equal steepness. 7.5625 is 2.75 squared, so the first reaches 1 at t = 1 /
// 2.75. The others start and end at 1 and dip to 0.75, 0.9375 and 0.984375 at the points
// subtracted from t.
float OutBounce(float t) {
    if (t < 1.0f / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float InElastic(float t, float amplitude, float period) {
    // The exponential is still about a thousandth at t = 0, so both ends are returned exactly.
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    float s = 0.0f;
    // s shifts the sine so that the curve meets 1 at t = 1. An amplitude below 1 could not reach 1
    // and would leave asin's domain, so it is raised to 1, where the shift is a quarter period.
    if (amplitude < 1.0f) {
        amplitude = 1.0f;
        s = period / 4.0f;
    } else {
        s = period / (2.0f * kPi) * std::asin(1.0f / amplitude);
    }
    t -= 1.0f;
    return -(amplitude * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * (2.0f * kPi) / period));
}

// One rise (odd segment) or fall (even segment) per flash; `shape` eases inside a segment.
// The peaks decay with `decay`: positive fades later peaks towards the end value, negative
// towards the start value.
template <class Shape>
float FlashCurve(float t, float overshoot, float period, Shape&& shape) {
    // The count is rounded to the nearest whole number and is at least 1, so the divisions below
    // are defined.
    const int flashes =
        IsDefault(overshoot) ? 1 : std::max(1, static_cast<int>(std::lround(overshoot)));
    // The limit of 1 either way keeps low and high between 0 and 1.
    const float decay = IsDefault(period) ? 0.0f : std::fmax(-1.0f, std::fmin(1.0f, period));
    if (t <= 0.0f) {
        return 0.0f;
    }
    // An odd count ends on a rise and an even one on a fall, so two flashes finish back at 0.
    if (t >= 1.0f) {
        return flashes % 2 == 1 ? 1.0f : 0.0f;
    }
    // With three flashes and t = 0.6, scaled is 1.8: segment 1, a fall, at u = 0.8. A linear shape
    // without decay then gives 1 - 0.8 = 0.2.
    const float scaled = t * static_cast<float>(flashes);
    // Just below t = 1 the product can round up to the full count; the min keeps it in the last
    // segment.
    const int segment = std::min(flashes - 1, static_cast<int>(scaled));
    const float u = scaled - static_cast<float>(segment);
    const float e = shape(u);
    // Segment 0 rises 0 -> 1; then 1 -> low, low -> 1, ... where low climbs with decay.
    const float progress = static_cast<float>(segment) / static_cast<float>(flashes);
    const float low = decay > 0.0f ? decay * progress : 0.0f;
    const float high = decay < 0.0f ? 1.0f + decay * progress : 1.0f;
    return segment % 2 == 0 ? low + (high - low) * e : high - (high - low) * e;
}

// The quad curves are functions of their own because the flash eases also use them as segment
// shapes.
float InQuad(float t) {
    return t * t;
}
float OutQuad(float t) {
    return -t * (t - 2.0f);
}
float InOutQuad(float t) {
    return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
}

// Both name lookups scan this table. A new ease needs an entry and a higher count here, or
// ParseEase rejects its name and EaseName reports "Linear".
constexpr std::array<std::pair<Ease, std::string_view>, 23> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::Flash, "Flash"},
    {Ease::InFlash, "InFlash"},
    {Ease::OutFlash, "OutFlash"},
    {Ease::InOutFlash, "InOutFlash"},
}};

}  // namespace

float EaseValue(Ease ease, float t, float overshoot, float period) {
    // Times outside the range are held at the ends, so no formula is extrapolated.
    if (t <= 0.0f) {
        t = 0.0f;
    } else if (t >= 1.0f) {
        t = 1.0f;
    }
    // One argument serves as Back's overshoot or Elastic's amplitude, with different defaults.
    // FlashCurve gets the raw values because it applies its own.
    const float back = IsDefault(overshoot) ? 1.70158f : overshoot;
    const float amplitude = IsDefault(overshoot) ? 1.0f : overshoot;
    // InElastic divides by the period, so zero takes the default too.
    const float elasticPeriod = IsDefault(period) || period == 0.0f ? 0.3f : period;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad:
            return InQuad(t);
        case Ease::OutQuad:
            return OutQuad(t);
        case Ease::InOutQuad:
            return InOutQuad(t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) {
                return 4.0f * t * t * t;
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InBack:
            // Dips below zero first: with the default overshoot, t = 0.5 gives 0.25 * (1.35079 -
            // 1.70158), about -0.088. Callers must accept values outside 0 to 1.
            return t * t * ((back + 1.0f) * t - back);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return u * u * ((back + 1.0f) * u + back) + 1.0f;
        }
        case Ease::InOutBack: {
            const float s = back * 1.525f;
            float u = t * 2.0f;
            if (u < 1.0f) {
                return 0.5f * (u * u * ((s + 1.0f) * u - s));
            }
            // Moves the second half to -1..0, so the curve ends at exactly 1 when u reaches 0.
            u -= 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case Ease::InBounce:
            // Reversing both time and value turns the out curve into the in curve.
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // The in curve fills 0 to 0.5 at double speed, then the out curve fills 0.5 to 1. Both
            // give 0.5 at the middle, so there is no jump.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                            : OutBounce(2.0f * t - 1.0f) * 0.5f + 0.5f;
        case Ease::InElastic:
            return InElastic(t, amplitude, elasticPeriod);
        case Ease::OutElastic:
            return 1.0f - InElastic(1.0f - t, amplitude, elasticPeriod);
        case Ease::InOutElastic:
            // In the second half, 2 - 2t is 1 - (2t - 1), which is the out curve's mirrored time
            // at double speed.
            return t < 0.5f ? 0.5f * InElastic(2.0f * t, amplitude, elasticPeriod)
                            : 0.5f + 0.5f * (1.0f -
                                             InElastic(2.0f - 2.0f * t, amplitude, elasticPeriod));
        case Ease::Flash:
            return FlashCurve(t, overshoot, period, [](float u) { return u; });
        case Ease::InFlash:
            return FlashCurve(t, overshoot, period, InQuad);
        case Ease::OutFlash:
            return FlashCurve(t, overshoot, period, OutQuad);
        case Ease::InOutFlash:
            return FlashCurve(t, overshoot, period, InOutQuad);
    }
    // Reached only by a value outside the enum, which then behaves as linear.
    return t;
}

bool ParseEase(std::string_view name, Ease& out) {
    for (const auto& [ease, text] : kNames) {
        if (text == name) {
            // Written only on a match, so the caller's preset value survives an unknown name.
            out = ease;
            return true;
        }
    }
    return false;
}

std::string_view EaseName(Ease ease) {
    for (const auto& [e, text] : kNames) {
        if (e == ease) {
            return text;
        }
    }
    return "Linear";
}

}  // namespace bz
