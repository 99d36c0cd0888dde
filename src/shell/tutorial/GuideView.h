// The tutorial window: sixteen hint panels shown one at a time above every other window, each
// a pointing hand that follows the control or balloon marker it means and a short caption; the
// step reached is stored as the player goes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/Scheduler.h"
#include "engine/Signal.h"
#include "rules/MessageBus.h"
#include "shell/tutorial/GuideHint.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Image;
class Node;
class Text;
struct Finger;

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
    // Its dim and hole are laid out in screen coordinates, over everything.
    bool CoversTopStrip() const override { return true; }

private:
    GuideHint* Hint(int step) const;
    void HidePanels();
    void HideOverlay();
    void Layout(float dt);
    // The node of a window path while its window is open and it is shown; null otherwise.
    Node* ResolveTarget(const std::string& path) const;
    // Screen rect of a hint target (UI rect, or a scene object seen through its layer camera).
    std::optional<Rect> TargetRect(const std::string& target) const;
    // Something other than the target (a pop-up, the clouds) takes touches at its centre.
    bool IsCoveredAt(glm::vec2 point, const std::string& target) const;
    void PlaceStrip(Image* image, Rect rect, bool blocks, float alpha);
    void PlaceBubble(GuideHint& hint, const std::optional<Rect>& hole);
    void PlaceHand(GuideHint& hint, const std::optional<Rect>& from, const Rect& to);

    mutable std::map<std::string, Ref<Node>, std::less<>> resolvedTargets;
    Subscription tapSubscription;
    BusSubscription stepSubscription;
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
