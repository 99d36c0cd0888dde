// The merge board screen: twelve pits with their animals and boxes, dragging, merging and
// recycling, the bar of three level buttons, and the ways to the balloon game and building.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/AnimalDataManager.h"
#include "rules/MessageBus.h"
#include "shell/GuiWindow.h"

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
    // Local x of the balloon button when slid in and when slid out.
    float _CraftingBtnShownX = 0.0f;
    float _CraftingBtnHiddenX = 300.0f;

    bool isAutoMerging = false;
    int32_t focusLv = 1;

    void OnDragStart();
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
    void InvalidOperation();
    // The two-step merge animation of the pets of pits source and target.
    void PlayMerge(int32_t source, int32_t target, std::function<void()> done);

    MergeBoxTimer boxTimer;
    bool subscribed = false;
    bool craftingShown = false;
    bool craftingKnown = false;
};

}  // namespace bz
