/*
 * Formats numbers for display and wraps the sprite, text and visibility calls the screens make.
 * The setters accept a null widget and then do nothing, so screens can pass along a field that was
 * never bound.
 */
#include "screens/ScreenUtils.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/Node.h"
#include "numbers/NumberLocale.h"
#include "rules/GameServices.h"
#include "shell/windows/ResourcePool.h"

namespace bz::ScreenUtils {

std::string FormatN0(int64_t value) {
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart; there 0 - 2^63 wraps to 2^63, the right magnitude.
    const uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[i]);
        const size_t left = n - i - 1;
        // For 1234567 the digits 1 and 4 have 6 and 3 digits left, giving 1,234,567. The last
        // digit has 0 left and so gets no comma.
        if (left > 0 && left % 3 == 0) {
            out.push_back(',');
        }
    }
    return negative ? "-" + out : out;
}

std::string FormatF1(double value) {
    std::string text = fmt::format("{:.1f}", value);
    const size_t dot = text.find('.');
    // Infinity and NaN are printed without a dot and pass through unchanged.
    if (dot != std::string::npos) {
        text.replace(dot, 1, NumberLocale::DecimalSeparator());
    }
    return text;
}

SpriteRef AtlasSprite(std::string_view atlas, std::string_view sprite) {
    return ResourcePool::Instance().AtlasSprite(atlas, sprite);
}

SpriteRef TableSprite(const std::vector<std::string>& atlasAndSprite) {
    return ResourcePool::Instance().TableSprite(atlasAndSprite);
}

void SetSprite(Image* image, const SpriteRef& sprite) {
    if (image) {
        image->sprite = sprite;
    }
}

void SetText(Text* text, std::string value) {
    if (text) {
        text->SetText(std::move(value));
    }
}

void SetActive(Node* node, bool active) {
    // A node already in the wanted state is not touched.
    if (node && node->ActiveSelf() != active) {
        node->SetActive(active);
    }
}

void SetActive(Component* component, bool active) {
    if (component) {
        SetActive(&component->GetNode(), active);
    }
}

bool IsActive(const Component* component) {
    return component && component->GetNode().ActiveSelf();
}

void DesignEvent(std::string_view a, std::string_view b) {
    AnalyticsService().DesignEvent(a, b);
}

}  // namespace bz::ScreenUtils
