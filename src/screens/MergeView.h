// The merge board screen: twelve pits with their animals and boxes, dragging, merging and
// recycling, the bar of three level buttons, and the ways to the balloon game and building.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Signal.h"
#include "rules/AnimalDataManager.h"
#include "rules/MessageBus.h"
#include "screens/BoardFeel.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class BoxItem;
class Button;
class MergeAnimalBtn;
class Node;
class PetItem;
class PitItem;
class Timer;
class TimerComponent;

class MergeView final : public GuiWindow {
public:
    std::vector<Node*> _PitsTranform;
    MergeAnimalBtn* _PrevBtn = nullptr;
    MergeAnimalBtn* _CurrBtn = nullptr;
    MergeAnimalBtn* _NxtBtn = nullptr;
    Node* _RecycleBtn = nullptr;
    Button* _CraftingBtn = nullptr;
    Button* _StoreBtn = nullptr;
    Button* _BuildingBtn = nullptr;
    TimerComponent* _Timer = nullptr;
    // The board panel, and the handle that lowers and fades it to show the island behind.
    Node* _Board = nullptr;
    Button* _BoardToggle = nullptr;
    // Local x of the balloon button when slid in and when slid out.
    float _CraftingBtnShownX = 0.0f;
    float _CraftingBtnHiddenX = 300.0f;

    bool isAutoMerging = false;
    int32_t focusLv = 1;

    // Targets the dragged pet can merge with light up, the others dim.
    void OnDragStart(PetItem* dragged = nullptr);
    void OnDragEnd();
    void UpdatePits();
    void UpdatePitLock();
    void UpdateBottomBtns();
    void UpdateCraftingBtn();

    PitItem* Pit(int32_t index) const;
    PitItem* RecyclePit() const;
    PetItem* CreatePet(PitItem& pit, int32_t level, bool withDropAnimation);
    BoxItem* CreateBox(PitItem& pit, const MergePitData& data);
    // The drop of a dragged pet onto a pit (the pit's drop handler).
    void HandleDrop(PitItem& target, PetItem& pet);
    float BoxTimeDelta() const { return boxTimer.Elapsed(); }

    void OnPrevBtnClick();
    void OnCurrBtnClick();
    void OnNxtBtnClick();
    void OnCraftingBtnClick();
    void OnBuildingBtnClick();
    // One tap lowers and fades the board so the island shows and takes taps; another brings
    // it back.
    void OnBoardToggleClick();
    bool BoardLowered() const { return boardLowered; }
    static constexpr float kLoweredAlpha = 0.18f;
    static constexpr float kLoweredDrop = 150.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

private:
    BusSubscription mergeSub;
    BusSubscription dropSub;
    BusSubscription playerLvSub;
    BusSubscription gridUnlockSub;
    void OnAnimalMerge(int32_t index);
    void OnAnimalDrop(int32_t index);
    void OnPlayerLvChange();
    void OnGridUnlockClick();
    void OnBoxTick(Timer& timer);
    // Wobbles the lowest pair that could merge, as a hint to an idle player.
    void WobbleIdlePair();
    // While the auto-merge boost runs: one pair every automerger_int seconds, merged as a drop
    // would (animation, experience, a new level held back for its balloon level).
    void AutoMergeTick(float deltaSeconds);
    void InvalidOperation();
    // While an advert banner takes the top strip, the menu above the board comes down by its
    // height: the board gives that room, shrinking about a slightly lower bottom edge.
    void FitBoardBelowBanner(float inset);
    // The two-step merge animation of the pets of pits source and target.
    void PlayMerge(int32_t source, int32_t target, std::function<void()> done);

    MergeBoxTimer boxTimer;
    BoardFeel::MergeStreak mergeStreak;
    float autoMergeElapsed = 0.0f;
    // Seconds since the player last touched the board: a mergeable pair wobbles after a few.
    float idleSeconds = 0.0f;
    bool dragging = false;
    Subscription insetChanged;
    glm::vec3 boardRestPosition{0.0f};
    glm::vec3 boardRestScale{1.0f};
    glm::vec3 toggleRestPosition{0.0f};
    float craftingBtnRestY = 0.0f;
    bool subscribed = false;
    bool boardLowered = false;
    float boardRestY = 0.0f;
    void SetBoardLowered(bool lowered, float seconds);
    bool craftingShown = false;
    bool craftingKnown = false;
};

}  // namespace bz
