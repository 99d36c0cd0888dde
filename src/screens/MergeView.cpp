/*
 * Draws the merge board from the pit records in AnimalDataManager and sends the player's moves
 * back to it. A drop or an auto-merge calls DropAnimal, which decides the outcome; a merge then
 * runs PlayMerge, whose done callback hands control back to the rules, and bus messages bring the
 * new animal or box to the screen. The view keeps no record of its own beyond copies in the pits,
 * so handlers read PitData afresh. One timer drives boxes, auto-merging and the idle hint, and the
 * dragging and isAutoMerging flags keep these from crossing a move under way.
 */
#include "screens/MergeView.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "ads/AdsServices.h"
#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/fx/ParticleSystem.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/MergeItems.h"
#include "screens/BoardFeel.h"
#include "screens/ScreenUtils.h"
#include "screens/SettingView.h"
#include "shell/windows/ResourcePool.h"
#include "shell/windows/UIManager.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;

const AnimalCSVAutoModel* AnimalRow(int32_t level) {
    return AnimalDataManager::Instance().FindAnimal(level);
}

PetItem* PetIn(PitItem* pit) {
    Node* item = pit ? pit->ItemNode() : nullptr;
    return item ? item->GetComponent<PetItem>() : nullptr;
}

}  // namespace

void MergeView::Load(TemplateReader& reader) {
    reader.Bind("_PitsTranform", _PitsTranform);
    reader.Bind("_PrevBtn", _PrevBtn);
    reader.Bind("_CurrBtn", _CurrBtn);
    reader.Bind("_NxtBtn", _NxtBtn);
    reader.Bind("_RecycleBtn", _RecycleBtn);
    reader.Bind("_CraftingBtn", _CraftingBtn);
    reader.Bind("_StoreBtn", _StoreBtn);
    reader.Bind("_BuildingBtn", _BuildingBtn);
    reader.Bind("_Timer", _Timer);
    reader.Bind("_Board", _Board);
    reader.Bind("_BoardToggle", _BoardToggle);
    reader.Read("_CraftingBtnShownX", _CraftingBtnShownX);
    reader.Read("_CraftingBtnHiddenX", _CraftingBtnHiddenX);
}

void MergeView::Awake() {
    for (Node* node : _PitsTranform) {
        if (PitItem* pit = node ? node->GetComponent<PitItem>() : nullptr) {
            // Without this link PitItem::OnItemDrop returns early and drops on the pit do nothing.
            pit->mergeView = this;
        }
    }
    if (PitItem* bin = RecyclePit()) {
        bin->mergeView = this;
    }
    // The rest values are taken before the first fit changes the board. Later fits start from
    // them, so scaling does not build up.
    if (_Board) {
        boardRestPosition = _Board->LocalPosition();
        boardRestScale = _Board->LocalScale();
    }
    if (_CraftingBtn) {
        craftingBtnRestY = _CraftingBtn->GetNode().LocalPosition().y;
    }
    if (_BoardToggle) {
        toggleRestPosition = _BoardToggle->GetNode().LocalPosition();
    }
    UIManager& ui = UIManager::Instance();
    insetChanged = ui.onTopInsetChanged.Connect([this](float inset) { FitBoardBelowBanner(inset); });
    // The signal reports later changes, so the inset that holds now is applied by hand.
    FitBoardBelowBanner(ui.TopInset());
}

// Shrinks the board between a lowered top edge and a slightly lowered bottom edge. With a height
// of 1000 centred on 0 and an inset of 100, the top drops 110 and the bottom 30, so the scale is
// 920 / 1000 = 0.92, the bottom lies at -530 and the centre at -530 + 460 = -70. The top is then
// at 390, which is 110 below its old 500. An inset of 0 gives the rest layout back.
void MergeView::FitBoardBelowBanner(float inset) {
    if (!_Board) {
        return;
    }
    // How far the board's top edge comes down under the menu (which comes down by the strip,
    // and the balloon button waits between the two), and how far its bottom edge may come
    // down towards the purchase buttons.
    constexpr float kTopDropBeyondStrip = 10.0f;
    constexpr float kDropBottom = 30.0f;
    const glm::vec2 size = _Board->RectSize() * glm::vec2(boardRestScale);
    const float topDrop = inset > 0.0f ? inset + kTopDropBeyondStrip : 0.0f;
    const float bottomDrop = inset > 0.0f ? kDropBottom : 0.0f;
    // The scale stops at half size, so a very tall inset is no longer cleared in full.
    const float s = std::max(0.5f, (size.y - topDrop + bottomDrop) / size.y);
    const float bottom = boardRestPosition.y - size.y * 0.5f - bottomDrop;
    _Board->SetLocalScale(boardRestScale * glm::vec3(s, s, 1.0f));
    // The handle lowers the board from wherever it rests.
    boardRestY = bottom + size.y * s * 0.5f;
    const glm::vec3 at = _Board->LocalPosition();
    // A new inset keeps the board lowered if it was, measured from the new rest height.
    _Board->SetLocalPosition({at.x, boardRestY - (boardLowered ? kLoweredDrop : 0.0f), at.z});
    if (_CraftingBtn) {
        Node& node = _CraftingBtn->GetNode();
        const glm::vec3 p = node.LocalPosition();  // x slides in and out
        node.SetLocalPosition({p.x, craftingBtnRestY - topDrop, p.z});
    }
    if (_BoardToggle) {
        // Stays at the board's right edge, at its height above the purchase buttons.
        const float inward = size.x * (1.0f - s) * 0.5f;
        // The board shrinks about its centre, so its right edge moves in by half the lost width:
        // 800 wide at 0.92 loses 64, and the handle moves 32.
        _BoardToggle->GetNode().SetLocalPosition(toggleRestPosition - glm::vec3(inward, 0.0f, 0.0f));
    }
}

// Gives null for an index outside the board or a node without a PitItem, so callers can pass
// record indices and test the result.
PitItem* MergeView::Pit(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(_PitsTranform.size())) {
        return nullptr;
    }
    Node* node = _PitsTranform[static_cast<size_t>(index)];
    return node ? node->GetComponent<PitItem>() : nullptr;
}

PitItem* MergeView::RecyclePit() const {
    // The bin is hidden outside a drag, so the search has to include inactive nodes.
    return _RecycleBtn ? _RecycleBtn->GetComponentInChildren<PitItem>(true) : nullptr;
}

void MergeView::OnEnable() {
    MessageBus& bus = MessageBus::Instance();
    mergeSub = bus.Subscribe<Messages::AnimalMerge>(
        [this](const Messages::AnimalMerge& m) { OnAnimalMerge(m.Index); });
    dropSub = bus.Subscribe<Messages::AnimalDrop>(
        [this](const Messages::AnimalDrop& m) { OnAnimalDrop(m.Index); });
    playerLvSub = bus.Subscribe<Messages::PlayerLvChange>([this] { OnPlayerLvChange(); });
    gridUnlockSub =
        bus.Subscribe<Messages::MergeGridUnlockBtnClick>([this] { OnGridUnlockClick(); });
    subscribed = true;
    // A merge held back for its balloon level never announced itself: start afresh.
    isAutoMerging = false;
    dragging = false;
    if (boardLowered) {
        // A board left lowered comes back up at once, without a slide.
        SetBoardLowered(false, 0.0f);
    }
    if (_Timer) {
        _Timer->SwitchOn([this](Timer& timer) { OnBoxTick(timer); }, nullptr);
    }
}

void MergeView::OnDisable() {
    mergeSub.Reset();
    dropSub.Reset();
    playerLvSub.Reset();
    gridUnlockSub.Reset();
    subscribed = false;
    if (_Timer) {
        _Timer->SwitchOff();
    }
}

void MergeView::OnWindowOpen() {
    // Stored levels can change while the window is closed, so the buttons that depend on them are
    // read again.
    UpdateCraftingBtn();
    UpdateBottomBtns();
}

void MergeView::Start() {
    // Focus starts three levels below the highest unlocked one and no lower than 1: 8 unlocked
    // gives 5, 2 unlocked gives 1.
    focusLv = std::max(1, CommonDataCollection::GameUnlockLv() - 3);
    UIManager& ui = UIManager::Instance();
    if (_PrevBtn) {
        ui.BindBtnEvent(_PrevBtn->GetNode().GetComponent<Button>(), [this] { OnPrevBtnClick(); });
    }
    if (_CurrBtn) {
        ui.BindBtnEvent(_CurrBtn->GetNode().GetComponent<Button>(), [this] { OnCurrBtnClick(); });
    }
    if (_NxtBtn) {
        ui.BindBtnEvent(_NxtBtn->GetNode().GetComponent<Button>(), [this] { OnNxtBtnClick(); });
    }
    ui.BindBtnEvent(_CraftingBtn, [this] { OnCraftingBtnClick(); });
    ui.BindBtnEvent(_BuildingBtn, [this] { OnBuildingBtnClick(); });
    ui.BindBtnEvent(_BoardToggle, [this] { OnBoardToggleClick(); });
    if (_Board) {
        boardRestY = _Board->LocalPosition().y;
    }
    // The shop has nothing to sell yet.
    ui.BindBtnEvent(_StoreBtn, [] {});
    UpdatePits();
    UpdateBottomBtns();
    UpdateCraftingBtn();
}

// Rebuilds the whole board from the records: what stands in a pit is replaced, even if it has not
// changed. A pit that holds neither a box nor a level above 0 stays empty.
void MergeView::UpdatePits() {
    const std::vector<MergePitData> pits = AnimalDataManager::Instance().PitData();
    for (size_t i = 0; i < pits.size(); ++i) {
        PitItem* pit = Pit(static_cast<int32_t>(i));
        if (!pit) {
            continue;
        }
        pit->SetPitData(pits[i]);
        if (Node* old = pit->ItemNode()) {
            old->Destroy();
            // A destroyed node may linger for a while. Moving it out of the pit leaves the second
            // child's place free for the new item, which is where ItemNode looks.
            old->SetParent(&GetNode(), false);
        }
        if (pits[i].dataType == BOX_COIN || pits[i].dataType == BOX_ANIMAL) {
            CreateBox(*pit, pits[i]);
        } else if (pits[i].level > 0) {
            CreatePet(*pit, pits[i].level, false);
        }
    }
}

// Redraws frames, labels and click handlers but leaves the animals and boxes standing, unlike
// UpdatePits.
void MergeView::UpdatePitLock() {
    const std::vector<MergePitData> pits = AnimalDataManager::Instance().PitData();
    for (size_t i = 0; i < pits.size(); ++i) {
        if (PitItem* pit = Pit(static_cast<int32_t>(i))) {
            // Compared before SetPitData overwrites the old state. A pit being filled for the
            // first time does not count as just opened.
            const bool opens = pit->HasData && !pit->CurrPitData.unlock && pits[i].unlock;
            pit->SetPitData(pits[i]);
            if (opens) {
                // A pit that just opened pops and flashes.
                Node& node = pit->GetNode();
                BoardFeel::Punch(node, 1.2f, 0.35f);
                BoardFeel::Flash(GetNode(), node.Position(), node.RectSize() * 1.3f);
            }
        }
    }
}

PetItem* MergeView::CreatePet(PitItem& pit, int32_t level, bool withDropAnimation) {
    const Prefab* prefab = ResourcePool::Instance().GetWindowItemItem("PetItem");
    if (!prefab) {
        return nullptr;
    }
    InstantiateResult made = Instantiate(prefab->path, pit.GetNode());
    PetItem* pet = made.node ? made.node->GetComponent<PetItem>() : nullptr;
    if (!pet) {
        spdlog::error("MergeView: PetItem template has no PetItem");
        return nullptr;
    }
    // Places the pet as the pit's last child and makes the pit its home; the drop offset below
    // must follow, since this resets the position to the centre.
    pet->SetParent(pit.GetNode());
    if (const AnimalCSVAutoModel* row = AnimalRow(level)) {
        pet->SetSprite(ScreenUtils::TableSprite(row->sprite));
    }
    pet->mergeView = this;
    if (withDropAnimation) {
        Node& node = pet->GetNode();
        node.SetLocalPosition({0.0f, 30.0f, 0.0f});
        Ref<MergeView> self(this);
        // Falls 30 units in 0.3 seconds. With auto-merge running, the landing also frees the next
        // automatic merge; the view is tested first because the tween ends later.
        DoLocalMoveY(node, 0.0f, 0.3f).SetEase(Ease::OutFlash).OnComplete([self] {
            if (self.Valid() && PlayerDataManager::Instance().IsPropActive(AUTO_MERGE)) {
                self->isAutoMerging = false;
            }
        });
    }
    return pet;
}

BoxItem* MergeView::CreateBox(PitItem& pit, const MergePitData& data) {
    const Prefab* prefab = ResourcePool::Instance().GetWindowItemItem("BoxItem");
    if (!prefab) {
        return nullptr;
    }
    InstantiateResult made = Instantiate(prefab->path, pit.GetNode());
    BoxItem* box = made.node ? made.node->GetComponent<BoxItem>() : nullptr;
    if (!box) {
        spdlog::error("MergeView: BoxItem template has no BoxItem");
        return nullptr;
    }
    // A box gets its home in the same way as a pet, so pit lookups treat both alike.
    box->SetParent(pit.GetNode());
    box->SetSprite(ScreenUtils::AtlasSprite(
        "MenuViewAtlas", data.dataType == BOX_ANIMAL ? "sprite_box_purple" : "sprite_box_gold"));
    box->SetIsVideo(data.isVideo);
    box->mergeView = this;
    if (Node* ad = box->GetNode().Find("AdBadge")) {
        SetActive(ad, data.isVideo);
    }
    return box;
}

// The dragged pet is still in its pit at this point, so the loop turns off its hits along with the
// others'.
void MergeView::OnDragStart(PetItem* dragged) {
    dragging = true;
    idleSeconds = 0.0f;
    AnimalDataManager& animals = AnimalDataManager::Instance();
    PitItem* from = dragged ? dragged->OldPit() : nullptr;
    for (size_t i = 0; i < _PitsTranform.size(); ++i) {
        Node* node = _PitsTranform[i];
        // A pit has one child of its own, so a second means something stands in it.
        if (node && node->ChildCount() > 1) {
            if (PetItem* pet = node->Child(1)->GetComponent<PetItem>()) {
                pet->SetBlocksHits(false);
                PitItem* pit = node->GetComponent<PitItem>();
                if (from && pit && pit != from && pit->HasData) {
                    // This asks the rules what a drop would do without doing it. The pet's own pit
                    // is passed over, so the dragged pet keeps its look.
                    const bool merges =
                        animals.GetDropOutcome(from->CurrPitData.index, pit->CurrPitData.index,
                                               false) == DropOutcome::Merge;
                    BoardFeel::SetHighlight(*pet, merges ? BoardFeel::Highlight::Target
                                                         : BoardFeel::Highlight::Dimmed);
                }
            }
        }
    }
    // The bin takes the place of the purchase button for as long as the drag lasts.
    SetActive(_RecycleBtn, true);
    SetActive(_CurrBtn, false);
}

// Undoes OnDragStart for the pets standing in pits. A pair lifted out for its merge is not reached
// and keeps ignoring hits until it is destroyed.
void MergeView::OnDragEnd() {
    dragging = false;
    idleSeconds = 0.0f;
    for (size_t i = 0; i < _PitsTranform.size(); ++i) {
        Node* node = _PitsTranform[i];
        if (node && node->ChildCount() > 1) {
            if (PetItem* pet = node->Child(1)->GetComponent<PetItem>()) {
                pet->SetBlocksHits(true);
                BoardFeel::SetHighlight(*pet, BoardFeel::Highlight::Normal);
            }
        }
    }
    SetActive(_RecycleBtn, false);
    SetActive(_CurrBtn, true);
}

void MergeView::HandleDrop(PitItem& target, PetItem& pet) {
    // The pet itself is in the drag layer, but its home still names the pit whose record is to
    // move.
    PitItem* source = pet.OldPit();
    if (!source) {
        return;
    }
    AnimalDataManager& animals = AnimalDataManager::Instance();
    const int32_t s = source->CurrPitData.index;
    if (target.IsLJT()) {
        // The bin has no place among the board's records, so the source index fills both slots and
        // the flag asks for a sale. The pet is just marked here; OnEndDrag destroys it.
        if (animals.DropAnimal(s, s, true) == DropOutcome::Recycle) {
            pet.SoldOut = true;
        }
        return;
    }
    if (!target.HasData) {
        return;
    }
    const int32_t t = target.CurrPitData.index;
    // The rules decide once and act; the board follows what they did.
    PetItem* other = PetIn(&target);
    // The rules may hold a merge back and start its animation much later, when this view could be
    // gone.
    Ref<MergeView> self(this);
    auto animation = [self, s, t](std::function<void()> done) {
        if (self.Valid()) {
            self->PlayMerge(s, t, std::move(done));
        } else {
            // Even with no view to animate, done has to run, because the rules wait for it to
            // finish the merge.
            done();
        }
    };
    switch (animals.DropAnimal(s, t, false, std::move(animation))) {
        case DropOutcome::Nothing:
        case DropOutcome::Recycle:
        // PlayMerge looks after the pets of a merge. In the other two cases nothing is accepted,
        // and OnEndDrag puts the pet back.
        case DropOutcome::Merge:
            return;
        case DropOutcome::Switch:
            UIManager::Instance().Vibrate(Vibration::WEAK);
            // The two pets trade pits, and SetParent gives each its new home.
            if (other) {
                other->SetParent(source->GetNode());
            }
            pet.SetParent(target.GetNode());
            // Tells OnEndDrag that the pet has been placed.
            pet.ChangePos = true;
            return;
        case DropOutcome::Move:
            UIManager::Instance().Vibrate(Vibration::WEAK);
            pet.SetParent(target.GetNode());
            pet.ChangePos = true;
            return;
    }
}

// Pulls the two animals apart, slams them together and removes them, then calls done. Each path
// through here calls done; if one did not, the rules would never hear that the animation is over.
void MergeView::PlayMerge(int32_t source, int32_t target, std::function<void()> done) {
    PitItem* s = Pit(source);
    PitItem* t = Pit(target);
    PetItem* q = PetIn(t);
    // The dragged pet is in the drag layer during a drop; a held-back merge finds it at home.
    PetItem* p = PetIn(s);
    if (!p && s) {
        for (PetItem* candidate : GetWorld().FindComponents<PetItem>()) {
            // Looks for a pet whose home is the source pit but which hangs elsewhere, as a dragged
            // one does. One that is already merging belongs to an earlier animation and is passed
            // over.
            if (candidate->oldParent == &s->GetNode() && !candidate->CanMerge &&
                candidate->GetNode().Parent() != &s->GetNode()) {
                p = candidate;
                break;
            }
        }
    }
    const std::vector<MergePitData> pits = AnimalDataManager::Instance().PitData();
    if (s) {
        // The record is already empty or changed, so the source pit's label follows now and not
        // after the animation.
        s->SetPitData(pits[static_cast<size_t>(source)]);
    }
    if (!p || !q || !t) {
        // Nothing to animate: the records already merged, the board is drawn from them.
        if (p) {
            p->GetNode().Destroy();
        }
        if (q) {
            q->GetNode().Destroy();
        }
        done();
        return;
    }
    Node* layer = p->container;
    // A pet that was not dragged has no container yet, as in an automatic merge, so the same layer
    // is found from the target pit.
    if (!layer && t->GetNode().Parent()) {
        layer = t->GetNode().Parent()->Parent();
    }
    // Read before the pets change parent; both start from the spot where the target pet stood.
    const glm::vec3 at = q->GetNode().Position();
    // Makes OnEndDrag leave the pet alone and keeps it from being picked up again.
    p->CanMerge = true;
    // Out of the pits, the pair no longer fills the target's item slot, which the merged animal
    // will need.
    if (layer) {
        p->ChangeParent(*layer, at);
        q->ChangeParent(*layer, at);
    }
    p->SetBlocksHits(false);
    q->SetBlocksHits(false);
    SoundService().PlayEffect(mergeStreak.Next(GetWorld().GetTime().time));

    Node& pn = p->GetNode();
    Node& qn = q->GetNode();
    // The steps below run later, when these nodes may have been destroyed by something else, so
    // they hold references that can be tested.
    Ref<Node> pRef(pn);
    Ref<Node> qRef(qn);
    ParticleSystem* particle = t->_MergeParticle;
    Ref<ParticleSystem> particleRef(particle);
    Ref<Node> targetNode(t->GetNode());
    // A world position, used with DoMoveX, while the pull apart uses local positions.
    const float targetX = t->GetNode().Position().x;
    Sequence seq = NewSequence(GetNode());
    // The pull takes 0.15 seconds and the slam 0.1, so done runs after 0.25; the effect is hidden
    // 0.5 later. The start positions are read here, so the pair must already be in its layer.
    seq.Append(DoLocalMoveX(pn, pn.LocalPosition().x - 80.0f, 0.15f))
        .Join(DoLocalMoveX(qn, qn.LocalPosition().x + 80.0f, 0.15f))
        .AppendCallback([particleRef, targetNode] {
            ParticleSystem* fx = particleRef.Get();
            if (!fx || !targetNode.Valid()) {
                return;
            }
            Node& node = fx->GetNode();
            node.SetPosition(targetNode->Position() + glm::vec3(0.0f, 20.0f, 0.0f));
            SetActive(&node, true);
            // The effect may be built from several systems, hidden ones included, and they all
            // have to start over together.
            std::vector<ParticleSystem*> all;
            node.GetComponentsInChildren(all, true);
            for (ParticleSystem* each : all) {
                each->Restart();
            }
        })
        .Append(DoMoveX(pn, targetX, 0.1f))
        .Join(DoMoveX(qn, targetX, 0.1f))
        .AppendCallback([pRef, qRef, done] {
            // The old pair goes before done, so it is not on screen together with the animal that
            // replaces it.
            if (pRef.Valid()) {
                pRef->Destroy();
            }
            if (qRef.Valid()) {
                qRef->Destroy();
            }
            done();
        })
        .AppendInterval(0.5f)
        .AppendCallback([particleRef] {
            if (ParticleSystem* fx = particleRef.Get()) {
                SetActive(&fx->GetNode(), false);
            }
        });
}

// Puts the merged animal on the board once the rules announce it, built from the stored record
// rather than from the pair that was animated.
void MergeView::OnAnimalMerge(int32_t index) {
    const std::vector<MergePitData> pits = AnimalDataManager::Instance().PitData();
    PitItem* pit = Pit(index);
    if (!pit || index < 0 || index >= static_cast<int32_t>(pits.size())) {
        return;
    }
    const MergePitData& data = pits[static_cast<size_t>(index)];
    // Whatever still stands in the pit has to clear the item slot before CreatePet fills it.
    if (Node* old = pit->ItemNode()) {
        old->Destroy();
        old->SetParent(&GetNode(), false);
    }
    pit->SetPitData(data);
    idleSeconds = 0.0f;
    if (PetItem* pet = CreatePet(*pit, data.level, false)) {
        BoardFeel::Punch(pet->GetNode());
    }
    // Levels without a table row show no experience number.
    if (AnimalRow(data.level)) {
        BoardFeel::PopText(GetNode(), pit->GetNode().Position() + glm::vec3(0.0f, 70.0f, 0.0f),
                           fmt::format("+{} exp", AnimalDataManager::Instance().GetMergeExp(
                                                      data.level)),
                           Color{0.55f, 0.95f, 1.0f, 1.0f});
    }
    UIManager::Instance().Vibrate(Vibration::WEAK);
    if (PlayerDataManager::Instance().IsPropActive(AUTO_MERGE) && isAutoMerging) {
        // The automatic merge is over, so the next one may start when its interval has passed.
        isAutoMerging = false;
    }
    UpdateCraftingBtn();
    // The merge's experience was saved with its board; the rules announce it right after this.
}

void MergeView::OnAnimalDrop(int32_t index) {
    const std::vector<MergePitData> pits = AnimalDataManager::Instance().PitData();
    PitItem* pit = Pit(index);
    // The index comes from a message, so it is checked against both the board and the records
    // before use.
    if (!pit || index < 0 || index >= static_cast<int32_t>(pits.size())) {
        return;
    }
    const MergePitData& data = pits[static_cast<size_t>(index)];
    if (data.dataType == BOX_COIN || data.dataType == BOX_ANIMAL) {
        CreateBox(*pit, data);
    } else {
        CreatePet(*pit, data.level, true);
        // A bought animal lands with a light tap and a soft thump.
        UIManager::Instance().Vibrate(Vibration::WEAK);
        SoundService().PlayEffect(Effects::ANIMAL_DROP);
    }
    pit->SetPitData(data);
    // A purchase can change the price or status of the next one, so the buttons are drawn again.
    UpdateBottomBtns();
    UpdateCraftingBtn();

    const int32_t step = CommonDataCollection::GuideStep();
    // Reads the list fetched above, which includes the item that has just arrived.
    auto holdsAnimal = [&pits](size_t i) {
        return pits[i].dataType == ANIMAL && pits[i].level > 0;
    };
    // Step 11 moves on when pit 0 holds an animal, step 12 when pits 0 and 1 both do. A box in one
    // of them, or an animal in pit 2 instead, does not count.
    if ((step == 11 && holdsAnimal(0)) || (step == 12 && holdsAnimal(0) && holdsAnimal(1))) {
        MessageBus::Instance().Publish<Messages::ShiftGuideStep>();
    } else if (step == 15 && CommonDataCollection::PlayerLv() >= 2) {
        UIManager::Instance().OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
    }
}

void MergeView::OnPlayerLvChange() {
    UIManager::Instance().Vibrate(Vibration::MEDIUM);
    UIManager::Instance().OpenWindow(WindowID::PlayerLvUpView, UILayer::OVERLAY_UPPER);
    // The frames are redrawn if this level opened a pit; otherwise the board is left as it is.
    if (AnimalDataManager::Instance().UnlockPitForLevel()) {
        UpdatePitLock();
    }
}

void MergeView::OnGridUnlockClick() {
    Ref<MergeView> self(this);
    AnimalDataManager::Instance().RequestPitUnlockVideo([self] {
        // The video ends long after the click, and the board may have been closed and destroyed by
        // then.
        if (self.Valid()) {
            self->UpdatePitLock();
        }
    });
}

void MergeView::OnBoxTick(Timer& timer) {
    boxTimer.Tick(timer.DeltaTime());
    AutoMergeTick(timer.DeltaTime());
    idleSeconds += timer.DeltaTime();
    // After four seconds without a move a mergeable pair is pointed out. Drags and merges set the
    // count back to zero.
    if (idleSeconds >= 4.0f && !dragging) {
        idleSeconds = 0.0f;
        WobbleIdlePair();
    }
}

void MergeView::WobbleIdlePair() {
    AnimalDataManager& animals = AnimalDataManager::Instance();
    for (const auto& [level, pits] : animals.GetMergeData()) {
        // Two animals of one level are not enough, as the rules may still refuse the merge, so
        // they are asked as well.
        if (pits.size() < 2 ||
            animals.GetDropOutcome(pits[0].index, pits[1].index, false) != DropOutcome::Merge) {
            continue;
        }
        for (int32_t index : {pits[0].index, pits[1].index}) {
            if (PetItem* pet = PetIn(Pit(index)); pet && !pet->CanMerge) {
                BoardFeel::Wobble(pet->GetNode());
            }
        }
        // One pair is hint enough; the search ends with the first level that has one.
        return;
    }
}

void MergeView::AutoMergeTick(float deltaSeconds) {
    if (!PlayerDataManager::Instance().IsPropActive(AUTO_MERGE)) {
        // Without the boost no time is saved up, so a new one waits a full interval before its
        // first merge.
        autoMergeElapsed = 0.0f;
        return;
    }
    autoMergeElapsed += deltaSeconds;
    // At least one second, even if the table holds 0 or less.
    const float interval = std::max<float>(
        1.0f,
        static_cast<float>(AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().automerger_int));
    // Time goes on counting while a merge or drag blocks this, so a merge that is overdue starts
    // at the first free tick.
    if (autoMergeElapsed < interval || isAutoMerging || dragging) {
        return;
    }
    AnimalDataManager& animals = AnimalDataManager::Instance();
    const int32_t unlocked = CommonDataCollection::GameUnlockLv();
    // Pairs whose result is already unlocked come first, lowest level first; a pair into a new
    // level only when no other is left and no merge already waits for its balloon level.
    std::pair<int32_t, int32_t> chosen{-1, -1};
    for (const auto& [level, pits] : animals.GetMergeData()) {
        if (pits.size() < 2 || animals.GetDropOutcome(pits[0].index, pits[1].index, false) !=
                                   DropOutcome::Merge) {
            continue;
        }
        // With level 5 unlocked, a pair of 4s makes a 5 and is taken at once. A pair of 5s would
        // make a new 6, so it is just noted while the search goes on.
        if (level + 1 <= unlocked) {
            chosen = {pits[0].index, pits[1].index};
            break;
        }
        if (chosen.first < 0 && !animals.MergeAction()) {
            chosen = {pits[0].index, pits[1].index};
        }
    }
    if (chosen.first < 0) {
        return;
    }
    autoMergeElapsed = 0.0f;
    // Set before the call, so that a merge which finishes inside DropAnimal can still clear it.
    isAutoMerging = true;
    const auto [s, t] = chosen;
    // Comparing before and after tells whether this very merge was held back or another one was
    // waiting already.
    const bool waitingBefore = static_cast<bool>(animals.MergeAction());
    Ref<MergeView> self(this);
    animals.DropAnimal(s, t, false, [self, s, t](std::function<void()> done) {
        if (self.Valid()) {
            self->PlayMerge(s, t, std::move(done));
        } else {
            done();
        }
    });
    // If the flag stayed set here, no automatic merge could start while the player has yet to pass
    // the balloon level.
    if (!waitingBefore && animals.MergeAction()) {
        // Held back for its balloon level: no merge message comes until it is passed.
        isAutoMerging = false;
    }
}

void MergeView::UpdateBottomBtns() {
    const int32_t u = CommonDataCollection::GameUnlockLv();
    if (_PrevBtn) {
        // With level 1 in focus this asks for level 0, which the button draws as blank when
        // locked.
        _PrevBtn->SetStatus(MergeAnimalBtnType::Prev, focusLv - 1, u);
    }
    if (_NxtBtn) {
        _NxtBtn->SetStatus(MergeAnimalBtnType::Nxt, focusLv + 1, u);
    }
    if (_CurrBtn) {
        _CurrBtn->SetStatus(MergeAnimalBtnType::Curr, focusLv, u);
    }
}

void MergeView::InvalidOperation() {
    ShowInterstitialAtCheckPoint("Inter_MainInvalidOps", 5, "Main", "InvalidOps");
}

void MergeView::OnPrevBtnClick() {
    const int32_t u = CommonDataCollection::GameUnlockLv();
    // Paging opens at 5 unlocked levels, and focus can't go below 1.
    if (u >= 5 && focusLv - 1 > 0) {
        focusLv -= 1;
        UpdateBottomBtns();
    } else {
        InvalidOperation();
    }
}

void MergeView::OnNxtBtnClick() {
    const int32_t u = CommonDataCollection::GameUnlockLv();
    // Focus may rise to two below the highest unlocked level: with 8 unlocked, 5 moves on to 6 and
    // a further click is refused.
    if (u > 4 && u - 2 >= focusLv + 1) {
        focusLv += 1;
        UpdateBottomBtns();
    } else {
        InvalidOperation();
    }
}

void MergeView::OnCurrBtnClick() {
    const int32_t level = focusLv;
    const int32_t gems = AnimalDataManager::Instance().GemPriceOfPurchase(level);
    // No question when the gems are not there: the refusal comes at once.
    if (gems > 0 && CommonDataCollection::Gems() >= gems) {
        // The level is captured by value, so paging to another one before the answer doesn't
        // change what is bought.
        ConfirmGemSpending(gems, [level] { AnimalDataManager::Instance().BuyAnimal(level); });
        return;
    }
    // Coins, videos and a lack of gems all end up here, and BuyAnimal sorts them out.
    AnimalDataManager::Instance().BuyAnimal(level);
}

void MergeView::UpdateCraftingBtn() {
    if (!_CraftingBtn) {
        return;
    }
    Node& node = _CraftingBtn->GetNode();
    // A level has been reached but not yet unlocked, which is what the crafting button is for.
    const bool pending = CommonDataCollection::GameUnlockLv() < CommonDataCollection::GameLv();
    if (pending) {
        if (!node.ActiveSelf()) {
            GetWorld().Tweens().KillAll(node);
            // The node has to be active before it slides in; being active is also the sign that
            // the button is already out.
            node.SetActive(true);
            DoLocalMoveX(node, _CraftingBtnShownX, 1.0f);
        }
    } else if (node.ActiveSelf()) {
        GetWorld().Tweens().KillAll(node);
        Ref<Node> ref(node);
        // It is switched off after the slide, so that the way out can be seen.
        DoLocalMoveX(node, _CraftingBtnHiddenX, 1.0f).OnComplete([ref] {
            if (ref.Valid()) {
                ref->SetActive(false);
            }
        });
    }
}

void MergeView::OnBoardToggleClick() {
    SetBoardLowered(!boardLowered, 0.3f);
}

void MergeView::SetBoardLowered(bool lowered, float seconds) {
    boardLowered = lowered;
    if (!_Board) {
        return;
    }
    CanvasGroup& group = _Board->GetOrAddComponent<CanvasGroup>();
    // Faded, the board lets taps through to the island.
    group.blocksRaycasts = !lowered;
    group.interactable = !lowered;
    // An earlier slide still under way would go on writing the position and fight the new one.
    GetWorld().Tweens().KillAll(*_Board);
    // Counted from the rest height and not from where the board is now, so toggling in mid-slide
    // doesn't let it drift.
    const float y = boardRestY - (lowered ? kLoweredDrop : 0.0f);
    // OnEnable passes 0 to restore the board in one step, with no tween.
    if (seconds <= 0.0f) {
        group.alpha = lowered ? kLoweredAlpha : 1.0f;
        const glm::vec3 at = _Board->LocalPosition();
        _Board->SetLocalPosition({at.x, y, at.z});
    } else {
        DoFade(group, lowered ? kLoweredAlpha : 1.0f, seconds).SetEase(Ease::OutQuad);
        DoLocalMoveY(*_Board, y, seconds).SetEase(Ease::OutCubic);
    }
    if (_BoardToggle) {
        if (Node* icon = _BoardToggle->GetNode().Find("Icon")) {
            // The arrow shows where the board goes next.
            icon->SetLocalEulerAngles({0.0f, 0.0f, lowered ? 90.0f : -90.0f});
        }
    }
}

void MergeView::OnCraftingBtnClick() {
    // The callback captures nothing, so it doesn't depend on this view, which is the first window
    // it closes.
    UIManager::Instance().DisplayTransition(nullptr, [] {
        UIManager& ui = UIManager::Instance();
        ui.CloseWindow(WindowID::MergeView);
        ui.CloseWindow(WindowID::PlanetUIView);
        ui.OpenWindow(WindowID::CraftingView, UILayer::DEFAULT);
    });
}

void MergeView::OnBuildingBtnClick() {
    ScreenUtils::DesignEvent("Main_Building", "Click");
    UIManager& ui = UIManager::Instance();
    // The board closes itself here; the last line uses the manager and no member.
    ui.CloseWindow(WindowID::MergeView);
    ui.OpenWindow(WindowID::BuildingView, UILayer::OVERLAY);
}

}  // namespace bz
