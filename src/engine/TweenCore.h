// Inside a tween handle: the timeline every tween shares (delay, loops, ease, callbacks) and the
// kinds that say what a point of it shows: a value, an eased fraction, or a sequence.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "numbers/Color.h"

namespace bz {

struct TweenCore {
    virtual ~TweenCore() = default;

    // What a kind does; the timeline below does the rest.
    // Reads the start values, once, before the first frame.
    virtual void Capture() {}
    // Shows the eased fraction (0..1) of one loop.
    virtual void Apply(float eased) = 0;
    // Incremental loops: the next loop goes on from where this one ended.
    virtual void Increment() {}
    // Before the start values are read. False when the kind has no such form.
    virtual bool SetRelative(bool /*relative*/) { return false; }
    virtual bool SetFrom() { return false; }
    // Back to the start values of the first loop.
    virtual void ShowStart() { Render(0, 0.0f); }
    // A loop starts over from its beginning (not a yoyo's turn back).
    virtual void RestartLoop() {}
    // What a sequence does with its children; nothing for the other kinds.
    virtual void ForgetPlayhead() {}
    virtual void KillChildren() {}
    virtual void ReplayChildren() {}

    // The timeline.
    void EnsureStarted();
    // Position within one loop, eased and shown.
    void Render(int loopIndex, float pos);
    // Position including delay and loops, for tweens nested in a sequence.
    void GoToAbsolute(float pos);
    void Kill(bool runCallbacks);
    void Rewind();
    void Step(float dt);
    float FullDuration() const { return delay + duration * static_cast<float>(std::max(1, loops)); }

    Ref<Node> owner;
    bool bound = false;  // has an owner: its end kills the tween
    float delay = 0.0f;
    float duration = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float overshoot = kEaseDefault;
    float period = kEaseDefault;
    bool autoKill = true;
    bool ignoreTimeScale = false;
    bool nested = false;  // stepped by its sequence, not by the manager

    // Where it is.
    bool playing = true;
    bool killed = false;
    bool started = false;
    bool captured = false;
    bool complete = false;
    float delayElapsed = 0.0f;
    int completedLoops = 0;
    float loopPos = 0.0f;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
};

// Runs a callback if there is one (on a copy: the callback may replace itself).
void CallTweenCallback(const std::function<void()>& f);

// A value with arithmetic (float, vec3): getter reads the start, setter writes each frame.
template <class V>
class ValueTween final : public TweenCore {
public:
    ValueTween(std::function<V()> get, std::function<void(V)> set, V endValue)
        : get_(std::move(get)), set_(std::move(set)), given_(endValue) {}

    void Capture() override {
        const V current = get_();
        if (from_) {
            start_ = relative_ ? current + given_ : given_;
            end_ = current;
        } else {
            start_ = current;
            end_ = relative_ ? current + given_ : given_;
        }
    }
    void Apply(float e) override { set_(start_ + (end_ - start_) * e); }
    void Increment() override {
        const V change = end_ - start_;
        start_ = end_;
        end_ = end_ + change;
    }
    bool SetRelative(bool relative) override {
        relative_ = relative;
        return true;
    }
    bool SetFrom() override {
        from_ = true;
        return true;
    }

private:
    std::function<V()> get_;
    std::function<void(V)> set_;
    V start_{};
    V end_{};
    V given_{};
    bool relative_ = false;
    bool from_ = false;
};

// A colour: no arithmetic, so no relative or incremental form.
class ColorTween final : public TweenCore {
public:
    ColorTween(std::function<Color()> get, std::function<void(Color)> set, Color endValue);
    void Capture() override;
    void Apply(float e) override;
    bool SetFrom() override;

private:
    std::function<Color()> get_;
    std::function<void(Color)> set_;
    Color start_;
    Color end_;
    Color given_;
    bool from_ = false;
};

// A raw eased fraction handed to `apply`; `capture` (if any) reads what it starts from.
class FractionTween final : public TweenCore {
public:
    FractionTween(std::function<void(float)> apply, std::function<void()> capture);
    void Capture() override;
    void Apply(float e) override;

private:
    std::function<void(float)> apply_;
    std::function<void()> capture_;
};

// A timeline of nested tweens and callbacks.
class SequenceTween final : public TweenCore {
public:
    struct Item {
        float at = 0.0f;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
    };

    SequenceTween();
    void Apply(float e) override;
    void ShowStart() override;
    void RestartLoop() override;
    void ForgetPlayhead() override;
    void KillChildren() override;
    void ReplayChildren() override;

    void Nest(const std::shared_ptr<TweenCore>& child, float at);
    void NestFirst(const std::shared_ptr<TweenCore>& child);
    // Moves everything already in the sequence later by shift.
    void ShiftItems(float shift);
    void AddCallback(float at, std::function<void()> callback);

    float lastAppendAt = 0.0f;

private:
    // Shows the sequence at pos (seconds within one loop), running what lies between.
    void RenderAt(float pos);

    std::vector<Item> items_;
    float lastPos_ = -1.0f;
};

}  // namespace bz
