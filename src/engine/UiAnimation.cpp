/*
 * Turns template data into tweens on the component's own node. One component loads a single
 * animation, builds its tween on first use and then passes play, pause, restart and rewind to it.
 * The other loads two lists of transitions, remembers the node's rest pose when it wakes, and
 * plays a list towards or away from that pose as one sequence. Load has to run before Awake and
 * Start, since both act on the loaded fields. Reduced motion is checked each time something is
 * played, not at load.
 */
#include "engine/UiAnimation.h"

#include <nlohmann/json.hpp>

#include "engine/Motion.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

// A name that stays empty leaves ease as it was, so the caller's default holds; an unknown name is
// reported under its key.
void ReadEase(TemplateReader& r, const char* key, Ease& ease) {
    std::string name;
    r.Read(key, name);
    if (!name.empty() && !ParseEase(name, ease)) {
        r.Error(std::string(key) + ": unknown ease " + name);
    }
}

}  // namespace

// --- TweenAnimation ----------------------------------------------------------------------

void TweenAnimation::Load(TemplateReader& r) {
    // The list carries no enumerator values, so its names must stay in the order Kind declares
    // them.
    r.ReadEnum(
        "animation", kind,
        {"Move", "LocalMove", "Scale", "Rotate", "LocalRotate", "Fade", "Color", "FillAmount"});
    // The JSON type picks the field: 1.1 becomes (1.1, 1.1, 1.1), from which Fade and FillAmount
    // use only x, while a string goes to toColor.
    if (const auto* v = r.Raw("to"); v && v->is_number()) {
        to = glm::vec3(v->get<float>());
    } else if (v && v->is_string()) {
        r.Read("to", toColor);
    } else {
        r.Read("to", to);
    }
    r.Read("duration", duration);
    r.Read("delay", delay);
    ReadEase(r, "ease", ease);
    r.Read("loops", loops);
    r.ReadEnum("loopType", loopType, {"Restart", "Yoyo", "Incremental"});
    r.Read("relative", relative);
    r.Read("from", from);
    r.Read("autoPlay", autoPlay);
    r.ReadEnum("rotateMode", rotateMode, {"Fast", "FastBeyond360", "LocalAxisAdd"});
}

void TweenAnimation::Awake() {
    DefineMethod("Play", [this] { Play(); });
    DefineMethod("Pause", [this] { Pause(); });
    DefineMethod("Restart", [this] { Restart(); });
    DefineMethod("Rewind", [this] { Rewind(); });
}

void TweenAnimation::Start() {
    // Code that already started the tween before Start keeps its progress.
    if (autoPlay && !tween_.IsActive()) {
        Play();
    }
}

void TweenAnimation::OnDestroy() {
    // With auto kill off the tween outlives its completion, so it has to be ended here along with
    // its target.
    tween_.Kill();
}

void TweenAnimation::Create() {
    Node& n = GetNode();
    switch (kind) {
        case Kind::Move:
            tween_ = DoMove(n, to, duration);
            break;
        case Kind::LocalMove:
            tween_ = DoLocalMove(n, to, duration);
            break;
        case Kind::Scale:
            tween_ = DoScale(n, to, duration);
            break;
        case Kind::Rotate:
            tween_ = DoRotate(n, to, duration, rotateMode);
            break;
        case Kind::LocalRotate:
            tween_ = DoLocalRotate(n, to, duration, rotateMode);
            break;
        case Kind::Fade:
            // The first component found wins, so a CanvasGroup is faded in preference to an Image
            // or Text on the same node.
            if (auto* g = n.GetComponent<CanvasGroup>()) {
                tween_ = DoFade(*g, to.x, duration);
            } else if (auto* i = n.GetComponent<Image>()) {
                tween_ = DoFade(*i, to.x, duration);
            } else if (auto* t = n.GetComponent<Text>()) {
                tween_ = DoFade(*t, to.x, duration);
            }
            break;
        case Kind::Color:
            if (auto* i = n.GetComponent<Image>()) {
                tween_ = DoColor(*i, toColor, duration);
            } else if (auto* t = n.GetComponent<Text>()) {
                tween_ = DoColor(*t, toColor, duration);
            }
            break;
        case Kind::FillAmount:
            if (auto* i = n.GetComponent<Image>()) {
                tween_ = DoFillAmount(*i, to.x, duration);
            }
            break;
    }
    if (!tween_.IsActive()) {
        return;  // nothing on the node to animate
    }
    // Fields are read only here; changing them later has no effect on a tween that is still
    // active.
    tween_.SetEase(ease).SetDelay(delay).SetLoops(loops, loopType).SetAutoKill(false);
    if (relative) {
        tween_.SetRelative();
    }
    if (from) {
        tween_.From();
    }
}

void TweenAnimation::Play() {
    // Endless pulses, bobs and spins are what a player asking for calm motion does not want.
    if (Motion::Reduced() && loops < 0 && kind != Kind::Fade && kind != Kind::Color &&
        kind != Kind::FillAmount) {
        return;
    }
    if (!tween_.IsActive()) {
        Create();
    }
    tween_.Play();
}
void TweenAnimation::Pause() {
    tween_.Pause();
}
void TweenAnimation::Restart() {
    if (!tween_.IsActive()) {
        Create();
    }
    tween_.Restart();
}
void TweenAnimation::Rewind() {
    tween_.Rewind();
}
void TweenAnimation::Complete() {
    tween_.Complete();
}

// --- WindowToggle ------------------------------------------------------------------------

void WindowToggle::Load(TemplateReader& r) {
    // A key missing from the template leaves its list alone; one that is present replaces the
    // whole list.
    for (auto [key, list] : {std::pair{"on", &on}, std::pair{"off", &off}}) {
        const nlohmann::json* v = r.Raw(key);
        if (!v) {
            continue;
        }
        if (!v->is_array()) {
            r.Error(std::string(key) + ": expected a list of transitions");
            continue;
        }
        list->clear();
        for (const auto& item : *v) {
            TemplateReader t(item, r.GetNode(), r.TemplateRoot(), r.Errors());
            Transition tr;
            t.ReadEnum("kind", tr.kind, {"Fade", "Slide", "Scale"});
            // Must sit between reading kind and reading from / to: it swaps the default of 0 for a
            // scale default that the template can still override.
            if (tr.kind == Transition::Kind::Scale) {
                tr.value = 0.8f;
            }
            t.Read("duration", tr.duration);
            t.Read("delay", tr.delay);
            ReadEase(t, "ease", tr.ease);
            t.Read("offset", tr.offset);
            // Both keys set the one hidden value, whichever list the entry is in; if both are
            // given, "to" wins because it is read last.
            t.Read("from", tr.value);
            t.Read("to", tr.value);
            list->push_back(tr);
        }
    }
    r.Read("deactivateOnOff", deactivateOnOff);
    r.Read("startOn", startOn);
}

void WindowToggle::Awake() {
    // The rest pose must be taken before ApplyHidden moves the node, as every hidden and shown
    // value is worked out from it.
    restPosition_ = GetNode().LocalPosition();
    restScale_ = GetNode().LocalScale();
    isOn_ = startOn;
    if (!startOn) {
        ApplyHidden(off.empty() ? on : off);
    }
}

bool WindowToggle::IsPlaying() const {
    return running_.IsPlaying();
}

// Jumps to the hidden values without a tween. Working from the rest pose keeps repeated calls from
// adding up: rest x 100 with offset 50 gives 150 every time.
void WindowToggle::ApplyHidden(const std::vector<Transition>& list) {
    Node& n = GetNode();
    for (const auto& t : list) {
        switch (t.kind) {
            case Transition::Kind::Fade:
                n.GetOrAddComponent<CanvasGroup>().alpha = t.value;
                break;
            case Transition::Kind::Slide:
                n.SetLocalPosition(restPosition_ + t.offset);
                break;
            case Transition::Kind::Scale:
                n.SetLocalScale(restScale_ * t.value);
                break;
        }
    }
}

void WindowToggle::Play(const std::vector<Transition>& list, bool show,
                        std::function<void()> done) {
    running_.Kill(true);  // an interrupted transition still reports that it ended
    Node& n = GetNode();
    if (show) {
        // Checked after the Kill above, because finishing an interrupted off transition may just
        // have deactivated the node.
        if (!n.ActiveSelf()) {
            n.SetActive(true);
        }
        ApplyHidden(list);  // on transitions start from their hidden values
    }
    Sequence seq = NewSequence(n);
    const bool calm = Motion::Reduced();
    for (const auto& t : list) {
        if (calm && t.kind != Transition::Kind::Fade) {
            // The window stays where it rests; only its fade plays.
            if (t.kind == Transition::Kind::Slide) {
                n.SetLocalPosition(restPosition_);
            } else {
                n.SetLocalScale(restScale_);
            }
            continue;
        }
        Tween tw;
        switch (t.kind) {
            case Transition::Kind::Fade:
                tw = DoFade(n.GetOrAddComponent<CanvasGroup>(), show ? 1.0f : t.value,
                            calm ? t.duration * Motion::kFadeShare : t.duration);
                break;
            case Transition::Kind::Slide:
                // With rest y 0 and offset y -200, showing runs from -200 to 0 and hiding runs to
                // -200.
                tw = DoLocalMove(n, show ? restPosition_ : restPosition_ + t.offset, t.duration);
                break;
            case Transition::Kind::Scale:
                tw = DoScale(n, show ? restScale_ : restScale_ * t.value, t.duration);
                break;
        }
        tw.SetEase(t.ease).SetDelay(t.delay);
        // All entries start at time 0 and run side by side, staggered only by their delays: a 0.25
        // fade beside a 0.25 slide delayed by 0.1 ends at 0.35.
        seq.Insert(0.0f, tw);
    }
    // The node may be gone by the time the sequence completes, so the callback holds a Ref and
    // tests it instead of keeping a plain reference.
    Ref<Node> self(n);
    const bool deactivate = !show && deactivateOnOff;
    seq.OnComplete([self, deactivate, done = std::move(done)] {
        if (deactivate && self.Valid()) {
            self->SetActive(false);
        }
        if (done) {
            done();
        }
    });
    running_ = seq;
}

void WindowToggle::SwitchOn(std::function<void()> done) {
    // Set before Play, so the done callback of a transition interrupted there already sees the new
    // state.
    isOn_ = true;
    Play(on, true, std::move(done));
}

void WindowToggle::SwitchOff(std::function<void()> done) {
    isOn_ = false;
    // Without an off list the on list runs backwards: its hidden values become the targets.
    Play(off.empty() ? on : off, false, std::move(done));
}

}  // namespace bz
