/*
 * Turns stored pit records into what a board slot shows, and pointer events into requests to
 * MergeView or AnimalDataManager. A drag runs from PetItem::OnBeginDrag, which lifts the pet out
 * of its pit, through the target's PitItem::OnItemDrop, where MergeView applies the rules and
 * leaves flags on the pet, to OnEndDrag, which acts on those flags. The drop therefore has to
 * arrive before the end of the drag. Boxes share the pet's placement code but react to taps, and
 * the purchase buttons are redrawn from a level and its status.
 */
#include "screens/MergeItems.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/fx/ParticleSystem.h"
#include "numbers/NumberText.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "screens/MergeView.h"
#include "screens/ScreenUtils.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

// --- PitItem -------------------------------------------------------------------------------

void PitItem::Load(TemplateReader& reader) {
    reader.Bind("_LvTxt", _LvTxt);
    reader.Bind("_MergeParticle", _MergeParticle);
}

// Told by the node's tag. Such a pit is the recycle bin: it has no level label to keep and
// MergeView sells what is dropped on it.
bool PitItem::IsLJT() const {
    return GetNode().CompareTag("LJT");
}

void PitItem::Awake() {
    UIManager::Instance().AddDropEvent(&GetNode(), [this](PointerEventData& e) { OnItemDrop(e); });
}

void PitItem::OnEnable() {
    if (!IsLJT()) {
        levelSub =
            MessageBus::Instance().Subscribe<Messages::AnimalLevelChange>([this] { UpdateLvTxt(); });
    }
}

void PitItem::OnDisable() {
    levelSub.Reset();
}

Node* PitItem::ItemNode() const {
    // The item has to be the second child, after the pit's own first one. An item already being
    // destroyed counts as gone, so a pit can look empty before its node leaves.
    Node* item = GetNode().Child(1);
    return item && !item->IsDestroying() ? item : nullptr;
}

void PitItem::SetPitData(const MergePitData& data) {
    CurrPitData = data;
    HasData = true;
    UpdateLvTxt();
    const int32_t grids = CommonDataCollection::GridsCount();
    // The first locked pit after the open ones is the one on offer: with 6 grids, a locked pit 6
    // gets the ad frame and a locked pit 7 the plain locked one.
    const bool next = !data.unlock && data.index == grids;
    if (Image* image = GetNode().GetComponent<Image>()) {
        const char* name = data.unlock ? "grid_grey" : (next ? "grid_ad" : "grid_locked");
        image->sprite = ScreenUtils::AtlasSprite("MenuViewAtlas", name);
    }
    UIManager& ui = UIManager::Instance();
    if (data.unlock) {
        if (clickBound) {
            ui.UnbindClickEvent(&GetNode());
            clickBound = false;
        }
    } else if (next) {
        ui.BindClickEvent(&GetNode(), [this] {
            // Checked again at the click, since the record may have opened after the handler was
            // bound.
            if (!CurrPitData.unlock) {
                MessageBus::Instance().Publish<Messages::MergeGridUnlockBtnClick>();
            }
        });
        clickBound = true;
    }
}

void PitItem::UpdateLvTxt() {
    if (HasData && !IsLJT()) {
        // The board's records change under the screen; the label follows the stored one.
        const auto pits = AnimalDataManager::Instance().PitData();
        // An index outside the stored list keeps the copy the pit already has.
        if (CurrPitData.index >= 0 && CurrPitData.index < static_cast<int32_t>(pits.size())) {
            CurrPitData = pits[static_cast<size_t>(CurrPitData.index)];
        }
    }
    // Boxes, empty pits and locked pits hide the label: an animal of level 3 in an open pit shows
    // "3", a box there shows nothing.
    const bool show =
        HasData && CurrPitData.level > 0 && CurrPitData.unlock && CurrPitData.dataType == ANIMAL;
    if (_LvTxt) {
        // The label's parent is switched, so whatever surrounds the number goes with it.
        SetActive(_LvTxt->GetNode().Parent(), show);
        if (show) {
            _LvTxt->SetText(std::to_string(CurrPitData.level));
        }
    }
}

void PitItem::OnItemDrop(PointerEventData& event) {
    if (!event.pointerDrag || !mergeView) {
        return;
    }
    PetItem* pet = event.pointerDrag->GetComponent<PetItem>();
    // A box is a PetItem by inheritance, so it has to be sorted out here to keep it from being
    // dropped as an animal.
    if (!pet || dynamic_cast<BoxItem*>(pet)) {
        return;
    }
    mergeView->HandleDrop(*this, *pet);
}

// --- PetItem -------------------------------------------------------------------------------

void PetItem::Load(TemplateReader& reader) {
    reader.Bind("_Sprite", _Sprite);
}

void PetItem::SetSprite(const SpriteRef& sprite) {
    ScreenUtils::SetSprite(_Sprite, sprite);
}

void PetItem::SetParent(Node& parent) {
    GetNode().SetParent(&parent, false);
    GetNode().SetAsLastSibling();
    GetNode().SetLocalPosition(glm::vec3(0.0f));
    // The home that OldPit reports and that a failed drag returns to.
    oldParent = &parent;
}

// Leaves oldParent alone, so a pet lifted into the drag layer still knows which pit it came from.
void PetItem::ChangeParent(Node& parent, glm::vec3 worldPosition) {
    GetNode().SetParent(&parent, true);
    GetNode().SetAsLastSibling();
    GetNode().SetPosition(worldPosition);
}

void PetItem::SetBlocksHits(bool blocks) {
    GetNode().GetOrAddComponent<CanvasGroup>().blocksRaycasts = blocks;
}

PitItem* PetItem::OldPit() const {
    return oldParent ? oldParent->GetComponent<PitItem>() : nullptr;
}

void PetItem::Start() {
    UIManager::Instance().AddDragEvent(
        &GetNode(), [this](PointerEventData& e) { OnBeginDrag(e); },
        [this](PointerEventData& e) { OnDrag(e); }, [this](PointerEventData& e) { OnEndDrag(e); });
}

void PetItem::OnBeginDrag(PointerEventData& event) {
    // A pet that is merging or sold, or has no home to go back to, can't be picked up.
    if (CanMerge || SoldOut || !oldParent) {
        return;
    }
    // The drag layer is two levels above the pit: the pit's parent, then that node's parent.
    Node* pitsLayer = oldParent->Parent();
    container = pitsLayer ? pitsLayer->Parent() : nullptr;
    if (!container) {
        return;
    }
    // Set once the layer is known; a refused drag leaves it false, and OnDrag and OnEndDrag then
    // do nothing.
    dragging = true;
    if (mergeView) {
        // Comes before the pet leaves its pit. OnDragStart reaches pets through their pits, and
        // the dragged one must stop taking hits too, or it would cover the pit below the pointer.
        mergeView->OnDragStart(this);
    }
    ChangeParent(*container, glm::vec3(event.position, 0.0f));
}

void PetItem::OnDrag(PointerEventData& event) {
    if (dragging) {
        GetNode().SetPosition(glm::vec3(event.position, 0.0f));
    }
}

void PetItem::OnEndDrag(PointerEventData&) {
    if (!dragging) {
        return;
    }
    dragging = false;
    // The bin has taken the pet, so the board is restored and the view destroyed instead of going
    // home.
    if (SoldOut) {
        if (mergeView) {
            mergeView->OnDragEnd();
        }
        GetNode().Destroy();
        return;
    }
    if (CanMerge) {
        // The merge animation owns the pet from here.
        if (mergeView) {
            mergeView->OnDragEnd();
        }
        return;
    }
    if (ChangePos) {
        // The drop has already placed the pet in its new pit; the flag is cleared so that it
        // doesn't carry over to the next drag.
        ChangePos = false;
        oldParent = GetNode().Parent();
    } else if (oldParent) {
        // No pit accepted the pet, so it goes back to its home.
        SetParent(*oldParent);
    }
    if (mergeView) {
        // Called after the pet is in a pit again, because OnDragEnd finds pets there when it turns
        // their hits back on.
        mergeView->OnDragEnd();
    }
}

// --- BoxItem -------------------------------------------------------------------------------

void BoxItem::Start() {
    // Replaces PetItem::Start without calling it, so a box gets a tap handler and no drag
    // handlers.
    UIManager::Instance().BindBtnEvent(GetNode().GetComponent<Button>(), [this] { OnOpen(); });
}

void BoxItem::OnOpen() {
    PitItem* pit = GetNode().Parent() ? GetNode().Parent()->GetComponent<PitItem>() : nullptr;
    if (!pit || GetNode().IsDestroying()) {
        return;
    }
    // The box goes when the rules opened it; otherwise it stays and can be tapped again.
    if (AnimalDataManager::Instance().OpenBox(pit->CurrPitData.index)) {
        GetNode().Destroy();
    }
}

// --- MergeAnimalBtn ------------------------------------------------------------------------

void MergeAnimalBtn::Load(TemplateReader& reader) {
    reader.Bind("_Lock", _Lock);
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_CurrencySprite", _CurrencySprite);
    reader.Bind("_AdSprite", _AdSprite);
    reader.Bind("_Lv", _Lv);
    reader.Bind("_Null", _Null);
    reader.Bind("_Price", _Price);
}

void MergeAnimalBtn::SetStatus(MergeAnimalBtnType type, int32_t b, int32_t unlockLv) {
    using S = MergeAnimalBtnStatus;
    btnType = type;
    btnLv = b;
    btnStatus = AnimalDataManager::GetBtnStatus(type, b, unlockLv);
    const bool locked = btnStatus == S::Locked;

    // A locked level above 0 shows the lock over its shadow. Level 0, which the Prev button gets
    // when level 1 is in focus, has no animal, so when locked it shows _Null and hides the sprite.
    SetActive(_Lock, locked && b > 0);
    SetActive(_Sprite, !(b == 0 && locked));
    if (_Lv) {
        SetActive(_Lv->GetNode().Parent(), !locked);
    }
    if (_Price) {
        SetActive(_Price->GetNode().Parent(), !locked);
    }
    SetActive(_Null, locked && b == 0);

    if (Image* background = GetNode().GetComponent<Image>()) {
        const char* name = locked                             ? "btn_grey_side"
                           : type == MergeAnimalBtnType::Curr ? "btn_yellow_center"
                                                              : "btn_yellow_side";
        background->sprite = ScreenUtils::AtlasSprite("MenuViewAtlas", name);
    }
    if (btnStatus == S::Video) {
        SetActive(_CurrencySprite, false);
        SetActive(_Price, false);
        SetActive(_AdSprite, true);
    } else if (btnStatus == S::Gem || btnStatus == S::Coin) {
        ScreenUtils::SetSprite(
            _CurrencySprite,
            ScreenUtils::AtlasSprite("CommonAtlas",
                                     btnStatus == S::Gem ? "icon_gem_x1" : "icon_coin_x1"));
        SetActive(_CurrencySprite, true);
        SetActive(_Price, true);
        SetActive(_AdSprite, false);
    }
    // Levels start at 1, so there is no table row to look up.
    if (b <= 0) {
        return;
    }
    const AnimalCSVAutoModel* row = AnimalDataManager::Instance().FindAnimal(b);
    if (!row) {
        return;
    }
    ScreenUtils::SetSprite(_Sprite, ScreenUtils::TableSprite(locked ? row->shadow : row->sprite));
    SetText(_Lv, std::to_string(b));
    // Coin prices depend on the level, while the gem price is one setting shared by all levels.
    if (btnStatus == S::Coin) {
        SetText(_Price, NumberText::Coins(AnimalDataManager::Instance().GetCoinPrice(b)));
    } else if (btnStatus == S::Gem) {
        SetText(_Price,
                std::to_string(
                    AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().animal_gem_cost));
    }
}

}  // namespace bz
