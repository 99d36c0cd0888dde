// The tutorial window: sixteen hint panels shown one at a time above every other window, each
// a pointing hand that follows the control or balloon marker it means and a short caption; the
// step reached is stored as the player goes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RectTransform.h"
#include "engine/Scheduler.h"
#include "engine/Signal.h"
#include "shell/GuiWindow.h"

namespace bz {

class Image;
class Node;
class Text;
struct Finger;

// Places a screen computes itself, by name, as screen rects (UI space): the balloon window
// gives the marker to bend to next ("BalloonNext") and the point the balloon stands on
// ("BalloonAnchor"). A hint refers to them as "@BalloonNext".
class GuideTargets final {
public:
    GuideTargets() = delete;
    using Provider = std::function<std::optional<Rect>()>;

    static void Set(std::string name, Provider provider);
    static void Clear(std::string_view name);
    // Empty when nobody provides the name or the provider has nothing now.
    static std::optional<Rect> Find(std::string_view name);
};

// One hint panel: what it points at and how, set in the template. The panel's own children
// are the hand, the caption bubble and its text.
class GuideHint final : public Component {
public:
    // A window path ("MergeView/_BuildingBtn") or "@Name" of GuideTargets. Empty: the caption
    // alone, in the middle of the screen.
    std::string _Target;
    // Set for a drag: the hand slides from here to _Target, again and again.
    std::string _DragFrom;
    // Touches outside the lit hole are held back; the hole passes them on to the control.
    bool _BlockOutside = true;
    float _HolePadding = 24.0f;
    float _DimAlpha = 0.62f;
    // With nothing to point at (the balloon window left for the board), show nothing at all
    // rather than the caption alone.
    bool _HideWithoutTarget = false;
    // Where the bubble goes: "Auto" (beside the hole, room left for the hand) or "Away" (at
    // _BubbleLowY or _BubbleHighY, whichever is farther from the hole).
    std::string _BubbleDock = "Auto";
    float _BubbleLowY = 440.0f;
    float _BubbleHighY = 1380.0f;
    // "Auto": the room between the hole and the bubble, where the hand goes.
    float _BubbleGap = 200.0f;
    Node* _Hand = nullptr;
    Node* _Bubble = nullptr;
    Text* _Caption = nullptr;

    void Load(TemplateReader& reader) override;
    std::string TypeName() const override { return "GuideHint"; }
};

class GuideView final : public GuiWindow {
public:
    // The sixteen panels, index = step; all hidden in the template.
    std::vector<Node*> _GuideSteps;
    // The dim around the lit hole: four strips (top, bottom, left, right).
    std::vector<Image*> _DimStrips;
    // The glowing frame of the hole: four thin bars (top, bottom, left, right).
    std::vector<Image*> _FrameBars;
    // The soft ring that pulses where the hand touches.
    Image* _Ripple = nullptr;
    // Clear, over the whole screen: holds every touch back while a tap step cannot be taken
    // yet, so an early tap on the lit control does not run it without the step.
    Image* _Blocker = nullptr;

    static constexpr int LAST_STEP = 15;
    static constexpr int DONE = 16;
    static constexpr float TAP_DELAY = 0.5f;
    // Taps outside the hole on an event step after which the hold lifts, so a player who
    // cannot do what the step asks (no coins left) can still reach the rest of the screen.
    static constexpr int BLOCKED_TAPS_BEFORE_RELEASE = 3;

    // True while taps must not advance the step.
    bool blockTapping = true;

    void OnWindowOpen() override;
    void OnWindowClose() override;

    void RenderGuideStep(int step);
    void ShiftGuideStep();
    void OnTap(Finger& finger);
    void BlockTapping(float seconds);
    void ReleaseTapping();

    // Tap steps (6 to 10, 13 to 15) advance on a tap; the others wait for a game action.
    static bool IsTapStep(int step);
    // Where ending a step leads; DONE after the last.
    static int NextStep(int step);
    // A stored step out of 0..16 (a damaged save) counts as done.
    static int ReadStoredStep();
    // The step a returning player stands at: 7 for one who has the first animal but a balloon
    // step stored (left while the first level was passed by a skip).
    static int StepOnReturn(int step);
    // A player who left in the middle of the tutorial after the first animal gets the guide
    // back at the next start, at the stored step (the last tip once the board would show it).
    static bool ResumesAfterRestart(int step);

    // For tests and screenshots: the step on screen (-1: none), whether the hand and hole are
    // placed on a target now, the hole in screen space, and the hand's fingertip.
    int ShownStep() const { return shownStep; }
    bool HasTarget() const { return targetRect.has_value(); }
    std::optional<Rect> HoleRect() const { return holeRect; }
    glm::vec2 HandTip() const;
    bool Covered() const { return covered; }

    void LateUpdate() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;
    std::string TypeName() const override { return "GuideView"; }

private:
    GuideHint* Hint(int step) const;
    void HidePanels();
    void HideOverlay();
    void Layout(float dt);
    // Screen rect of a hint target (UI rect, or a scene object seen through its layer camera).
    std::optional<Rect> TargetRect(const std::string& target) const;
    // Something other than the target (a pop-up, the clouds) takes touches at its centre.
    bool IsCoveredAt(glm::vec2 point, const std::string& target) const;
    void PlaceStrip(Image* image, Rect rect, bool blocks, float alpha);
    void PlaceBubble(GuideHint& hint, const std::optional<Rect>& hole);
    void PlaceHand(GuideHint& hint, const std::optional<Rect>& from, const Rect& to);

    Subscription tapSubscription;
    ScheduleHandle releaseHandle;
    int shownStep = -1;
    bool covered = false;
    bool holdLifted = false;
    int blockedTaps = 0;
    float animTime = 0.0f;
    std::optional<Rect> targetRect;
    std::optional<Rect> holeRect;
    glm::vec2 handTip{0.0f};
};

}  // namespace bz
