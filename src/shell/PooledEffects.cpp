/*
 * Gives the two pooled pop-ups, a scaling and fading group and a moving text, what they do on each
 * use and each frame. PopUp takes an element from Pop and does nothing if it gets none; Step then
 * works from the element's age.
 */
#include "numbers/RandomUtils.h"
#include "shell/FloatingText.h"
#include "shell/TouchTrace.h"

namespace bz {

void TouchTrace::PopUp(glm::vec3 originPos, bool isLocal) {
    if (CanvasGroup* element = Pop(originPos, isLocal)) {
        // A reused element may still be as faded as its last Step left it.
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

void FloatingText::PopUp(const std::string& text, glm::vec3 originPos, bool isLocal) {
    if (Text* element = Pop(originPos, isLocal)) {
        element->SetText(text);
        element->color.a = 1.0f;
    }
}

float FloatingText::Jitter(float amplitude) {
    return RandomUtils::Range(-amplitude, amplitude);
}

void FloatingText::Step(Text& element, float age, float dt) {
    // Movement adds up over frames, unlike the alpha: a speed of 100 and a dt of 0.02 give 2
    // units.
    element.GetNode().Translate(_Speed * dt, false);
    element.color.a = _AlphaCurve.Evaluate(age);
}

void FloatingText::Load(TemplateReader& reader) {
    PooledPopUp::Load(reader);
    reader.Read("_Speed", _Speed);
}

}  // namespace bz
