#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {

struct TweenCore {
    struct Item {
        float at = 0.0f;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
    };

    bool isSequence = false;
    Ref<Node> owner;
    bool bound = false;
    float delay = 0.0f;
    float duration = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float overshoot = kEaseDefault;
    float period = kEaseDefault;
    bool autoKill = true;
    bool playing = true;
    bool killed = false;
    bool started = false;
    bool captured = false;
    bool complete = false;
    bool ignoreTimeScale = false;
    bool nested = false;

    float delayElapsed = 0.0f;
    int completedLoops = 0;
    float loopPos = 0.0f;

    // Tweener: read the start values / write an eased fraction / shift for incremental loops.
    std::function<void()> capture;
    std::function<void(float)> apply;
    std::function<void()> increment;
    std::function<void(bool relative)> setRelative;
    std::function<void()> setFrom;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // Sequence.
    std::vector<Item> items;
    float lastAppendAt = 0.0f;
    float lastSeqPos = -1.0f;

    float FullDuration() const { return delay + duration * static_cast<float>(std::max(1, loops)); }
};

namespace {

void Call(const std::function<void()>& f) {
    if (f) {
        auto copy = f;  // the callback may replace itself
        copy();
    }
}

void Render(TweenCore& c, int loopIndex, float pos);
void GoToAbsolute(TweenCore& c, float pos);
void KillCore(TweenCore& c, bool runCallbacks);

void EnsureStarted(TweenCore& c) {
    if (c.started) {
        return;
    }
    c.started = true;
    if (!c.captured && c.capture) {
        c.captured = true;
        c.capture();
    }
    Call(c.onStart);
}

void RenderSequence(TweenCore& s, float pos) {
    const float prev = s.lastSeqPos;
    s.lastSeqPos = pos;
    if (pos >= prev) {
        for (size_t i = 0; i < s.items.size() && !s.killed; ++i) {
            TweenCore::Item item = s.items[i];  // copy: callbacks may append
            if (item.callback) {
                if (prev < item.at && item.at <= pos) {
                    Call(item.callback);
                }
                continue;
            }
            const float end = item.at + item.tween->FullDuration();
            if (pos >= item.at && prev <= end) {
                GoToAbsolute(*item.tween, pos - item.at);
            }
        }
    } else {
        for (size_t i = s.items.size(); i-- > 0 && !s.killed;) {
            TweenCore::Item item = s.items[i];
            if (item.callback || !item.tween->started) {
                continue;  // never reached: still at its start
            }
            const float end = item.at + item.tween->FullDuration();
            if (prev >= item.at && pos <= end) {
                GoToAbsolute(*item.tween, std::max(0.0f, pos - item.at));
            }
        }
    }
}

void Render(TweenCore& c, int loopIndex, float pos) {
    float t = c.duration > 0.0f ? std::clamp(pos / c.duration, 0.0f, 1.0f) : 1.0f;
    if (c.loopType == LoopType::Yoyo && loopIndex % 2 == 1) {
        t = 1.0f - t;
    }
    const float e = EaseValue(c.ease, t, c.overshoot, c.period);
    if (c.isSequence) {
        RenderSequence(c, e * c.duration);
    } else if (c.apply) {
        c.apply(e);
    }
}

// Position including delay and loops, for tweens nested in a sequence.
void GoToAbsolute(TweenCore& c, float pos) {
    if (c.killed) {
        return;
    }
    if (c.bound && !c.owner.Valid()) {
        KillCore(c, false);
        return;
    }
    EnsureStarted(c);
    const int loops = std::max(1, c.loops);
    float t = std::max(0.0f, pos - c.delay);
    const float total = c.duration * static_cast<float>(loops);
    const bool atEnd = t >= total;
    t = std::min(t, total);
    int index = c.duration > 0.0f ? static_cast<int>(t / c.duration) : loops - 1;
    index = std::min(index, loops - 1);
    float inLoop = t - static_cast<float>(index) * c.duration;
    if (atEnd) {
        inLoop = c.duration;
    }
    if (c.isSequence && c.loopType != LoopType::Yoyo && index != c.completedLoops) {
        c.lastSeqPos = -1.0f;
    }
    c.completedLoops = index;
    Render(c, index, inLoop);
    Call(c.onUpdate);
    if (atEnd && !c.complete) {
        c.complete = true;
        Call(c.onComplete);
    } else if (!atEnd) {
        c.complete = false;
    }
}

void KillCore(TweenCore& c, bool runCallbacks) {
    if (c.killed) {
        return;
    }
    c.killed = true;
    c.playing = false;
    if (runCallbacks) {
        Call(c.onKill);
    }
    for (auto& item : c.items) {
        if (item.tween) {
            item.tween->killed = true;
        }
    }
}

void RewindCore(TweenCore& c) {
    if (!c.started) {
        return;
    }
    if (c.isSequence) {
        if (c.lastSeqPos < 0.0f) {
            c.lastSeqPos = c.duration;
        }
        RenderSequence(c, 0.0f);
        c.lastSeqPos = -1.0f;
    } else {
        Render(c, 0, 0.0f);
    }
}

void StepCore(TweenCore& c, float dt) {
    if (c.killed || !c.playing || c.complete) {
        return;
    }
    if (c.delayElapsed < c.delay) {
        c.delayElapsed += dt;
        if (c.delayElapsed < c.delay) {
            return;
        }
        dt = c.delayElapsed - c.delay;
    }
    EnsureStarted(c);
    if (c.killed) {
        return;
    }
    c.loopPos += dt;
    for (;;) {
        if (c.duration > 0.0f && c.loopPos < c.duration) {
            Render(c, c.completedLoops, c.loopPos);
            Call(c.onUpdate);
            return;
        }
        Render(c, c.completedLoops, c.duration);
        if (c.killed) {
            return;
        }
        ++c.completedLoops;
        if (c.loops >= 0 && c.completedLoops >= c.loops) {
            c.complete = true;
            c.loopPos = c.duration;
            Call(c.onUpdate);
            Call(c.onStepComplete);
            Call(c.onComplete);
            if (c.autoKill) {
                KillCore(c, true);
            }
            return;
        }
        Call(c.onStepComplete);
        if (c.killed || !c.playing) {
            return;
        }
        if (c.loopType == LoopType::Incremental && c.increment) {
            c.increment();
        }
        if (c.loopType != LoopType::Yoyo && c.isSequence) {
            RewindCore(c);
        }
        if (c.duration <= 0.0f) {
            c.loopPos = 0.0f;
            return;  // endless zero-length loops: one per frame
        }
        c.loopPos -= c.duration;
    }
}

// A fresh core bound to its node (if any), so the node's end kills it.
std::shared_ptr<TweenCore> NewCore(Node* owner, float duration) {
    auto core = std::make_shared<TweenCore>();
    core->duration = std::max(0.0f, duration);
    if (owner) {
        core->owner = owner;
        core->bound = true;
    }
    return core;
}

template <class V, class Lerp>
std::shared_ptr<TweenCore> MakeValueCore(Node* owner, std::function<V()> get,
                                         std::function<void(V)> set, V endValue, float duration,
                                         Lerp lerp) {
    struct State {
        std::function<V()> get;
        std::function<void(V)> set;
        V start{};
        V end{};
        V given{};
        bool relative = false;
        bool from = false;
    };
    auto state = std::make_shared<State>();
    state->get = std::move(get);
    state->set = std::move(set);
    state->given = endValue;
    auto core = NewCore(owner, duration);
    core->capture = [state] {
        const V current = state->get();
        if (state->from) {
            state->start = state->relative ? current + state->given : state->given;
            state->end = current;
        } else {
            state->start = current;
            state->end = state->relative ? current + state->given : state->given;
        }
    };
    core->apply = [state, lerp](float e) { state->set(lerp(state->start, state->end, e)); };
    core->increment = [state] {
        const V change = state->end - state->start;
        state->start = state->end;
        state->end = state->end + change;
    };
    core->setRelative = [state](bool relative) { state->relative = relative; };
    core->setFrom = [state] { state->from = true; };
    return core;
}

template <class V>
V LinearLerp(const V& a, const V& b, float e) {
    return a + (b - a) * e;
}

Color LerpColor(const Color& a, const Color& b, float e) {
    return Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e,
                 a.a + (b.a - a.a) * e};
}

}  // namespace

// --- Tween handle ------------------------------------------------------------------------

namespace {

// Runs edit on the handle's core when it has one; returns the handle for chaining.
template <class Handle, class Edit>
Handle& EditCore(Handle& handle, Edit edit) {
    if (const auto& core = handle.Core()) {
        edit(*core);
    }
    return handle;
}

Tween& SetCallback(Tween& tween, std::function<void()> TweenCore::*slot,
                   std::function<void()> callback) {
    return EditCore(tween, [&](TweenCore& c) { c.*slot = std::move(callback); });
}

}  // namespace

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
    return EditCore(*this, [&](TweenCore& c) {
        c.ease = ease;
        c.overshoot = overshoot;
        c.period = period;
    });
}
Tween& Tween::SetDelay(float seconds) {
    return EditCore(*this, [&](TweenCore& c) { c.delay = std::max(0.0f, seconds); });
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    return EditCore(*this, [&](TweenCore& c) {
        c.loops = loops == 0 ? 1 : loops;
        c.loopType = type;
    });
}
Tween& Tween::SetAutoKill(bool autoKill) {
    return EditCore(*this, [&](TweenCore& c) { c.autoKill = autoKill; });
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    return EditCore(*this, [&](TweenCore& c) { c.ignoreTimeScale = ignoreTimeScale; });
}
Tween& Tween::SetRelative(bool relative) {
    if (core_ && core_->setRelative && !core_->captured) {
        core_->setRelative(relative);
    }
    return *this;
}
Tween& Tween::From() {
    if (core_ && core_->setFrom && !core_->captured) {
        core_->setFrom();
        // Jump to the start value at once so nothing shows the end value for a frame.
        core_->captured = true;
        core_->capture();
        if (core_->apply) {
            core_->apply(EaseValue(core_->ease, 0.0f, core_->overshoot, core_->period));
        }
    }
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    return SetCallback(*this, &TweenCore::onStart, std::move(callback));
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    return SetCallback(*this, &TweenCore::onUpdate, std::move(callback));
}
Tween& Tween::OnStepComplete(std::function<void()> callback) {
    return SetCallback(*this, &TweenCore::onStepComplete, std::move(callback));
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    return SetCallback(*this, &TweenCore::onComplete, std::move(callback));
}
Tween& Tween::OnKill(std::function<void()> callback) {
    return SetCallback(*this, &TweenCore::onKill, std::move(callback));
}

void Tween::Play() {
    if (core_ && !core_->killed) {
        core_->playing = true;
    }
}
void Tween::Pause() {
    if (core_ && !core_->killed) {
        core_->playing = false;
    }
}
void Tween::TogglePause() {
    if (core_ && !core_->killed) {
        core_->playing = !core_->playing;
    }
}
void Tween::Restart() {
    if (!core_ || core_->killed) {
        return;
    }
    RewindCore(*core_);
    core_->delayElapsed = 0.0f;
    core_->completedLoops = 0;
    core_->loopPos = 0.0f;
    core_->complete = false;
    core_->playing = true;
    for (auto& item : core_->items) {
        if (item.tween) {
            item.tween->complete = false;
        }
    }
}
void Tween::Rewind() {
    Restart();
    if (core_ && !core_->killed) {
        core_->playing = false;
    }
}
void Tween::Complete() {
    if (!core_ || core_->killed || core_->complete) {
        return;
    }
    TweenCore& c = *core_;
    EnsureStarted(c);
    const int lastLoop = c.loops < 0 ? c.completedLoops : c.loops - 1;
    c.completedLoops = lastLoop;
    Render(c, lastLoop, c.duration);
    c.complete = true;
    Call(c.onUpdate);
    Call(c.onComplete);
    if (c.autoKill) {
        KillCore(c, true);
    }
}
void Tween::Kill(bool complete) {
    if (!core_ || core_->killed) {
        return;
    }
    if (complete) {
        const bool autoKill = core_->autoKill;
        core_->autoKill = false;
        Complete();
        core_->autoKill = autoKill;
    }
    KillCore(*core_, true);
}
bool Tween::IsActive() const {
    return core_ && !core_->killed;
}
bool Tween::IsPlaying() const {
    return core_ && !core_->killed && core_->playing && !core_->complete;
}
bool Tween::IsComplete() const {
    return core_ && core_->complete;
}
float Tween::Duration(bool includeLoops) const {
    if (!core_) {
        return 0.0f;
    }
    return includeLoops && core_->loops > 0 ? core_->duration * static_cast<float>(core_->loops)
                                            : core_->duration;
}
float Tween::Elapsed(bool includeLoops) const {
    if (!core_) {
        return 0.0f;
    }
    const float inLoop = std::min(core_->loopPos, core_->duration);
    return includeLoops ? core_->duration * static_cast<float>(core_->completedLoops) + inLoop
                        : inLoop;
}

// --- Sequence ----------------------------------------------------------------------------

namespace {

void Nest(TweenCore& seq, const std::shared_ptr<TweenCore>& child, float at) {
    child->nested = true;
    seq.items.push_back(TweenCore::Item{at, child, nullptr});
    seq.duration = std::max(seq.duration, at + child->FullDuration());
}

// Moves everything already in the sequence later by shift.
void ShiftItems(TweenCore& seq, float shift) {
    for (auto& item : seq.items) {
        item.at += shift;
    }
    seq.duration += shift;
    seq.lastAppendAt += shift;
}

// Like EditCore, but only with a child that is a live handle other than the sequence itself.
template <class Edit>
Sequence& EditWithChild(Sequence& seq, const Tween& child, Edit edit) {
    const auto& core = seq.Core();
    if (core && child.Core() && child.Core() != core) {
        edit(*core, child.Core());
    }
    return seq;
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    return EditWithChild(*this, tween, [](TweenCore& c, const auto& child) {
        c.lastAppendAt = c.duration;
        Nest(c, child, c.lastAppendAt);
    });
}
Sequence& Sequence::Join(const Tween& tween) {
    return EditWithChild(*this, tween,
                         [](TweenCore& c, const auto& child) { Nest(c, child, c.lastAppendAt); });
}
Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    return EditWithChild(*this, tween, [&](TweenCore& c, const auto& child) {
        Nest(c, child, std::max(0.0f, atSeconds));
    });
}
Sequence& Sequence::Prepend(const Tween& tween) {
    return EditWithChild(*this, tween, [](TweenCore& c, const auto& child) {
        ShiftItems(c, child->FullDuration());
        child->nested = true;
        c.items.insert(c.items.begin(), TweenCore::Item{0.0f, child, nullptr});
    });
}
Sequence& Sequence::AppendInterval(float seconds) {
    return EditCore(*this, [&](TweenCore& c) {
        c.lastAppendAt = c.duration;
        c.duration += std::max(0.0f, seconds);
    });
}
Sequence& Sequence::PrependInterval(float seconds) {
    return EditCore(*this, [&](TweenCore& c) { ShiftItems(c, std::max(0.0f, seconds)); });
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    return EditCore(*this, [&](TweenCore& c) {
        c.items.push_back(TweenCore::Item{c.duration, nullptr, std::move(callback)});
    });
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    return EditCore(*this, [&](TweenCore& c) {
        c.items.push_back(TweenCore::Item{std::max(0.0f, atSeconds), nullptr, std::move(callback)});
        c.duration = std::max(c.duration, atSeconds);
    });
}

// --- TweenManager ------------------------------------------------------------------------

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

Tween TweenManager::Add(std::shared_ptr<TweenCore> core) {
    (stepping_ ? pending_ : tweens_).push_back(core);
    return Tween(std::move(core));
}

Tween TweenManager::ToFloat(Node* owner, std::function<float()> getter,
                            std::function<void(float)> setter, float endValue, float duration) {
    return Add(MakeValueCore<float>(owner, std::move(getter), std::move(setter), endValue, duration,
                                    LinearLerp<float>));
}

Tween TweenManager::ToVec3(Node* owner, std::function<glm::vec3()> getter,
                           std::function<void(glm::vec3)> setter, glm::vec3 endValue,
                           float duration) {
    return Add(MakeValueCore<glm::vec3>(owner, std::move(getter), std::move(setter), endValue,
                                        duration, LinearLerp<glm::vec3>));
}

Tween TweenManager::ToColor(Node* owner, std::function<Color()> getter,
                            std::function<void(Color)> setter, Color endValue, float duration) {
    // Colours have no arithmetic; relative and incremental forms use the channel values.
    struct State {
        std::function<Color()> get;
        std::function<void(Color)> set;
        Color start;
        Color end;
        Color given;
        bool from = false;
    };
    auto state = std::make_shared<State>();
    state->get = std::move(getter);
    state->set = std::move(setter);
    state->given = endValue;
    auto core = NewCore(owner, duration);
    core->capture = [state] {
        const Color current = state->get();
        state->start = state->from ? state->given : current;
        state->end = state->from ? current : state->given;
    };
    core->apply = [state](float e) { state->set(LerpColor(state->start, state->end, e)); };
    core->setFrom = [state] { state->from = true; };
    return Add(std::move(core));
}

Tween TweenManager::ToFraction(Node* owner, std::function<void(float)> apply, float duration) {
    auto core = NewCore(owner, duration);
    core->apply = std::move(apply);
    return Add(std::move(core));
}

Sequence TweenManager::NewSequence(Node* owner) {
    auto core = NewCore(owner, 0.0f);
    core->isSequence = true;
    core->ease = Ease::Linear;
    Add(core);
    return Sequence(std::move(core));
}

void TweenManager::Step(float dt, float unscaledDt) {
    stepping_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenCore& c = *tweens_[i];
        if (c.nested || c.killed) {
            continue;
        }
        if (c.bound && !c.owner.Valid()) {
            KillCore(c, false);  // its node went: nothing of it runs any more
            continue;
        }
        StepCore(c, c.ignoreTimeScale ? unscaledDt : dt);
    }
    stepping_ = false;
    std::erase_if(tweens_, [](const auto& c) { return c->nested || c->killed; });
    tweens_.insert(tweens_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

int TweenManager::KillAll(const Node& owner, bool complete) {
    int killed = 0;
    for (auto* list : {&tweens_, &pending_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            auto core = (*list)[i];
            if (!core->killed && !core->nested && core->owner.Get() == &owner) {
                Tween(core).Kill(complete);
                ++killed;
            }
        }
    }
    return killed;
}

void TweenManager::KillAll() {
    for (auto* list : {&tweens_, &pending_}) {
        for (auto& core : *list) {
            KillCore(*core, false);
        }
    }
    tweens_.clear();
    pending_.clear();
}

int TweenManager::PlayingCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &pending_}) {
        for (const auto& c : *list) {
            n += !c->killed && !c->nested && c->playing && !c->complete ? 1 : 0;
        }
    }
    return n;
}

// --- builders ----------------------------------------------------------------------------

namespace {

TweenManager& TweensOf(Node& node) {
    return node.GetWorld().Tweens();
}

template <class Get, class Set>
Tween NodeFloat(Node& node, Get get, Set set, float to, float duration) {
    Ref<Node> ref(node);
    return TweensOf(node).ToFloat(
        &node, [ref, get] { return ref.Valid() ? get(*ref) : 0.0f; },
        [ref, set](float v) {
            if (ref.Valid()) {
                set(*ref, v);
            }
        },
        to, duration);
}

template <class Get, class Set>
Tween NodeVec3(Node& node, Get get, Set set, glm::vec3 to, float duration) {
    Ref<Node> ref(node);
    return TweensOf(node).ToVec3(
        &node, [ref, get] { return ref.Valid() ? get(*ref) : glm::vec3(0.0f); },
        [ref, set](glm::vec3 v) {
            if (ref.Valid()) {
                set(*ref, v);
            }
        },
        to, duration);
}

// One axis of a vec3 property; the other two keep whatever they hold each frame.
Tween NodeAxis(Node& node, glm::vec3 (Node::*get)() const, void (Node::*set)(glm::vec3), int axis,
               float to, float duration) {
    return NodeFloat(
        node, [get, axis](Node& n) { return (n.*get)()[axis]; },
        [get, set, axis](Node& n, float v) {
            glm::vec3 value = (n.*get)();
            value[axis] = v;
            (n.*set)(value);
        },
        to, duration);
}

glm::quat EulerQuat(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

Tween Rotate(Node& node, glm::vec3 euler, float duration, RotateMode mode, bool local) {
    Ref<Node> ref(node);
    auto getQ = [ref, local] { return local ? ref->LocalRotation() : ref->Rotation(); };
    auto setQ = [ref, local](glm::quat q) {
        if (local) {
            ref->SetLocalRotation(q);
        } else {
            ref->SetRotation(q);
        }
    };
    if (mode == RotateMode::FastBeyond360) {
        return NodeVec3(
            node, [local](Node& n) { return local ? n.LocalEulerAngles() : n.EulerAngles(); },
            [local](Node& n, glm::vec3 v) {
                if (local) {
                    n.SetLocalEulerAngles(v);
                } else {
                    n.SetEulerAngles(v);
                }
            },
            euler, duration);
    }
    auto start = std::make_shared<glm::quat>(1.0f, 0.0f, 0.0f, 0.0f);
    Tween t = TweensOf(node).ToFraction(
        &node,
        [ref, start, euler, mode, setQ](float e) {
            if (!ref.Valid()) {
                return;
            }
            if (mode == RotateMode::LocalAxisAdd) {
                setQ(*start * EulerQuat(euler * e));
            } else {
                setQ(glm::slerp(*start, EulerQuat(euler), e));
            }
        },
        duration);
    t.Core()->capture = [ref, start, getQ] {
        if (ref.Valid()) {
            *start = getQ();
        }
    };
    return t;
}

template <class C>
Tween FadeColor(C& graphic, float to, float duration) {
    Ref<C> ref(graphic);
    return graphic.GetWorld().Tweens().ToFloat(
        &graphic.GetNode(), [ref] { return ref.Valid() ? ref->color.a : 0.0f; },
        [ref](float a) {
            if (ref.Valid()) {
                ref->color.a = a;
            }
        },
        to, duration);
}

template <class C>
Tween TintColor(C& graphic, Color to, float duration) {
    Ref<C> ref(graphic);
    return graphic.GetWorld().Tweens().ToColor(
        &graphic.GetNode(), [ref] { return ref.Valid() ? ref->color : Color{}; },
        [ref](Color c) {
            if (ref.Valid()) {
                ref->color = c;
            }
        },
        to, duration);
}

}  // namespace

Tween DoMove(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.Position(); }, [](Node& n, glm::vec3 v) { n.SetPosition(v); },
        to, duration);
}
Tween DoMoveX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 0, to, duration);
}
Tween DoMoveY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 1, to, duration);
}
Tween DoMoveZ(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 2, to, duration);
}
Tween DoLocalMove(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.LocalPosition(); },
        [](Node& n, glm::vec3 v) { n.SetLocalPosition(v); }, to, duration);
}
Tween DoLocalMoveX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 0, to, duration);
}
Tween DoLocalMoveY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 1, to, duration);
}
Tween DoLocalMoveZ(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 2, to, duration);
}
Tween DoScale(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.LocalScale(); },
        [](Node& n, glm::vec3 v) { n.SetLocalScale(v); }, to, duration);
}
Tween DoScale(Node& node, float to, float duration) {
    return DoScale(node, glm::vec3(to), duration);
}
Tween DoScaleX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalScale, &Node::SetLocalScale, 0, to, duration);
}
Tween DoScaleY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalScale, &Node::SetLocalScale, 1, to, duration);
}
Tween DoRotate(Node& node, glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return Rotate(node, eulerDegrees, duration, mode, false);
}
Tween DoLocalRotate(Node& node, glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return Rotate(node, eulerDegrees, duration, mode, true);
}
Tween DoSizeDelta(Node& node, glm::vec2 to, float duration) {
    return NodeVec3(
        node,
        [](Node& n) {
            return glm::vec3(n.GetRect() ? n.GetRect()->sizeDelta : glm::vec2(0.0f), 0.0f);
        },
        [](Node& n, glm::vec3 v) { n.SetSizeDelta(glm::vec2(v)); }, glm::vec3(to, 0.0f), duration);
}
Tween DoFade(CanvasGroup& group, float to, float duration) {
    Ref<CanvasGroup> ref(group);
    return group.GetWorld().Tweens().ToFloat(
        &group.GetNode(), [ref] { return ref.Valid() ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (ref.Valid()) {
                ref->alpha = a;
            }
        },
        to, duration);
}
Tween DoFade(Image& image, float to, float duration) {
    return FadeColor(image, to, duration);
}
Tween DoFade(Text& text, float to, float duration) {
    return FadeColor(text, to, duration);
}
Tween DoColor(Image& image, Color to, float duration) {
    return TintColor(image, to, duration);
}
Tween DoColor(Text& text, Color to, float duration) {
    return TintColor(text, to, duration);
}
Tween DoFillAmount(Image& image, float to, float duration) {
    Ref<Image> ref(image);
    return image.GetWorld().Tweens().ToFloat(
        &image.GetNode(), [ref] { return ref.Valid() ? ref->fillAmount : 0.0f; },
        [ref](float v) {
            if (ref.Valid()) {
                ref->fillAmount = std::clamp(v, 0.0f, 1.0f);
            }
        },
        to, duration);
}
Tween DoValue(Node& owner, float from, float to, float duration,
              std::function<void(float)> onValue) {
    return owner.GetWorld().Tweens().ToFloat(
        &owner, [from] { return from; }, std::move(onValue), to, duration);
}
Sequence NewSequence(Node& owner) {
    return owner.GetWorld().Tweens().NewSequence(&owner);
}
Sequence NewSequence(World& world) {
    return world.Tweens().NewSequence(nullptr);
}
Tween DelayedCall(Node& owner, float seconds, std::function<void()> onComplete) {
    Tween t = owner.GetWorld().Tweens().ToFraction(
        &owner, [](float) {}, seconds);
    t.SetEase(Ease::Linear).OnComplete(std::move(onComplete));
    return t;
}

}  // namespace bz
