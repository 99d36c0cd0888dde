/*
 * Places thresholds along a progress bar and tells which of them the current fill has reached.
 * Load reads fills and objects as two lists, and Awake pairs them by index, so it has to run
 * before the threshold lookup means anything.
 */
#include "balloon/CraftingProgress.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"

namespace bz {

// Measures from the bar's centre: at width 400 and fill 0.75, x is 300 - 200 = 100.
glm::vec3 CraftingProgress::GetFlagPos() const {
    glm::vec3 position = _Flag ? _Flag->LocalPosition() : glm::vec3(0.0f);
    const glm::vec2 size = GetNode().RectSize();
    if (axis == FlagAxis::X) {
        position.x = size.x * fillAmount - size.x * 0.5f;
    } else {
        position.y = size.y * fillAmount - size.y * 0.5f;
    }
    return position;
}

// Needs ascending thresholds, as it stops at the first one above the fill. With 0.25, 0.5 and
// 0.75, a fill of exactly 0.5 gives index 1.
int CraftingProgress::GetScaleFilledIndex() const {
    for (size_t i = 0; i < _Scales.size(); ++i) {
        if (_Scales[i].fillAmount > fillAmount) {
            return static_cast<int>(i) - 1;
        }
    }
    return static_cast<int>(_Scales.size()) - 1;
}

void CraftingProgress::Awake() {
    _Scales.assign(scaleFills.size(), Scale{});
    for (size_t i = 0; i < scaleFills.size(); ++i) {
        _Scales[i].fillAmount = scaleFills[i];
        // A fill without a matching object still counts as a threshold.
        _Scales[i].object = i < scaleObjects.size() ? scaleObjects[i] : nullptr;
    }
    // Each threshold's object stands on the bar where its fill is reached.
    const glm::vec2 size = GetNode().RectSize();
    for (const Scale& scale : _Scales) {
        if (!scale.object) {
            continue;
        }
        glm::vec3 p = scale.object->LocalPosition();
        if (axis == FlagAxis::X) {
            p.x = size.x * scale.fillAmount - size.x * 0.5f;
        } else {
            p.y = size.y * scale.fillAmount - size.y * 0.5f;
        }
        scale.object->SetLocalPosition(p);
    }
    UpdateFill(fillAmount);
}

void CraftingProgress::Load(TemplateReader& reader) {
    ProgressBar::Load(reader);
    reader.Bind("_Outline", _Outline);
    reader.Read("_ScaleFills", scaleFills);
    reader.Bind("_ScaleObjects", scaleObjects);
}

}  // namespace bz
