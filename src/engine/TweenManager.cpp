/*
 * Makes tweens and steps the top-level ones once a frame. A new core goes into tweens_, or into
 * pending_ while a step is running, so a callback that starts a tween cannot grow the list being
 * walked. Nested cores are skipped here, since their sequence drives them and its item holds them
 * once they leave the list.
 */
#include <algorithm>

#include "engine/Tween.h"
#include "engine/TweenCore.h"

namespace bz {

namespace {

// A fresh tween of a kind, bound to its node (if any) so the node's end kills it.
template <class Kind, class... Args>
std::shared_ptr<Kind> Bound(Node* owner, float duration, Args&&... args) {
    auto core = std::make_shared<Kind>(std::forward<Args>(args)...);
    // A negative length counts as zero, and a zero-length tween shows its end on its first step
    // after any delay.
    core->duration = std::max(0.0f, duration);
    if (owner) {
        core->owner = owner;
        // Kept apart from owner so that a tween whose node has gone can be told from one that
        // never had a node.
        core->bound = true;
    }
    return core;
}

}  // namespace

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

Tween TweenManager::Add(std::shared_ptr<TweenCore> core) {
    (stepping_ ? pending_ : tweens_).push_back(core);
    return Tween(std::move(core));
}

Tween TweenManager::ToFloat(Node* owner, std::function<float()> getter,
                            std::function<void(float)> setter, float endValue, float duration) {
    return Add(
        Bound<ValueTween<float>>(owner, duration, std::move(getter), std::move(setter), endValue));
}

Tween TweenManager::ToVec3(Node* owner, std::function<glm::vec3()> getter,
                           std::function<void(glm::vec3)> setter, glm::vec3 endValue,
                           float duration) {
    return Add(Bound<ValueTween<glm::vec3>>(owner, duration, std::move(getter), std::move(setter),
                                            endValue));
}

Tween TweenManager::ToColor(Node* owner, std::function<Color()> getter,
                            std::function<void(Color)> setter, Color endValue, float duration) {
    return Add(Bound<ColorTween>(owner, duration, std::move(getter), std::move(setter), endValue));
}

Tween TweenManager::ToFraction(Node* owner, std::function<void(float)> apply, float duration,
                               std::function<void()> capture) {
    return Add(Bound<FractionTween>(owner, duration, std::move(apply), std::move(capture)));
}

Sequence TweenManager::NewSequence(Node* owner) {
    // A sequence starts empty and gets its length from what is nested in it.
    std::shared_ptr<TweenCore> core = Bound<SequenceTween>(owner, 0.0f);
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
            c.Kill(false);  // its node went: nothing of it runs any more
            continue;
        }
        c.Step(c.ignoreTimeScale ? unscaledDt : dt);
    }
    stepping_ = false;
    // Dropped only after the walk, so the indices above stay valid.
    std::erase_if(tweens_, [](const auto& c) { return c->nested || c->killed; });
    // Tweens added during the walk get their first time on the next frame, not a share of this
    // one.
    tweens_.insert(tweens_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

int TweenManager::KillAll(const Node& owner, bool complete) {
    int killed = 0;
    for (auto* list : {&tweens_, &pending_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            // The copy keeps the core alive and reachable should the list reallocate during the
            // kill.
            auto core = (*list)[i];
            if (!core->killed && !core->nested && core->owner.Get() == &owner) {
                Tween(core).Kill(complete);
                ++killed;
            }
        }
    }
    // A sequence counts as one, whatever it holds; nested tweens are left to it even when they are
    // bound to this node.
    return killed;
}

void TweenManager::KillAll() {
    for (auto* list : {&tweens_, &pending_}) {
        for (auto& core : *list) {
            core->Kill(false);
        }
    }
    tweens_.clear();
    pending_.clear();
}

int TweenManager::PlayingCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &pending_}) {
        for (const auto& c : *list) {
            // Finished tweens that were kept (autoKill off) and paused ones do not count, while
            // those still in pending_ do.
            n += !c->killed && !c->nested && c->playing && !c->complete ? 1 : 0;
        }
    }
    return n;
}

}  // namespace bz
