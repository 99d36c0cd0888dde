// Animation controller with named states ("Idle A", "Walk"), each played as sprite frames or as
// a looping transform animation, at a per-state and an overall speed.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Signal.h"
#include "engine/Ui.h"

namespace bz {

// One key of a transform loop: offsets from the node's rest pose at `time` seconds.
struct TransformKey final {
    float time = 0.0f;
    glm::vec3 position{0.0f};  // added to the rest position
    glm::vec3 euler{0.0f};     // degrees, applied after the rest rotation
    glm::vec3 scale{1.0f};     // multiplies the rest scale
};

struct AnimationState final {
    std::string name;
    float speed = 1.0f;
    bool loop = true;
    // Sprite frames, shown on the node's Image or SpriteRenderer.
    std::vector<SpriteRef> frames;
    float frameRate = 8.0f;
    // Transform loop; its length is the time of the last key.
    std::vector<TransformKey> keys;

    float Length() const;
};

class Animator final : public Component {
public:
    float speed = 1.0f;
    std::string defaultState;  // played when the component starts

    void AddState(AnimationState state);
    bool HasState(std::string_view name) const;
    // Starts the state from `normalizedTime` (0..1); unknown names are ignored (false).
    bool Play(std::string_view name, float normalizedTime = 0.0f);
    void SetSpeed(float multiplier) { speed = multiplier; }
    const std::string& CurrentState() const { return current_; }
    float StateTime() const { return time_; }
    // 0..1 through the state (above 1 after a non-looping state ended).
    float NormalizedTime() const;
    // Fired when a state completes one pass (every loop, or at the end).
    Signal<const std::string&> onStateEnd;

    // Advances by dt seconds and applies the pose (Update calls it with the frame's time).
    void Advance(float dt);

    void Start() override;
    void Update() override;
    void Load(TemplateReader& reader) override;

private:
    const AnimationState* Find(std::string_view name) const;
    void Apply(const AnimationState& state);
    void CaptureRest();

    std::vector<AnimationState> states_;
    std::string current_;
    float time_ = 0.0f;
    bool restCaptured_ = false;
    glm::vec3 restPosition_{0.0f};
    glm::vec3 restEuler_{0.0f};
    glm::vec3 restScale_{1.0f};
};

}  // namespace bz
