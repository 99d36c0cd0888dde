/*
 * Changes and controls tweens through light handles whose state sits in a shared TweenCore.
 * Setters skip a handle without a core and still return it, so a chain can't break halfway; the
 * playback calls also skip a killed core. SetRelative and From act only until the start value is
 * captured, so they belong right after creation. Sequence calls reach the core as a SequenceTween
 * and place children by two marks: duration, the current end, and lastAppendAt, where the last
 * appended item began.
 */
#include "engine/Tween.h"

#include <algorithm>

#include "engine/TweenCore.h"

namespace bz {

namespace {

// Runs edit on the handle's core when it has one; returns the handle for chaining.
template <class Handle, class Edit>
Handle& EditCore(Handle& handle, Edit edit) {
    if (const auto& core = handle.Core()) {
        edit(*core);
    }
    return handle;
}

// The slot is a pointer to member, so one function serves all five callbacks. Each slot holds one
// function: setting it again replaces the earlier one.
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
        // Complete jumps to loop index loops - 1, which would be -1 for zero loops, so 0 counts as
        // one. Negative values stay, as they mean endless.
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
    // Ignored once the start value is captured, which From does at once: call SetRelative before
    // From in a chain.
    if (core_ && !core_->captured) {
        core_->SetRelative(relative);
    }
    return *this;
}
Tween& Tween::From() {
    // SetFrom comes last in the test so that it never runs on a captured tween. When it returns
    // false, the tween stays as it was.
    if (core_ && !core_->captured && core_->SetFrom()) {
        // Jump to the start value at once so nothing shows the end value for a frame.
        core_->captured = true;
        core_->Capture();
        // Uses the ease set so far; a SetEase later in the chain doesn't redo this jump.
        core_->Apply(EaseValue(core_->ease, 0.0f, core_->overshoot, core_->period));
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

// Only lifts a pause. A finished tween keeps its complete flag, so it needs Restart to run again.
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
    core_->Rewind();
    core_->delayElapsed = 0.0f;
    core_->completedLoops = 0;
    core_->loopPos = 0.0f;
    core_->complete = false;
    core_->playing = true;
    core_->ReplayChildren();
}
void Tween::Rewind() {
    Restart();
    // Restart returns quietly for an empty or killed handle, so the check is repeated before the
    // core is touched.
    if (core_ && !core_->killed) {
        core_->playing = false;
    }
}
void Tween::Complete() {
    if (!core_ || core_->killed || core_->complete) {
        return;
    }
    TweenCore& c = *core_;
    c.EnsureStarted();
    // Loops count from 0: with loops = 3 the last is 2. An endless tween has no last loop, so it
    // ends the one it is in.
    const int lastLoop = c.loops < 0 ? c.completedLoops : c.loops - 1;
    c.completedLoops = lastLoop;
    c.Render(lastLoop, c.duration);
    // Set before the callbacks, so a callback that calls Complete again returns at once.
    c.complete = true;
    CallTweenCallback(c.onUpdate);
    CallTweenCallback(c.onComplete);
    if (c.autoKill) {
        c.Kill(true);
    }
}
void Tween::Kill(bool complete) {
    if (!core_ || core_->killed) {
        return;
    }
    if (complete) {
        // Switched off so that Complete leaves the kill to the end of this method. On a tween
        // already complete, Complete returns early and its callbacks don't run twice.
        const bool autoKill = core_->autoKill;
        core_->autoKill = false;
        Complete();
        core_->autoKill = autoKill;
    }
    core_->Kill(true);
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
// The delay is not counted. A 2 s tween with 3 loops gives 6; an endless one gives the 2 s of a
// single loop.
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
    // With a 2 s duration, one completed loop and loopPos 0.5, this gives 2.5 with loops and 0.5
    // without.
    const float inLoop = std::min(core_->loopPos, core_->duration);
    return includeLoops ? core_->duration * static_cast<float>(core_->completedLoops) + inLoop
                        : inLoop;
}

// --- Sequence ----------------------------------------------------------------------------

namespace {

// Runs edit on the sequence's core when it has one; returns the handle for chaining.
template <class Edit>
Sequence& EditSequence(Sequence& seq, Edit edit) {
    // The cast gives null for an empty handle and for a core that is not a sequence, so both are
    // left alone.
    if (auto* core = dynamic_cast<SequenceTween*>(seq.Core().get())) {
        edit(*core);
    }
    return seq;
}

// Like EditSequence, but only with a child that is a live handle other than the sequence itself.
template <class Edit>
Sequence& EditWithChild(Sequence& seq, const Tween& child, Edit edit) {
    auto* core = dynamic_cast<SequenceTween*>(seq.Core().get());
    if (core && child.Core() && child.Core() != seq.Core()) {
        edit(*core, child.Core());
    }
    return seq;
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    return EditWithChild(*this, tween, [](SequenceTween& c, const auto& child) {
        // The old end is stored before nesting so that a following Join starts there too: on a 2 s
        // sequence both begin at 2.
        c.lastAppendAt = c.duration;
        c.Nest(child, c.lastAppendAt);
    });
}
Sequence& Sequence::Join(const Tween& tween) {
    return EditWithChild(
        *this, tween, [](SequenceTween& c, const auto& child) { c.Nest(child, c.lastAppendAt); });
}
Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    return EditWithChild(*this, tween, [&](SequenceTween& c, const auto& child) {
        c.Nest(child, std::max(0.0f, atSeconds));
    });
}
Sequence& Sequence::Prepend(const Tween& tween) {
    return EditWithChild(*this, tween,
                         [](SequenceTween& c, const auto& child) { c.NestFirst(child); });
}
Sequence& Sequence::AppendInterval(float seconds) {
    return EditSequence(*this, [&](SequenceTween& c) {
        // The gap counts as the last appended item. On a 2 s sequence a 1 s gap moves the end to
        // 3; a Join then starts at 2, an Append at 3.
        c.lastAppendAt = c.duration;
        c.duration += std::max(0.0f, seconds);
    });
}
Sequence& Sequence::PrependInterval(float seconds) {
    return EditSequence(*this, [&](SequenceTween& c) { c.ShiftItems(std::max(0.0f, seconds)); });
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    return EditSequence(*this,
                        [&](SequenceTween& c) { c.AddCallback(c.duration, std::move(callback)); });
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    return EditSequence(*this, [&](SequenceTween& c) {
        c.AddCallback(std::max(0.0f, atSeconds), std::move(callback));
        // Stretches the timeline to reach the callback: at 5 on a 2 s sequence the end becomes 5,
        // and the next Append starts there. A negative time leaves the length alone.
        c.duration = std::max(c.duration, atSeconds);
    });
}

}  // namespace bz
