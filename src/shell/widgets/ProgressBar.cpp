/*
 * Keeps one clamped fraction and shows it in up to three optional parts, each skipped when
 * unbound. SetFillAmount goes through UpdateFill, while Load only stores the starting fraction.
 */
#include "shell/widgets/ProgressBar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"

namespace bz {

void ProgressBar::UpdateFill(float p) {
    // NaN needs its own test because std::clamp would hand it back unchanged.
    fillAmount = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
    if (_Filler) {
        _Filler->fillAmount = fillAmount;
    }
    if (_Flag) {
        const glm::vec2 size = GetNode().RectSize();
        glm::vec3 position = _Flag->LocalPosition();
        if (axis == FlagAxis::X) {
            // Measured from the middle of the bar: at width 200 and fill 0.75 the flag sits at 150
            // - 100 = 50.
            position.x = size.x * fillAmount - size.x * 0.5f;
        } else {
            position.y = size.y * fillAmount - size.y * 0.5f;
        }
        _Flag->SetLocalPosition(position);
    }
    if (_Label) {
        // Halves round up ("13%" for 0.125), as the game's number format does; printf-style
        // formatting would round them to even.
        _Label->SetText(fmt::format("{:.0f}%", std::round(fillAmount * 100.0f)));
    }
}

void ProgressBar::Load(TemplateReader& reader) {
    reader.Bind("_Filler", _Filler);
    reader.Bind("_Flag", _Flag);
    reader.Bind("_Label", _Label);
    reader.ReadEnum("axis", axis, {"X", "Y"});
    float initial = fillAmount;
    reader.Read("fillAmount", initial);
    fillAmount = std::clamp(initial, 0.0f, 1.0f);
}

}  // namespace bz
