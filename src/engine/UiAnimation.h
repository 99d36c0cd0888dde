// Tweens set up in templates: a single animation, and a window's on / off transitions.
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Tween.h"
#include "numbers/Color.h"

namespace bz {

// One tween described by a template, e.g. a looping attention pulse on a button:
// {"type": "TweenAnimation", "animation": "Scale", "to": 1.1, "duration": 0.5,
//  "loops": -1, "loopType": "Yoyo", "ease": "InOutQuad"}
class TweenAnimation final : public Component {
public:
    enum class Kind { Move, LocalMove, Scale, Rotate, LocalRotate, Fade, Color, FillAmount };

    Kind kind = Kind::Scale;
    glm::vec3 to{1.0f};  // a number in the template fills all three
    Color toColor{1, 1, 1, 1};
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool from = false;
    bool autoPlay = true;
    RotateMode rotateMode = RotateMode::FastBeyond360;

    // The tween is made on first play and kept (no auto kill), so it can be replayed.
    void Play();
    void Pause();
    void Restart();
    void Rewind();
    void Complete();
    Tween& GetTween() { return tween_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    void Create();
    Tween tween_;
};

// The window library's toggle: on and off transitions (fades, slides, scales) from the template.
// {"type": "WindowToggle", "on": [{"kind": "Fade", "duration": 0.25},
//  {"kind": "Scale", "from": 0.8, "ease": "OutBack"}], "off": [{"kind": "Fade"}],
//  "deactivateOnOff": false, "startOn": false}
class WindowToggle final : public Component {
public:
    struct Transition {
        enum class Kind { Fade, Slide, Scale };
        Kind kind = Kind::Fade;
        float duration = 0.25f;
        float delay = 0.0f;
        Ease ease = Ease::OutQuad;
        glm::vec3 offset{0.0f};  // Slide: away from the rest position
        float value = 0.0f;      // Fade: hidden alpha; Scale: hidden scale
    };

    std::vector<Transition> on;
    std::vector<Transition> off;
    bool deactivateOnOff = false;
    bool startOn = false;

    // Plays the on transitions (activating the node first); done runs when all have finished.
    void SwitchOn(std::function<void()> done = {});
    // Plays the off transitions; then deactivates the node if deactivateOnOff is set.
    void SwitchOff(std::function<void()> done = {});
    bool IsOn() const { return isOn_; }
    bool IsPlaying() const;

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void Play(const std::vector<Transition>& list, bool show, std::function<void()> done);
    void ApplyHidden(const std::vector<Transition>& list);
    glm::vec3 restPosition_{0.0f};
    glm::vec3 restScale_{1.0f};
    bool isOn_ = false;
    Sequence running_;
};

}  // namespace bz
