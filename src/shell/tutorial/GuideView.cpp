/*
 * Walks the player through the stored guide steps and draws the hint for the current one. The step
 * in CommonDataCollection is the authority: ShiftGuideStep advances it on a tap or a
 * ShiftGuideStep message, and LateUpdate compares it with shownStep and renders again when they
 * differ. Otherwise LateUpdate runs Layout, which finds the target afresh and places the dim
 * strips, frame, hand and bubble around it. Tap steps accept a tap only after a short delay; the
 * other steps wait for the message.
 */
#include "shell/tutorial/GuideView.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/NodePath.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// Size of the box drawn around a scene object, in screen pixels.
constexpr float kSceneTargetSize = 130.0f;
// The hand hangs below its fingertip; a target lower than this gets the hand from above.
constexpr float kHandFlipBelowY = 330.0f;
constexpr float kFrameThickness = 7.0f;
constexpr float kTapCycle = 1.1f;
// Seconds for one drag: press until 0.3, slide until 1.5, lift until 1.85, then fade out by 2.15,
// which leaves a short pause before the next round.
constexpr float kDragCycle = 2.2f;

// The smallest rectangle holding both: (0,0) sized 10 by 10 and (20,5) sized 10 by 10 give (0,0)
// sized 30 by 15.
Rect Union(const Rect& a, const Rect& b) {
    const glm::vec2 lo = glm::min(a.min, b.min);
    const glm::vec2 hi = glm::max(a.Max(), b.Max());
    return Rect{lo, hi - lo};
}

// The node right under a layer canvas that holds `node`: its window.
const Node* WindowRootOf(const Node& node) {
    // Without a canvas among the ancestors the walk ends at the topmost node, so the result is
    // never null.
    const Node* n = &node;
    while (n->Parent() && !n->Parent()->GetComponent<Canvas>()) {
        n = n->Parent();
    }
    return n;
}

// Eases in and out between 0 and 1; 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp lets
// callers pass times before or after their phase.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// --- GuideView: the step table ---------------------------------------------------------------

bool GuideView::IsTapStep(int step) {
    // Steps that any tap ends. The rest, 0 to 5 and 11 to 12, need the ShiftGuideStep message,
    // because the player has to do something in the game.
    return (step >= 6 && step <= 10) || (step >= 13 && step <= LAST_STEP);
}

int GuideView::NextStep(int step) {
    // Step 5 skips 6, which is entered only when something else stores it; both go on at 7.
    if (step == 5 || step == 6) {
        return 7;
    }
    return step >= LAST_STEP ? DONE : step + 1;
}

// DONE itself is a valid value. Anything outside the range is replaced in storage too, so the
// warning does not come back at the next read.
int GuideView::ReadStoredStep() {
    const int32_t stored = CommonDataCollection::GuideStep();
    if (stored < 0 || stored > DONE) {
        spdlog::warn("GuideView: stored guide step {} is out of range; the tutorial counts as done",
                     stored);
        CommonDataCollection::SetGuideStep(DONE);
        return DONE;
    }
    return stored;
}

// Tells the loading window whether to open the guide at start. Steps below 7 give false; the last
// step gives true only from player level 2 on, so until then it stays stored without being shown.
bool GuideView::ResumesAfterRestart(int step) {
    if (step == LAST_STEP) {
        return CommonDataCollection::PlayerLv() >= 2;
    }
    return step >= 7 && step < LAST_STEP;
}

void GuideView::Load(TemplateReader& reader) {
    reader.Bind("_GuideSteps", _GuideSteps);
    reader.Bind("_DimStrips", _DimStrips);
    reader.Bind("_FrameBars", _FrameBars);
    reader.Bind("_Ripple", _Ripple);
    reader.Bind("_Blocker", _Blocker);
}

// Taps are blocked before rendering because RenderGuideStep returns early for a finished tutorial
// and would leave the flag as it was; a tap must not advance anything then.
void GuideView::OnWindowOpen() {
    tapSubscription =
        GetWorld().GetInput().onFingerTap.Connect([this](Finger& finger) { OnTap(finger); });
    blockTapping = true;
    HidePanels();
    RenderGuideStep(ReadStoredStep());
    stepSubscription =
        MessageBus::Instance().Subscribe<Messages::ShiftGuideStep>([this] { ShiftGuideStep(); });
}

void GuideView::OnWindowClose() {
    tapSubscription.Reset();
    stepSubscription.Reset();
    // A release still pending from BlockTapping would otherwise clear the flag set on the next
    // line after the window has closed.
    releaseHandle.Cancel();
    blockTapping = true;
    HidePanels();
    HideOverlay();
}

// The callbacks capture this object, so they have to be gone before it is.
void GuideView::OnDestroy() {
    tapSubscription.Reset();
    stepSubscription.Reset();
}

void GuideView::RenderGuideStep(int step) {
    AnalyticsService().ProgressionEvent(ProgressionStatus::Start, "Guide", std::to_string(step));
    // A finished tutorial has no panel to show. The Start event above has been sent even so.
    if (step > LAST_STEP || step < 0) {
        return;
    }
    HidePanels();
    const auto index = static_cast<size_t>(step);
    Node* panel = index < _GuideSteps.size() ? _GuideSteps[index] : nullptr;
    if (panel) {
        panel->SetActive(true);
    } else {
        spdlog::error("GuideView: the template has no panel for step {}", step);
    }
    // The state below belongs to one showing of a step and starts afresh: hold lifted, taps
    // counted, and the hand's animation from its beginning.
    shownStep = step;
    covered = false;
    holdLifted = false;
    blockedTaps = 0;
    animTime = 0.0f;
    if (IsTapStep(step)) {
        BlockTapping(TAP_DELAY);
    } else {
        // A release left over from an earlier tap step would let a plain tap end this event step.
        releaseHandle.Cancel();
        blockTapping = true;
    }
    // Places everything at once, without advancing the animation, rather than waiting for the next
    // LateUpdate.
    Layout(0.0f);
}

// Ends the stored step, not the shown one, and is reached both by a tap and by the message. When
// step 7 ends, 8 is stored, MergeView gives way to BuildingView, and then the panel of step 8 is
// rendered.
void GuideView::ShiftGuideStep() {
    const int step = ReadStoredStep();
    AnalyticsService().ProgressionEvent(ProgressionStatus::Complete, "Guide",
                                        std::to_string(step));
    if (step > LAST_STEP) {
        return;
    }
    const int next = NextStep(step);
    // Stored before any window changes, so that whatever opens below already finds the new step.
    CommonDataCollection::SetGuideStep(next);
    const auto index = static_cast<size_t>(step);
    if (index < _GuideSteps.size() && _GuideSteps[index]) {
        _GuideSteps[index]->SetActive(false);
    }
    // This sets shownStep to -1; RenderGuideStep sets it again if the guide stays open.
    HidePanels();
    HideOverlay();
    UIManager& ui = UIManager::Instance();
    switch (step) {
        case 7:
            ui.CloseWindow(WindowID::MergeView);
            ui.OpenWindow(WindowID::BuildingView, UILayer::OVERLAY);
            break;
        case 8:
            ui.OpenWindow(WindowID::AnimalSelectView, UILayer::OVERLAY_UPPER);
            break;
        case 9:
            ui.CloseWindow(WindowID::AnimalSelectView);
            break;
        case 10:
            ui.CloseWindow(WindowID::BuildingView);
            ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
            break;
        default:
            break;
    }
    // After these steps the guide window closes although the tutorial may go on. The next step is
    // already stored, so a later opening resumes there: after step 5 it shows 7.
    const bool closes = step == 5 || step == 6 || step >= 13;
    if (closes) {
        ui.CloseWindow(WindowID::GuideView);
    } else {
        RenderGuideStep(next);
    }
}

// An unblocked tap anywhere ends the step. A blocked one matters only on an event step, where taps
// beside the hole are counted.
void GuideView::OnTap(Finger& finger) {
    if (!blockTapping) {
        ShiftGuideStep();
        return;
    }
    // A stuck player taps around the hole; after a few taps the rest of the screen opens up.
    GuideHint* hint = Hint(shownStep);
    if (hint && !IsTapStep(shownStep) && hint->_BlockOutside && holeRect && !covered &&
        !holeRect->Contains(finger.screenPosition)) {
        // Taps within the hole are not counted. Lifting the hold only sets the flag; the next
        // Layout turns off the strips' raycasts, while the dimming stays.
        if (++blockedTaps >= BLOCKED_TAPS_BEFORE_RELEASE && !holdLifted) {
            holdLifted = true;
            spdlog::info("GuideView: step {} stops holding touches back", shownStep);
        }
    }
}

void GuideView::BlockTapping(float seconds) {
    blockTapping = true;
    releaseHandle.Cancel();
    // Cancelling the earlier delay leaves a single release pending. Otherwise, if a second block
    // began halfway through the first, the first release would end it early.
    releaseHandle = GetWorld().GetScheduler().Delay(*this, seconds, [this] { ReleaseTapping(); });
}

void GuideView::ReleaseTapping() {
    blockTapping = false;
}

// --- GuideView: following the target -------------------------------------------------------

GuideHint* GuideView::Hint(int step) const {
    // Covers -1, which shownStep holds while nothing is shown, a step beyond the template's list,
    // and an empty slot. A panel without a GuideHint also gives null.
    if (step < 0 || static_cast<size_t>(step) >= _GuideSteps.size() || !_GuideSteps[step]) {
        return nullptr;
    }
    return _GuideSteps[static_cast<size_t>(step)]->GetComponent<GuideHint>();
}

void GuideView::HidePanels() {
    for (Node* panel : _GuideSteps) {
        if (panel) {
            panel->SetActive(false);
        }
    }
    // LateUpdate takes -1 as different from every stored step, so a step from 0 to LAST_STEP is
    // rendered again on its next run while the window is open.
    shownStep = -1;
}

void GuideView::HideOverlay() {
    for (Image* image : _DimStrips) {
        if (image) {
            image->GetNode().SetActive(false);
        }
    }
    for (Image* image : _FrameBars) {
        if (image) {
            image->GetNode().SetActive(false);
        }
    }
    if (_Ripple) {
        _Ripple->GetNode().SetActive(false);
    }
    if (_Blocker) {
        _Blocker->GetNode().SetActive(false);
    }
    // The rectangles are cleared with the images, or OnTap would go on testing taps against a hole
    // that is no longer drawn.
    targetRect.reset();
    holeRect.reset();
}

glm::vec2 GuideView::HandTip() const {
    return handTip;
}

// Gives null while the target's window is closed or the node is inactive, which the caller treats
// as nothing to point at for now.
Node* GuideView::ResolveTarget(const std::string& path) const {
    // Looked up once and kept while it lives: the walk reads template trees.
    const std::vector<std::string> parts = SplitNodePath(path);
    if (parts.empty() || !UIManager::Instance().IsWindowOpened(parts.front())) {
        return nullptr;
    }
    auto it = resolvedTargets.find(path);
    Node* node = it != resolvedTargets.end() ? it->second.Get() : nullptr;
    if (!node || node->IsDestroying()) {
        std::string error;
        node = ResolveWindowPath(path, error);
        // A failed lookup stores an empty reference, which the test above does not accept, so the
        // path is looked up again on the next call until the node exists.
        resolvedTargets[path] = Ref<Node>(node);
    }
    // An inactive node keeps its cache entry and is found again without a new walk once it is
    // active.
    return node && !node->IsDestroying() && node->ActiveInHierarchy() ? node : nullptr;
}

// Gives the rectangle in screen space in one of three ways: from a named provider, from a
// control's own rectangle, or by projecting a scene object through its layer's camera. Empty means
// that the target cannot be shown now.
std::optional<Rect> GuideView::TargetRect(const std::string& target) const {
    if (!target.empty() && target.front() == '@') {
        return GuideTargets::Find(std::string_view(target).substr(1));
    }
    Node* node = ResolveTarget(target);
    if (!node) {
        return std::nullopt;
    }
    const Canvas* canvas = node->GetComponentInParent<Canvas>();
    if (canvas && node->HasRect()) {
        return node->WorldRect();
    }
    // A scene object: where the camera of its display layer shows it.
    int layer = UILayer::DEFAULT;
    if (canvas) {
        // The canvas's sorting order serves as the layer here; an object outside a canvas uses its
        // RenderLayer, and one with neither keeps the default.
        layer = canvas->sortingOrder;
    } else if (const RenderLayer* renderLayer = node->GetComponentInParent<RenderLayer>()) {
        layer = renderLayer->layer;
    }
    const Camera* camera = Camera::ForLayer(GetWorld(), layer);
    if (!camera) {
        return std::nullopt;
    }
    const glm::vec3 screen = camera->WorldToScreenPoint(node->Position());
    // A point at or behind the camera would still project to some x and y, so depth decides first.
    if (screen.z <= 0.0f) {
        return std::nullopt;
    }
    // The box is centred on the point: (500, 800) gives a minimum corner of (435, 735).
    return Rect{glm::vec2(screen) - glm::vec2(kSceneTargetSize * 0.5f),
                glm::vec2(kSceneTargetSize)};
}

// Tells whether another open window lies over the target at this point. Only the first hit outside
// the guide decides; a target that cannot be found counts as uncovered.
bool GuideView::IsCoveredAt(glm::vec2 point, const std::string& target) const {
    // Places a screen computes itself lie in that screen's own scene; only windows count.
    if (target.empty() || target.front() == '@') {
        return false;
    }
    const Node* node = ResolveTarget(target);
    if (!node) {
        return false;
    }
    const Node* own = WindowRootOf(*node);
    UIManager& ui = UIManager::Instance();
    for (const RaycastHit& hit : RaycastUiAll(GetWorld(), point)) {
        // The guide's own strips and blocker lie over the target as well and would otherwise hide
        // what is beneath them from this test.
        if (hit.node->IsChildOf(GetNode())) {
            continue;
        }
        // The topmost control there: the target's own window (its background counts), or
        // another open window above it. Strips that are no windows (a banner, the clouds)
        // pass, or a step could wait behind them for ever.
        const Node* window = WindowRootOf(*hit.node);
        if (window == own) {
            return false;
        }
        for (const UIManager::Entry& entry : ui.OpenedWindows()) {
            if (ui.GetOpenedWindow(entry.id) == window) {
                return true;
            }
        }
        return false;
    }
    return false;
}

void GuideView::PlaceStrip(Image* image, Rect rect, bool blocks, float alpha) {
    if (!image) {
        return;
    }
    Node& node = image->GetNode();
    // A hole that reaches the screen edge leaves a strip of no width or height, which is switched
    // off instead of being drawn.
    const bool visible = rect.size.x > 0.5f && rect.size.y > 0.5f;
    node.SetActive(visible);
    if (!visible) {
        return;
    }
    RectTransform layout;
    layout.anchorMin = layout.anchorMax = {0.5f, 0.5f};
    // With the pivot in the lower left corner, the position set below is the rectangle's minimum
    // corner.
    layout.pivot = {0.0f, 0.0f};
    layout.sizeDelta = rect.size;
    node.SetRect(layout);
    node.SetPosition({rect.min.x, rect.min.y, 0.0f});
    image->raycastTarget = blocks;
    image->color.a = alpha;
}

// Centres the bubble across the screen and chooses only its height. Without a hole it goes to the
// middle, except with Away, which still picks one of its two heights.
void GuideView::PlaceBubble(GuideHint& hint, const std::optional<Rect>& hole) {
    if (!hint._Bubble) {
        return;
    }
    const glm::vec2 screen = GetWorld().ScreenSize();
    const glm::vec2 size = hint._Bubble->RectSize();
    const float margin = 40.0f;
    float y = screen.y * 0.5f;
    if (hint._BubbleDock == BubbleDock::Away) {
        const float centre = hole ? hole->Center().y : screen.y * 0.5f;
        // A hole centred at 600 is 160 from 440 and 780 from 1380, so the bubble goes to 1380. On
        // a tie the low place wins.
        y = std::abs(centre - hint._BubbleLowY) >= std::abs(centre - hint._BubbleHighY)
                ? hint._BubbleLowY
                : hint._BubbleHighY;
    } else if (hole) {
        const bool handBelow = hole->Center().y >= kHandFlipBelowY;
        const float gap = hint._BubbleGap;
        // The bubble goes on the hand's side, beyond the gap kept for it. With the hole's lower
        // edge at 900, a gap of 200 and a bubble 300 high, its centre is at 550.
        y = handBelow ? hole->min.y - gap - size.y * 0.5f : hole->Max().y + gap + size.y * 0.5f;
        // No room on that side: the other side of the hole.
        if (y - size.y * 0.5f < margin) {
            // Half the gap is enough here, since the hand is on the other side of the hole.
            y = hole->Max().y + gap * 0.5f + size.y * 0.5f;
        } else if (y + size.y * 0.5f > screen.y - margin) {
            y = hole->min.y - gap * 0.5f - size.y * 0.5f;
        }
    }
    // Never under the advert banner's strip.
    const float top = screen.y - UIManager::Instance().TopInset();
    y = std::clamp(y, margin + size.y * 0.5f, top - margin - size.y * 0.5f);
    hint._Bubble->SetPosition({screen.x * 0.5f, y, 0.0f});
}

// Draws one moment of the endless gesture from animTime alone, so setting that to zero restarts
// it. With a start rectangle the hand drags from there to the target; without one it taps the
// target.
void GuideView::PlaceHand(GuideHint& hint, const std::optional<Rect>& from, const Rect& to) {
    if (!hint._Hand) {
        return;
    }
    Node& hand = *hint._Hand;
    Image* handImage = hand.GetComponent<Image>();
    hand.SetActive(true);
    const glm::vec2 end = to.Center();
    // Pointing up from below, or down from above when the target sits low on the screen.
    const bool fromAbove = end.y < kHandFlipBelowY;
    const glm::vec2 away = fromAbove ? glm::vec2(0.25f, 1.0f) : glm::vec2(0.25f, -1.0f);
    // The turn matches the side the hand comes from, so that the finger points towards the target
    // both ways.
    hand.SetLocalEulerAngles({0.0f, 0.0f, fromAbove ? 165.0f : -15.0f});
    float alpha = 1.0f;
    float press = 0.0f;  // 1: the finger is down
    glm::vec2 tip = end;
    float ripple = -1.0f;  // 0..1 while the ripple spreads
    if (from) {
        const glm::vec2 start = from->Center();
        // Wraps the running time into one round; the branches below are its phases, in seconds.
        const float t = std::fmod(animTime, kDragCycle);
        if (t < 0.3f) {
            tip = start;
            alpha = Smooth(t / 0.15f);
            press = Smooth((t - 0.1f) / 0.2f);
        } else if (t < 1.5f) {
            // The slide takes 1.2 s with an eased start and end; at 0.9 s the finger is exactly
            // halfway.
            tip = start + (end - start) * Smooth((t - 0.3f) / 1.2f);
            press = 1.0f;
        } else if (t < 1.85f) {
            tip = end;
            press = 1.0f - Smooth((t - 1.5f) / 0.2f);
            ripple = (t - 1.5f) / 0.35f;
        } else {
            tip = end;
            // Fully transparent at 2.15 s, before the round ends at 2.2 s, so the jump back to the
            // start is not seen.
            alpha = 1.0f - Smooth((t - 1.85f) / 0.3f);
        }
        // A lifted finger hovers 26 units from the spot along the hand's direction and comes down
        // to it as press reaches 1.
        tip += glm::normalize(away) * 26.0f * (1.0f - press);
    } else {
        const float t = std::fmod(animTime, kTapCycle) / kTapCycle;
        // One smooth press for each cycle: 0 at the start, 1 at half time and 0 again at the end.
        // The ripple begins at half time, when the finger is fully down.
        press = 0.5f - 0.5f * std::cos(t * 6.2831853f);
        tip = end + glm::normalize(away) * 34.0f * (1.0f - press);
        if (t >= 0.5f) {
            ripple = (t - 0.5f) * 2.0f;
        }
    }
    handTip = tip;
    hand.SetPosition({tip.x, tip.y, 0.0f});
    hand.SetLocalScale(glm::vec3(1.0f - 0.08f * press));
    if (handImage) {
        handImage->color.a = alpha;
    }
    if (_Ripple) {
        Node& node = _Ripple->GetNode();
        // A negative value means that no ripple is due. From 0 to 1 it grows from 0.5 to 1.6 times
        // its size while fading out, at the target rather than at the moving hand.
        node.SetActive(ripple >= 0.0f);
        if (ripple >= 0.0f) {
            node.SetPosition({end.x, end.y, 0.0f});
            node.SetLocalScale(glm::vec3(0.5f + 1.1f * ripple));
            _Ripple->color.a = 0.85f * (1.0f - ripple);
        }
    }
}

// Finds the target again on each call, so the hint follows controls that move, appear or vanish.
// It ends in one of three states: hidden, pointing at a hole, or the caption alone.
void GuideView::Layout(float dt) {
    animTime += dt;
    GuideHint* hint = Hint(shownStep);
    if (!hint) {
        HideOverlay();
        return;
    }
    Node& panel = hint->GetNode();
    targetRect = hint->_Target.empty() ? std::nullopt : TargetRect(hint->_Target);
    const std::optional<Rect> fromRect =
        hint->_DragFrom.empty() ? std::nullopt : TargetRect(hint->_DragFrom);

    // A pop-up or the clouds over the target: step aside until it is gone, then start over.
    const bool nowCovered =
        targetRect && IsCoveredAt(targetRect->Center(), hint->_Target);
    // Acts only when the covering changes. A tap step stops accepting taps while covered and gets
    // its full delay again afterwards, so the tap that closes a pop-up does not end the step as
    // well.
    if (nowCovered != covered) {
        covered = nowCovered;
        if (covered) {
            releaseHandle.Cancel();
            blockTapping = true;
        } else if (IsTapStep(shownStep)) {
            BlockTapping(TAP_DELAY);
        }
        animTime = 0.0f;
    }
    if (covered || (!targetRect && hint->_HideWithoutTarget)) {
        // shownStep is kept, so the next LateUpdate comes back here and shows the panel once the
        // target is free.
        panel.SetActive(false);
        HideOverlay();
        return;
    }
    panel.SetActive(true);
    if (_Blocker) {
        // Active only while a tap step is still ignoring taps; it goes away when the delay is
        // over.
        _Blocker->GetNode().SetActive(IsTapStep(shownStep) && blockTapping);
    }

    const glm::vec2 screen = GetWorld().ScreenSize();
    const float pulse = 0.5f + 0.5f * std::sin(animTime * 4.0f);
    if (targetRect) {
        // For a drag the hole spans both ends, so the path between them stays lit and open to
        // touches.
        Rect hole = fromRect ? Union(*targetRect, *fromRect) : *targetRect;
        hole.min -= glm::vec2(hint->_HolePadding);
        // Twice the padding, because the minimum corner has already moved by one: with 24, a
        // target at (100, 200) sized 80 by 60 gives a hole at (76, 176) sized 128 by 108.
        hole.size += glm::vec2(hint->_HolePadding * 2.0f);
        // Kept within the screen so that none of the strips around it gets a negative size.
        const glm::vec2 lo = glm::clamp(hole.min, glm::vec2(0.0f), screen);
        const glm::vec2 hi = glm::clamp(hole.Max(), glm::vec2(0.0f), screen);
        hole = Rect{lo, hi - lo};
        holeRect = hole;
        const bool blocks = hint->_BlockOutside && !holdLifted;
        const float a = hint->_DimAlpha;
        if (_DimStrips.size() >= 4) {
            // The upper and lower strips span the full width and the side ones only the hole's
            // height. They meet without overlapping, since an overlap would look darker.
            PlaceStrip(_DimStrips[0], {{0.0f, hole.Max().y}, {screen.x, screen.y - hole.Max().y}},
                       blocks, a);
            PlaceStrip(_DimStrips[1], {{0.0f, 0.0f}, {screen.x, hole.min.y}}, blocks, a);
            PlaceStrip(_DimStrips[2], {{0.0f, hole.min.y}, {hole.min.x, hole.size.y}}, blocks, a);
            PlaceStrip(_DimStrips[3],
                       {{hole.Max().x, hole.min.y}, {screen.x - hole.Max().x, hole.size.y}},
                       blocks, a);
        }
        if (_FrameBars.size() >= 4) {
            const float t = kFrameThickness;
            const float fa = 0.55f + 0.45f * pulse;
            // The upper and lower bars are longer by the thickness at each end, which fills the
            // frame's corners. The frame lies outside the hole and does not take touches.
            PlaceStrip(_FrameBars[0], {{hole.min.x - t, hole.Max().y}, {hole.size.x + 2 * t, t}},
                       false, fa);
            PlaceStrip(_FrameBars[1], {{hole.min.x - t, hole.min.y - t}, {hole.size.x + 2 * t, t}},
                       false, fa);
            PlaceStrip(_FrameBars[2], {{hole.min.x - t, hole.min.y}, {t, hole.size.y}}, false, fa);
            PlaceStrip(_FrameBars[3], {{hole.Max().x, hole.min.y}, {t, hole.size.y}}, false, fa);
        }
        // The hand aims at the target itself, while the bubble keeps clear of the padded hole.
        PlaceHand(*hint, fromRect, *targetRect);
        PlaceBubble(*hint, holeRect);
        return;
    }

    // Nothing to point at (not on screen yet): the caption alone on a lighter dim. Only a tap
    // step holds touches then, since any tap ends it; an event step must leave the game free.
    holeRect.reset();
    if (hint->_Hand) {
        hint->_Hand->SetActive(false);
    }
    if (_Ripple) {
        _Ripple->GetNode().SetActive(false);
    }
    for (Image* bar : _FrameBars) {
        if (bar) {
            bar->GetNode().SetActive(false);
        }
    }
    if (_DimStrips.size() >= 4) {
        const bool blocks = hint->_BlockOutside && IsTapStep(shownStep);
        // The first strip alone covers the whole screen and the other three get no size, which
        // hides them. With the default dim of 0.62 the alpha is about 0.37.
        PlaceStrip(_DimStrips[0], {{0.0f, 0.0f}, screen}, blocks, hint->_DimAlpha * 0.6f);
        for (size_t i = 1; i < 4; ++i) {
            PlaceStrip(_DimStrips[i], {{0.0f, 0.0f}, {0.0f, 0.0f}}, false, 0.0f);
        }
    }
    PlaceBubble(*hint, std::nullopt);
}

void GuideView::LateUpdate() {
    if (!UIManager::HasInstance() || !UIManager::Instance().IsWindowOpened(WindowID::GuideView)) {
        return;
    }
    // Read directly, not through ReadStoredStep, so a value out of range is not rewritten here but
    // only hides the guide below.
    const int stored = CommonDataCollection::GuideStep();
    // The first animal came another way than by the last snap (a skip by video): the balloon
    // lessons are over, as after step 5; the new-animal pop-up opens the guide again at 7.
    if (stored >= 0 && stored <= 5 && shownStep == stored &&
        CommonDataCollection::GameUnlockLv() > 0) {
        AnalyticsService().ProgressionEvent(ProgressionStatus::Complete, "Guide",
                                            std::to_string(stored));
        // Stored before the window closes, so that the next opening starts at 7 and not at the
        // balloon step just left.
        CommonDataCollection::SetGuideStep(7);
        HidePanels();
        HideOverlay();
        UIManager::Instance().CloseWindow(WindowID::GuideView);
        return;
    }
    // The stored step moved under an open guide (the failure window sets step 6): show it.
    if (stored >= 0 && stored <= LAST_STEP && stored != shownStep) {
        // Also reached when shownStep is -1, that is, when the panels were hidden while a step is
        // still stored. Layout runs inside this call, so the frame needs no second one.
        RenderGuideStep(stored);
        return;
    }
    // The tutorial was ended from elsewhere: what is drawn goes away, but the window itself stays
    // open.
    if ((stored < 0 || stored > LAST_STEP) && shownStep >= 0) {
        HidePanels();
        HideOverlay();
        return;
    }
    // Unscaled time keeps the hand moving at its own pace when the game's time scale is changed or
    // stopped.
    Layout(GetWorld().GetTime().unscaledDeltaTime);
}

}  // namespace bz
