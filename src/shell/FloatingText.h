// Floating texts: pooled texts that rise and fade, such as the coins a tap pays.
#pragma once

#include <string>

#include "engine/Ui.h"
#include "shell/PooledPopUp.h"

namespace bz {

class FloatingText final : public PooledPopUp<Text> {
public:
    // Movement per second in the element's own axes.
    glm::vec3 _Speed{0.0f, 1.0f, 0.0f};

    void PopUp(const std::string& text, glm::vec3 originPos, bool isLocal);

    void Load(TemplateReader& reader) override;

protected:
    const char* WidgetName() const override { return "FloatingText"; }
    const char* ElementName() const override { return "Text"; }
    float Jitter(float amplitude) override;
    void Step(Text& element, float age, float dt) override;
};

}  // namespace bz
