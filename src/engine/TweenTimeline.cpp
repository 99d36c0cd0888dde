/*
 * Moves tweens along their timeline. Step adds up frame time for top-level tweens, while
 * GoToAbsolute works out loop and position afresh from a given time, for children of a sequence.
 * Both end in Render, which eases the position and hands it to the kind's Apply. A sequence's
 * Apply turns the fraction back into seconds and calls GoToAbsolute on its children, so sequences
 * can nest.
 */
#include <algorithm>
#include <cmath>

#include "engine/TweenCore.h"

namespace bz {

void CallTweenCallback(const std::function<void()>& f) {
    if (f) {
        auto copy = f;  // the callback may replace itself
        copy();
    }
}

namespace {
const auto Call = CallTweenCallback;
}  // namespace

// --- timeline ----------------------------------------------------------------------------

void TweenCore::EnsureStarted() {
    if (started) {
        return;
    }
    // Set before Capture and onStart run, so a call back into this tween from either cannot start
    // it twice.
    started = true;
    if (!captured) {
        captured = true;
        Capture();
    }
    Call(onStart);
}

void TweenCore::Render(int loopIndex, float pos) {
    float t = duration > 0.0f ? std::clamp(pos / duration, 0.0f, 1.0f) : 1.0f;
    if (loopType == LoopType::Yoyo && loopIndex % 2 == 1) {
        // Mirrored before easing, so the way back retraces the same curve: a quarter into an odd
        // loop shows what three quarters showed on the way out.
        t = 1.0f - t;
    }
    Apply(EaseValue(ease, t, overshoot, period));
}

void TweenCore::GoToAbsolute(float pos) {
    if (killed) {
        return;
    }
    if (bound && !owner.Valid()) {
        Kill(false);
        return;
    }
    EnsureStarted();
    // An endless tween (negative loops) plays once inside a sequence, which matches FullDuration.
    const int loopCount = std::max(1, loops);
    float t = std::max(0.0f, pos - delay);
    const float total = duration * static_cast<float>(loopCount);
    const bool atEnd = t >= total;
    t = std::min(t, total);
    // With delay 1, duration 2 and 3 loops, pos 4.5 gives t 3.5, index 1 and 1.5 s into that loop.
    // At pos 7, t is 6 and index 3 is cut to 2, so inLoop is set to the full duration below.
    int index = duration > 0.0f ? static_cast<int>(t / duration) : loopCount - 1;
    index = std::min(index, loopCount - 1);
    float inLoop = t - static_cast<float>(index) * duration;
    if (atEnd) {
        inLoop = duration;
    }
    // In a new loop the position jumps back. A nested sequence must not take that for playing
    // backwards, so it forgets where it was; a yoyo turns without a jump and keeps it.
    if (loopType != LoopType::Yoyo && index != completedLoops) {
        ForgetPlayhead();
    }
    completedLoops = index;
    Render(index, inLoop);
    Call(onUpdate);
    if (atEnd && !complete) {
        complete = true;
        Call(onComplete);
    } else if (!atEnd) {
        // Moving back off the end lets onComplete run again on the next pass.
        complete = false;
    }
}

void TweenCore::Kill(bool runCallbacks) {
    if (killed) {
        return;
    }
    // Set first, so a Kill from within onKill returns at once.
    killed = true;
    playing = false;
    if (runCallbacks) {
        Call(onKill);
    }
    KillChildren();
}

void TweenCore::Rewind() {
    // Before the start no start values have been read, so there is nothing to go back to.
    if (started) {
        ShowStart();
    }
}

void TweenCore::Step(float dt) {
    if (killed || !playing || complete) {
        return;
    }
    if (delayElapsed < delay) {
        delayElapsed += dt;
        if (delayElapsed < delay) {
            return;
        }
        // What is left after the delay goes into the first loop: 0.4 elapsed plus a 0.25 step
        // against a 0.5 delay leaves 0.15.
        dt = delayElapsed - delay;
    }
    EnsureStarted();
    // The getter or onStart may have killed the tween.
    if (killed) {
        return;
    }
    loopPos += dt;
    // One long frame may cover several loops: with duration 1 and loopPos 2.5, two loops end, each
    // with its onStepComplete, and the third shows 0.5.
    for (;;) {
        if (duration > 0.0f && loopPos < duration) {
            Render(completedLoops, loopPos);
            Call(onUpdate);
            return;
        }
        Render(completedLoops, duration);
        if (killed) {
            return;
        }
        ++completedLoops;
        if (loops >= 0 && completedLoops >= loops) {
            complete = true;
            // Callbacks run in a fixed order: update, step, complete, then kill. With autoKill off
            // the tween stays complete, and later steps return at the top.
            loopPos = duration;
            Call(onUpdate);
            Call(onStepComplete);
            Call(onComplete);
            if (autoKill) {
                Kill(true);
            }
            return;
        }
        Call(onStepComplete);
        if (killed || !playing) {
            return;
        }
        if (loopType == LoopType::Incremental) {
            Increment();
        }
        if (loopType != LoopType::Yoyo) {
            RestartLoop();
        }
        if (duration <= 0.0f) {
            loopPos = 0.0f;
            return;  // endless zero-length loops: one per frame
        }
        loopPos -= duration;
    }
}

// --- colour and fraction -----------------------------------------------------------------

ColorTween::ColorTween(std::function<Color()> get, std::function<void(Color)> set, Color endValue)
    : get_(std::move(get)), set_(std::move(set)), given_(endValue) {}

void ColorTween::Capture() {
    const Color current = get_();
    // A from tween ends at the colour found now: given red while white is showing, it runs from
    // red to white.
    start_ = from_ ? given_ : current;
    end_ = from_ ? current : given_;
}

void ColorTween::Apply(float e) {
    set_(Color{start_.r + (end_.r - start_.r) * e, start_.g + (end_.g - start_.g) * e,
               start_.b + (end_.b - start_.b) * e, start_.a + (end_.a - start_.a) * e});
}

bool ColorTween::SetFrom() {
    // Only Capture reads this, so it has no effect once the start values are taken.
    from_ = true;
    return true;
}

FractionTween::FractionTween(std::function<void(float)> apply, std::function<void()> capture)
    : apply_(std::move(apply)), capture_(std::move(capture)) {}

void FractionTween::Capture() {
    if (capture_) {
        capture_();
    }
}

void FractionTween::Apply(float e) {
    if (apply_) {
        apply_(e);
    }
}

// --- sequence ----------------------------------------------------------------------------

SequenceTween::SequenceTween() {
    // Linear keeps sequence time equal to real seconds, so children run at their own pace.
    ease = Ease::Linear;
}

void SequenceTween::Apply(float e) {
    RenderAt(e * duration);
}

void SequenceTween::RenderAt(float pos) {
    const float prev = lastPos_;
    lastPos_ = pos;
    // The start of the span is left out and its end included, so a callback at 2 runs when going
    // from 1 to 2 and not again from 2 to 3. The -1 of a fresh playhead lets a callback at 0 run.
    if (pos >= prev) {
        for (size_t i = 0; i < items_.size() && !killed; ++i) {
            Item item = items_[i];  // copy: callbacks may append
            if (item.callback) {
                if (prev < item.at && item.at <= pos) {
                    Call(item.callback);
                }
                continue;
            }
            const float end = item.at + item.tween->FullDuration();
            // Any child the span touches is shown, so a frame that jumps past its end still leaves
            // it on its final value.
            if (pos >= item.at && prev <= end) {
                item.tween->GoToAbsolute(pos - item.at);
            }
        }
    } else {
        // Backwards the last item goes first, so where two children write the same value, the
        // earlier one has the final word. Callbacks do not run in this direction.
        for (size_t i = items_.size(); i-- > 0 && !killed;) {
            Item item = items_[i];
            if (item.callback || !item.tween->started) {
                continue;  // never reached: still at its start
            }
            const float end = item.at + item.tween->FullDuration();
            if (prev >= item.at && pos <= end) {
                item.tween->GoToAbsolute(std::max(0.0f, pos - item.at));
            }
        }
    }
}

void SequenceTween::ShowStart() {
    if (lastPos_ < 0.0f) {
        // A forgotten playhead counts as standing at the end, so the backward pass reaches the
        // children that have started.
        lastPos_ = duration;
    }
    RenderAt(0.0f);
    // Forgotten again, so callbacks at 0 run in the next pass.
    lastPos_ = -1.0f;
}

void SequenceTween::RestartLoop() {
    Rewind();
}

void SequenceTween::ForgetPlayhead() {
    lastPos_ = -1.0f;
}

void SequenceTween::KillChildren() {
    for (auto& item : items_) {
        if (item.tween) {
            // Only the flag is set, not Kill called, so a child's onKill does not run.
            item.tween->killed = true;
        }
    }
}

void SequenceTween::ReplayChildren() {
    for (auto& item : items_) {
        if (item.tween) {
            item.tween->complete = false;
        }
    }
}

void SequenceTween::Nest(const std::shared_ptr<TweenCore>& child, float at) {
    child->nested = true;
    items_.push_back(Item{at, child, nullptr});
    // Grows to the latest end: a child of 0.5 at 1 leaves a 2 s sequence at 2. The child is
    // measured once, here, so set its delay and loops before nesting it.
    duration = std::max(duration, at + child->FullDuration());
}

void SequenceTween::NestFirst(const std::shared_ptr<TweenCore>& child) {
    // Shifted before the insert, or the new child would move too. A child of 0.5 sends items at 0
    // and 1 to 0.5 and 1.5.
    ShiftItems(child->FullDuration());
    child->nested = true;
    items_.insert(items_.begin(), Item{0.0f, child, nullptr});
}

void SequenceTween::ShiftItems(float shift) {
    for (auto& item : items_) {
        item.at += shift;
    }
    duration += shift;
    lastAppendAt += shift;
}

void SequenceTween::AddCallback(float at, std::function<void()> callback) {
    // Unlike Nest, this leaves duration as it is.
    items_.push_back(Item{at, nullptr, std::move(callback)});
}

}  // namespace bz
