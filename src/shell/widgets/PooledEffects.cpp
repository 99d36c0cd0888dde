/*
 * Supplies what differs between two pooled pop-ups, while PooledPopUp does the pooling. PopUp asks
 * Pop for an element, which may be null, and sets its starting look. After that Update calls Step
 * each frame with the element's age in seconds, until the lifetime ends and LateUpdate hides it.
 */
#include <iterator>

#include "numbers/RandomUtils.h"
#include "shell/widgets/FloatingText.h"
#include "shell/widgets/TouchTrace.h"

namespace bz {

void TouchTrace::PopUp(glm::vec3 originPos, bool isLocal) {
    if (CanvasGroup* element = Pop(originPos, isLocal)) {
        // A reused element still has the alpha its last Step left.
        element->alpha = 1.0f;
    }
}

float TouchTrace::Jitter(float amplitude) {
    return SharedRandom().Range(-amplitude, amplitude);
}

void TouchTrace::Step(CanvasGroup& element, float age, float) {
    element.GetNode().SetLocalScale(_Scale * _ScaleCurve.Evaluate(age));
    element.alpha = _AlphaCurve.Evaluate(age);
}

void TouchTrace::Load(TemplateReader& reader) {
    PooledPopUp::Load(reader);
    reader.Read("_Scale", _Scale);
    _ScaleCurve.Read(reader, "_ScaleCurve");
}

float FloatingText::FanFactor(size_t othersRising) {
    // Alternating sides, wider every pair, then round again.
    static constexpr float kFan[] = {0.0f, -1.0f, 1.0f, -0.55f, 0.55f, -1.4f, 1.4f};
    // The remainder keeps the index inside the table: with 8 others rising, 8 % 7 = 1 gives -1.0.
    return kFan[othersRising % std::size(kFan)];
}

void FloatingText::PopUp(const std::string& text, glm::vec3 originPos, bool isLocal) {
    // Counted before Pop, which adds the new text to the active pool; a lone text thus gets factor
    // 0 and rises straight.
    const size_t rising = ActiveCount();
    if (Text* element = Pop(originPos, isLocal)) {
        element->SetText(text);
        element->color.a = 1.0f;
        sideways_[element] = _FanSpeed * FanFactor(rising);
    }
}

float FloatingText::Jitter(float amplitude) {
    return RandomUtils::Range(-amplitude, amplitude);
}

void FloatingText::Step(Text& element, float age, float dt) {
    const auto side = sideways_.find(&element);
    const float x = side == sideways_.end() ? 0.0f : side->second;
    element.GetNode().Translate((_Speed + glm::vec3(x, 0.0f, 0.0f)) * dt, false);
    element.color.a = _AlphaCurve.Evaluate(age);
}

void FloatingText::Load(TemplateReader& reader) {
    PooledPopUp::Load(reader);
    reader.Read("_Speed", _Speed);
    reader.Read("_FanSpeed", _FanSpeed);
}

}  // namespace bz
