// Floating texts: pooled texts that rise and fade, such as the coins a tap pays.
#pragma once

#include <map>
#include <string>

#include "engine/Ui.h"
#include "shell/widgets/PooledPopUp.h"

namespace bz {

class FloatingText final : public PooledPopUp<Text> {
public:
    // Movement per second in the element's own axes.
    glm::vec3 _Speed{0.0f, 1.0f, 0.0f};
    // Sideways speed of a text that pops while others still rise: quick taps fan out left
    // and right instead of piling up on one spot. 0: every text rises straight.
    float _FanSpeed = 0.0f;

    void PopUp(const std::string& text, glm::vec3 originPos, bool isLocal);

    void Load(TemplateReader& reader) override;

    // The sideways speed the n-th text popping among others gets (n from 1).
    static float FanFactor(size_t othersRising);

protected:
    const char* WidgetName() const override { return "FloatingText"; }
    const char* ElementName() const override { return "Text"; }
    float Jitter(float amplitude) override;
    void Step(Text& element, float age, float dt) override;

private:
    std::map<const Text*, float> sideways_;
};

}  // namespace bz
