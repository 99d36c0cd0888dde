/*
 * Lists the animals the current building can house and turns each row's button into a request to
 * move one in or out. UpdateView rebuilds the (animal id, in use) entries from the building's
 * table row and its residents, and the list binder made in Awake creates, refreshes or destroys
 * the rows to match. A row click goes to BuildingDataManager and does not redraw the row itself.
 * The redraw comes when a PlanetResidentChange message reaches the view, which is subscribed from
 * open until close or destruction.
 */
#include "islands/AnimalSelectView.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "engine/Input.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/fx/Animator.h"
#include "islands/IslandViewUtils.h"
#include "numbers/NumberText.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "shell/windows/ResourcePool.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

using IslandViewUtils::RowSprite;
using IslandViewUtils::SetText;

// --- AnimalSelectItem ------------------------------------------------------------------------

void AnimalSelectItem::Awake() {
    // The flag keeps a second Awake from binding the click twice. It stays false while the button
    // is missing, so a later call can still bind it.
    if (bound || !_BtnAction) {
        return;
    }
    bound = true;
    UIManager::Instance().BindBtnEvent(_BtnAction, [this] { OnActionBtnClick(); });
}

// Draws the whole row again, so the same item can be refreshed or given another animal. An unknown
// id returns before a field is touched and leaves the row as it was.
void AnimalSelectItem::UpdateItem(int32_t animalId, bool inUse) {
    const AnimalCSVAutoModel* row = AnimalDataManager::Instance().FindAnimal(animalId);
    if (!row) {
        return;
    }
    // Copied, so the click handler has the ids, name and incomes at hand without another lookup.
    config = *row;
    // The animal's own level already counts as unlocked: at unlock level 5, an animal of level 5
    // is usable and one of level 6 is locked.
    isUnlocked = CommonDataCollection::GameUnlockLv() >= config.level;
    isInUse = inUse;
    SetText(_Name, config.name);
    Image* button = _BtnAction ? _BtnAction->GetNode().GetComponent<Image>() : nullptr;
    if (isUnlocked) {
        SetText(_TapRevenue, NumberText::Coins(config.coin_per_click));
        SetText(_IdleRevenue, NumberText::Coins(config.coin_per_sec));
        if (_Sprite) {
            _Sprite->sprite = RowSprite(config.sprite);
        }
        if (button) {
            button->sprite =
                SpriteRef{"AnimalSelectViewAtlas", isInUse ? "btn_pink" : "btn_yellow"};
        }
        SetText(_ActionState, isInUse ? "REST" : "ASSIGN");
        SetAttention(!isInUse);
    } else {
        // A locked row still shows its name, but question marks hide both incomes and the shadow
        // sprite replaces the picture.
        SetText(_TapRevenue, "?");
        SetText(_IdleRevenue, "?");
        if (_Sprite) {
            _Sprite->sprite = RowSprite(config.shadow);
        }
        if (button) {
            button->sprite = SpriteRef{"AnimalSelectViewAtlas", "btn_darkgrey"};
        }
        SetAttention(false);
        SetText(_ActionState, "LOCKED");
    }
}

// Runs the button's default animation while the row invites an assignment and freezes it
// otherwise.
void AnimalSelectItem::SetAttention(bool playing) {
    Animator* animator = _BtnAction ? _BtnAction->GetNode().GetComponent<Animator>() : nullptr;
    if (!animator) {
        return;
    }
    if (playing) {
        // Started only from the disabled state, so a refresh of the list does not throw a running
        // animation back to its start.
        if (!animator->Enabled()) {
            animator->SetEnabled(true);
            animator->Play(animator->defaultState);
        }
        return;
    }
    // Back to the rest pose, then hold still.
    animator->Play(animator->defaultState, 0.0f);
    // The zero step is taken while the animator is still enabled, so the pose at time 0 is in
    // place before it is switched off.
    animator->Advance(0.0f);
    animator->SetEnabled(false);
}

// Acts on the state the last UpdateItem stored: a locked row ignores the click without a sound, a
// resident is sent away, another animal moves in. isInUse is not flipped here; it changes with the
// next UpdateItem.
void AnimalSelectItem::OnActionBtnClick() {
    if (!isUnlocked) {
        return;
    }
    SoundManager::Instance().PlayEffect(Effects::PROP_LEVEL_UP);
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    if (isInUse) {
        buildings.RemoveResident(config.building_id, config.animal_id);
        // fmt::runtime skips the compile-time check of the toast text, so a placeholder that does
        // not fit the arguments throws fmt::format_error here instead of failing the build.
        UIManager::Instance().ShowToast(
            fmt::format(fmt::runtime(ToastID::RESIDENT_REVOKED), config.name));
        return;
    }
    AnalyticsService().DesignEvent("AnimalSelect", "Assign");
    buildings.AddResident(config.building_id, config.animal_id);
    UIManager::Instance().ShowToast(fmt::format(fmt::runtime(ToastID::RESIDENT_INCOME),
                                                NumberText::Coins(config.coin_per_click),
                                                NumberText::Coins(config.coin_per_sec)));
}

void AnimalSelectItem::Load(TemplateReader& reader) {
    reader.Bind("_Name", _Name);
    reader.Bind("_TapRevenue", _TapRevenue);
    reader.Bind("_IdleRevenue", _IdleRevenue);
    reader.Bind("_ActionState", _ActionState);
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_BtnAction", _BtnAction);
}

// --- AnimalSelectView ------------------------------------------------------------------------

void AnimalSelectView::Awake() {
    // A second binder would know nothing of the rows the first one made.
    if (itemListBinder) {
        return;
    }
    itemListBinder = std::make_unique<Binder>(ViewUtils::Bind<Entry, Ref<AnimalSelectItem>>(
        entries,
        [this](const Entry& entry) -> Ref<AnimalSelectItem> {
            const Prefab* prefab = ResourcePool::Instance().GetWindowItemItem(ITEM_TEMPLATE);
            // Without a container in the template the rows hang directly under the window's node.
            Node* parent = _Container ? _Container : &GetNode();
            if (!prefab) {
                // An empty Ref stands for a row that could not be made, which is why the two
                // callbacks below test Valid() first.
                return {};
            }
            InstantiateResult made =
                TemplateLoader::Instance().Instantiate(prefab->path, parent, GetWorld());
            if (!made) {
                spdlog::error("AnimalSelectView: row failed: {}", made.error);
                return {};
            }
            AnimalSelectItem* item = made.node->GetComponent<AnimalSelectItem>();
            if (!item) {
                spdlog::error("AnimalSelectView: the row template has no AnimalSelectItem");
                // The node was created under the parent already; returning without destroying it
                // would leave a child the binder cannot remove.
                made.node->Destroy();
                return {};
            }
            item->UpdateItem(entry.first, entry.second);
            return Ref<AnimalSelectItem>(item);
        },
        [](const Entry& entry, Ref<AnimalSelectItem>& view) {
            if (view.Valid()) {
                view->UpdateItem(entry.first, entry.second);
            }
        },
        [](Ref<AnimalSelectItem>& view) {
            if (view.Valid()) {
                view->GetNode().Destroy();
            }
        }));
    UIManager::Instance().BindBtnEvent(_BtnClose, [this] { OnCloseBtnClick(); });
}

ScrollRect* AnimalSelectView::List() const {
    return _Viewport ? _Viewport->GetComponent<ScrollRect>() : nullptr;
}

float AnimalSelectView::ScrollOffset() const {
    const ScrollRect* list = List();
    return list ? list->ScrollOffset() : 0.0f;
}

// Returns a reference, so the state before Awake needs a static empty list to refer to.
const std::vector<Ref<AnimalSelectItem>>& AnimalSelectView::Items() const {
    static const std::vector<Ref<AnimalSelectItem>> none;
    return itemListBinder ? itemListBinder->Views : none;
}

// The rows are laid out before the offset is reset, so each opening starts at the top. Later
// resident changes run UpdateView alone and keep the player's place in the list.
void AnimalSelectView::OnWindowOpen() {
    UpdateView();
    if (ScrollRect* list = List()) {
        list->SetScrollOffset(0.0f);
    }
    residentSub = MessageBus::Instance().Subscribe<Messages::PlanetResidentChange>(
        [this](const Messages::PlanetResidentChange& msg) { OnResidentChanged(msg); });
}

void AnimalSelectView::OnWindowClose() {
    residentSub.Reset();
}

// The callback captures this, so the subscription is also dropped when the window is destroyed
// without having been closed.
void AnimalSelectView::OnDestroy() {
    residentSub.Reset();
}

void AnimalSelectView::OnResidentChanged(const Messages::PlanetResidentChange& /*msg*/) {
    UpdateView();
}

void AnimalSelectView::OnCloseBtnClick() {
    UIManager::Instance().CloseWindow(WindowID::AnimalSelectView);
}

void AnimalSelectView::UpdateView() {
    const int32_t buildingId = CommonDataCollection::BuildingId();
    const BuildingCSVAutoModel* row = BuildingDataManager::Instance().FindBuilding(buildingId);
    if (!row) {
        return;
    }
    const BuildingData d = BuildingDataManager::Instance().GetBuildingData(buildingId);
    SetText(_Name, row->name);
    // The limit is the number of animals in the table row: two residents out of five possible read
    // "2/5".
    SetText(_Capacity, fmt::format("{}/{}", d.Residents.size(), row->animals.size()));
    // Entries follow the order of the table row, so an animal keeps its place when it moves in or
    // out.
    entries.clear();
    for (int32_t animalId : row->animals) {
        entries.emplace_back(animalId, d.Residents.contains(animalId));
    }
    if (itemListBinder) {
        itemListBinder->UpdateData(entries);
    }
    LayoutRows();
}

// The rows are stacked by the container's layout group; done now so the list's range is right
// before the next frame.
void AnimalSelectView::LayoutRows() {
    if (auto* layout = _Container ? _Container->GetComponent<VerticalLayoutGroup>() : nullptr) {
        layout->Rebuild();
    }
    // A step of zero sets the current offset again, now against the new content height, so a
    // shorter list pulls it back into range.
    Scroll(0.0f);
}

void AnimalSelectView::Scroll(float dy) {
    if (ScrollRect* list = List()) {
        list->SetScrollOffset(list->ScrollOffset() + dy);
    }
}

void AnimalSelectView::Load(TemplateReader& reader) {
    reader.Bind("_Name", _Name);
    reader.Bind("_Capacity", _Capacity);
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_Container", _Container);
    reader.Bind("_Viewport", _Viewport);
}

}  // namespace bz
