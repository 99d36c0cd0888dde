/*
 * Fills the upgrade list from the level-up table and sells levels for gems. UpgradeView copies the
 * table rows into its own vector and lets the list binder create, update or destroy the
 * UpgradeItem of a row. An item keeps a copy of its row and reads level, multiplier and price from
 * PlayerDataManager when it is drawn. While the window is open, a BuffLvChange message redraws the
 * whole list through Refresh.
 */
#include "screens/UpgradeView.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenUtils.h"
#include "screens/SettingView.h"
#include "shell/windows/ResourcePool.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

// --- UpgradeItem ---------------------------------------------------------------------------

void UpgradeItem::Load(TemplateReader& reader) {
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_Lv", _Lv);
    reader.Bind("_Name", _Name);
    reader.Bind("_PrevVal", _PrevVal);
    reader.Bind("_NxtVal", _NxtVal);
    reader.Bind("_GemsNum", _GemsNum);
    reader.Bind("_BtnGem", _BtnGem);
    reader.Bind("_BtnVideo", _BtnVideo);
}

void UpgradeItem::Start() {
    UIManager& ui = UIManager::Instance();
    if (_BtnGem) {
        ui.BindBtnEvent(_BtnGem->GetComponent<Button>(), [this] { OnBtnGemClick(); });
    }
    if (_BtnVideo) {
        // What a video should give here is not decided yet.
        ui.BindBtnEvent(_BtnVideo->GetComponent<Button>(), [] {});
    }
}

// A null row redraws from the stored copy; with none stored yet, nothing is drawn.
void UpgradeItem::UpdateItem(const LevelUpCSVAutoModel* row) {
    if (row) {
        localModel = *row;
    }
    if (!localModel) {
        return;
    }
    PlayerDataManager& player = PlayerDataManager::Instance();
    const int32_t id = localModel->item_id;
    const int32_t lv = player.GetBuffLevel(id);
    ScreenUtils::SetSprite(_Sprite, ScreenUtils::TableSprite(localModel->sprite));
    SetText(_Name, localModel->name);
    SetText(_Lv, fmt::format("Lv.{0}", lv));
    // Multipliers are shown as percentages: 1.5 is formatted as 150 before the sign is added.
    SetText(_PrevVal, ScreenUtils::FormatF1(player.GetUpgradeMultiplier(id, lv) * 100.0) + "%");
    SetText(_NxtVal, ScreenUtils::FormatF1(player.GetUpgradeMultiplier(id, lv + 1) * 100.0) + "%");
    // Rows with currency 1 are sold for gems; other values show the video button instead and leave
    // _GemsNum as it was.
    const bool gems = localModel->currency_id == 1;
    SetActive(_BtnGem, gems);
    SetActive(_BtnVideo, !gems);
    if (gems) {
        SetText(_GemsNum, ScreenUtils::FormatN0(player.GetUpgradeGemPrice(id)));
    }
}

void UpgradeItem::OnBtnGemClick() {
    if (!localModel) {
        return;
    }
    const int32_t id = localModel->item_id;
    const int32_t price = PlayerDataManager::Instance().GetUpgradeGemPrice(id);
    // Captures plain values and not this, because it may run later, after a yes in the confirm
    // window, when the item could already be destroyed.
    auto spend = [id, price] {
        // The gems and the new level are saved as one.
        StoreBatch batch;
        // The true flag takes gems instead of adding them. A refusal has to return here, before
        // the level is raised.
        if (!CurrencyDataManager::Instance().GemsChange(price, true)) {
            UIManager::Instance().ShowToast(ToastID::NO_GEMS);
            return;
        }
        SoundService().PlayEffect(Effects::PROP_LEVEL_UP);
        PlayerDataManager::Instance().UpgradeBuffItem(id);
    };
    // No question when the gems are not there: the refusal comes at once.
    if (CommonDataCollection::Gems() < price) {
        spend();
        return;
    }
    ConfirmGemSpending(price, spend);
}

// --- UpgradeView ---------------------------------------------------------------------------

void UpgradeView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_Container", _Container);
    reader.Read("_Spacing", _Spacing);
}

void UpgradeView::Awake() {
    if (_BtnClose) {
        UIManager::Instance().BindBtnEvent(_BtnClose->GetComponent<Button>(), [] {
            UIManager::Instance().CloseWindow(WindowID::UpgradeView);
        });
    }
    // Refresh and Items use the binder without checking the optional, so Awake must run before
    // either. The three callbacks create, redraw and destroy an item; a missing template gives a
    // null item, which the other two and Refresh skip.
    itemListBinder.emplace(ViewUtils::Bind<LevelUpCSVAutoModel, UpgradeItem*>(
        rows,
        [this](const LevelUpCSVAutoModel& row) -> UpgradeItem* {
            const Prefab* prefab = ResourcePool::Instance().GetWindowItemItem("UpgradeItem");
            // Without a bound container the items hang directly under the window's node.
            Node* parent = _Container ? _Container : &GetNode();
            InstantiateResult made =
                prefab ? Instantiate(prefab->path, *parent) : InstantiateResult{};
            UpgradeItem* item = made.node ? made.node->GetComponent<UpgradeItem>() : nullptr;
            if (!item) {
                spdlog::error("UpgradeView: no UpgradeItem template");
                return nullptr;
            }
            item->UpdateItem(&row);
            return item;
        },
        [](const LevelUpCSVAutoModel& row, UpgradeItem*& item) {
            if (item) {
                item->UpdateItem(&row);
            }
        },
        [](UpgradeItem*& item) {
            if (item) {
                item->GetNode().Destroy();
            }
        }));
}

void UpgradeView::Refresh() {
    rows.clear();
    for (const auto& [id, row] : AutoCsvReaderManager::Instance().LevelUpCSVAutoModelDic()) {
        rows.push_back(row);
    }
    itemListBinder->UpdateData(rows);
    for (size_t i = 0; i < itemListBinder->Views.size(); ++i) {
        if (UpgradeItem* item = itemListBinder->Views[i]) {
            // With a spacing of 186 the first three rows stand at 0, -186 and -372. A null item
            // still uses up its index, so its place stays empty.
            item->GetNode().SetLocalPosition({0.0f, -_Spacing * static_cast<float>(i), 0.0f});
        }
    }
}

void UpgradeView::OnWindowOpen() {
    ScreenUtils::DesignEvent("UpgradeView", "Open");
    Refresh();
    // The callback captures this, so the subscription must end with the window: closing drops it.
    buffSub = MessageBus::Instance().Subscribe<Messages::BuffLvChange>([this] { Refresh(); });
}

void UpgradeView::OnWindowClose() {
    buffSub.Reset();
}

void UpgradeView::OnDestroy() {
    // Covers a window that is destroyed without being closed first.
    buffSub.Reset();
}

}  // namespace bz
