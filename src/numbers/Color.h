// Plain RGBA colour with float channels in [0, 1].
#pragma once

namespace bz {

struct Color final {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    bool operator==(const Color&) const = default;
};

}  // namespace bz
