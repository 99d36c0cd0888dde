// Touch marks: a pooled canvas group that grows and fades where the player touched.
#pragma once

#include "engine/Ui.h"
#include "shell/widgets/PooledPopUp.h"

namespace bz {

class TouchTrace final : public PooledPopUp<CanvasGroup> {
public:
    glm::vec3 _Scale{1.0f, 1.0f, 1.0f};
    AnimationCurve _ScaleCurve = AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 1.0f);

    void PopUp(glm::vec3 originPos, bool isLocal);

    void Load(TemplateReader& reader) override;

protected:
    const char* WidgetName() const override { return "TouchTrace"; }
    const char* ElementName() const override { return "CanvasGroup"; }
    float Jitter(float amplitude) override;
    void Step(CanvasGroup& element, float age, float dt) override;
};

}  // namespace bz
