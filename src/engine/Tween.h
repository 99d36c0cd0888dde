// Tweens and sequences driven by frame time, each bound to a node: destroying the node kills
// them without running their callbacks. Handles, the manager and the builders; the timeline and
// the tween kinds are in engine/TweenCore.h.
#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/Ease.h"
#include "engine/Object.h"
#include "numbers/Color.h"

namespace bz {

class Node;
class World;
class CanvasGroup;
class Image;
class Text;
class TweenManager;
struct TweenCore;

enum class LoopType { Restart, Yoyo, Incremental };
enum class RotateMode {
    Fast,           // shortest way
    FastBeyond360,  // through the whole angle of the Euler values (full turns included)
    LocalAxisAdd,   // adds the Euler angles to the current local rotation
};

// Handle to a tween or sequence. Copies share the tween; safe to keep after it was killed
// (calls then do nothing). Setters return the handle for chaining.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

    Tween& SetEase(Ease ease, float overshoot = kEaseDefault, float period = kEaseDefault);
    Tween& SetDelay(float seconds);
    // loops < 0: for ever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // false keeps a finished tween alive so it can be restarted.
    Tween& SetAutoKill(bool autoKill);
    // Unscaled time: runs while the time scale is 0.
    Tween& SetUpdate(bool ignoreTimeScale);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // Starts from this value instead of the current one (plays "from" it to the end value).
    Tween& From();
    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnStepComplete(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnKill(std::function<void()> callback);

    void Play();
    void Pause();
    void TogglePause();
    // Back to the start (delay included) and playing.
    void Restart();
    // Back to the start values, paused.
    void Rewind();
    // Jumps to the end (running OnComplete) and kills it unless autoKill is off.
    void Complete();
    // complete: jump to the end and run OnComplete first.
    void Kill(bool complete = false);

    bool IsActive() const;   // not killed
    bool IsPlaying() const;  // active, not paused, not finished
    bool IsComplete() const;
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    explicit operator bool() const { return IsActive(); }

    const std::shared_ptr<TweenCore>& Core() const { return core_; }

protected:
    std::shared_ptr<TweenCore> core_;
};

// A timeline of tweens, intervals and callbacks. Nested tweens stop playing on their own.
class Sequence final : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<TweenCore> core) : Tween(std::move(core)) {}

    Sequence& Append(const Tween& tween);
    // Starts together with the last appended item.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float atSeconds, const Tween& tween);
    Sequence& Prepend(const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);
};

// Steps every running tween of a world; see World::Tweens().
class TweenManager final {
public:
    TweenManager();
    ~TweenManager();

    // Tween of an arbitrary value: getter reads the start, setter writes each frame.
    Tween ToFloat(Node* owner, std::function<float()> getter, std::function<void(float)> setter,
                  float endValue, float duration);
    Tween ToVec3(Node* owner, std::function<glm::vec3()> getter,
                 std::function<void(glm::vec3)> setter, glm::vec3 endValue, float duration);
    Tween ToColor(Node* owner, std::function<Color()> getter, std::function<void(Color)> setter,
                  Color endValue, float duration);
    // A raw eased 0..1 driver; `apply` receives the eased fraction. `capture`, if given, runs
    // once before the first frame to read what the tween starts from.
    Tween ToFraction(Node* owner, std::function<void(float)> apply, float duration,
                     std::function<void()> capture = {});
    Sequence NewSequence(Node* owner);

    void Step(float dt, float unscaledDt);
    // Kills every tween bound to the node (no callbacks); returns how many.
    int KillAll(const Node& owner, bool complete = false);
    void KillAll();
    int PlayingCount() const;
    size_t Count() const { return tweens_.size() + pending_.size(); }

private:
    Tween Add(std::shared_ptr<TweenCore> core);
    std::vector<std::shared_ptr<TweenCore>> tweens_;
    std::vector<std::shared_ptr<TweenCore>> pending_;
    bool stepping_ = false;
};

// Builders, each bound to the node it animates (or the node of the component).
Tween DoMove(Node& node, glm::vec3 to, float duration);
Tween DoMoveX(Node& node, float to, float duration);
Tween DoMoveY(Node& node, float to, float duration);
Tween DoMoveZ(Node& node, float to, float duration);
Tween DoLocalMove(Node& node, glm::vec3 to, float duration);
Tween DoLocalMoveX(Node& node, float to, float duration);
Tween DoLocalMoveY(Node& node, float to, float duration);
Tween DoLocalMoveZ(Node& node, float to, float duration);
Tween DoScale(Node& node, glm::vec3 to, float duration);
Tween DoScale(Node& node, float to, float duration);
Tween DoScaleX(Node& node, float to, float duration);
Tween DoScaleY(Node& node, float to, float duration);
Tween DoRotate(Node& node, glm::vec3 eulerDegrees, float duration,
               RotateMode mode = RotateMode::Fast);
Tween DoLocalRotate(Node& node, glm::vec3 eulerDegrees, float duration,
                    RotateMode mode = RotateMode::Fast);
Tween DoSizeDelta(Node& node, glm::vec2 to, float duration);
Tween DoFade(CanvasGroup& group, float to, float duration);
Tween DoFade(Image& image, float to, float duration);
Tween DoFade(Text& text, float to, float duration);
Tween DoColor(Image& image, Color to, float duration);
Tween DoColor(Text& text, Color to, float duration);
Tween DoFillAmount(Image& image, float to, float duration);
// Plays from `from` to `to`, calling onValue with each value.
Tween DoValue(Node& owner, float from, float to, float duration,
              std::function<void(float)> onValue);
Sequence NewSequence(Node& owner);
// A sequence bound to no node (lives until it ends or is killed).
Sequence NewSequence(World& world);
// A delay as a tween (handy inside sequences): calls onComplete after seconds.
Tween DelayedCall(Node& owner, float seconds, std::function<void()> onComplete);

}  // namespace bz
