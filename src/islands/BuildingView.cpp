/*
 * Redraws a building's figures from table and manager data, and drives the purchase of its next
 * level. UpdateView runs on open, after a successful upgrade and on each resident change while the
 * window is subscribed. An upgrade click leaves at the maximum level, goes straight to Upgrade
 * when gems are short, and otherwise asks for confirmation first. Upgrade then buys the level and
 * compares the stage before and after to decide whether the reveal is shown.
 */
#include "islands/BuildingView.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/fx/ParticleSystem.h"
#include "islands/IslandViewUtils.h"
#include "islands/StageReveal.h"
#include "numbers/NumberLocale.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "screens/SettingView.h"
#include "shell/widgets/ProgressBar.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

using IslandViewUtils::RowSprite;
using IslandViewUtils::SetText;

// Groups digits by threes from the right: 1234567 gives "1,234,567", or "1.234.567" where the
// locale's decimal separator is a comma, so the two marks never coincide. The sign is added last
// and takes no part in the grouping.
std::string BuildingView::FormatN0(int64_t value) {
    const std::string group = NumberLocale::DecimalSeparator() == "," ? "." : ",";
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // Counts the digits still to come. In 1234 three are left after the 1, so a separator
        // follows it; after the 4 none are left, so the text never ends in one.
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) {
            out += group;
        }
    }
    return value < 0 ? "-" + out : out;
}

void BuildingView::Awake() {
    // Awake may run again on the same window; without the flag each button would be bound a second
    // time.
    if (bound) {
        return;
    }
    bound = true;
    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnClose, [this] { OnBtnCloseClick(); });
    ui.BindBtnEvent(_BtnUpgrade, [this] { OnBtnUpgradeClick(); });
    ui.BindBtnEvent(_BtnSelect, [this] { OnBtnSelectClick(); });
}

void BuildingView::OnWindowOpen() {
    UpdateView();
    residentSub = MessageBus::Instance().Subscribe<Messages::PlanetResidentChange>(
        [this](const Messages::PlanetResidentChange& msg) { OnResidentChanged(msg); });
}

void BuildingView::OnWindowClose() {
    residentSub.Reset();
}

// The bus callback captures this, so the subscription must not outlive the window, even when
// OnWindowClose was not called.
void BuildingView::OnDestroy() {
    residentSub.Reset();
}

void BuildingView::OnResidentChanged(const Messages::PlanetResidentChange& /*msg*/) {
    UpdateView();
}

// Reads everything afresh and keeps no earlier values. For a building id without a table row it
// returns at once, leaving the old texts and pictures standing.
void BuildingView::UpdateView() {
    const int32_t buildingId = CommonDataCollection::BuildingId();
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    const BuildingCSVAutoModel* row = buildings.FindBuilding(buildingId);
    if (!row) {
        return;
    }
    const BuildingData d = buildings.GetBuildingData(buildingId);

    SetText(_Name, row->name);
    SetText(_LvNum, fmt::format("Lv.{}", d.Level));
    SetText(_Desc, row->desc);
    // A level above the table's maximum counts as the maximum too. The flag then governs price,
    // progress text, bar and button alike.
    const bool atMax = d.Level >= row->max_level;
    SetText(_Price, atMax ? std::string(MAX_TEXT)
                          : FormatN0(buildings.GetPriceByLevel(buildingId, d.Level)));
    // Multipliers are shown as whole percentages: 1.5 reads "150%".
    SetText(_UpgradeDescBefore,
            fmt::format("{:.0f}%", 100.0 * buildings.GetMultiplierByLevel(buildingId, d.Level)));
    SetText(_UpgradeDescAfter, fmt::format("{:.0f}%", 100.0 * buildings.GetMultiplierByLevel(
                                                                  buildingId, d.Level + 1)));

    // The target is the level listed for the stage after the current one, held at the last entry.
    // With three entries, stage 0 aims at index 1, while stages 1 and 2 both aim at index 2. An
    // empty list leaves the target at 1.
    const int stages = static_cast<int>(row->level.size());
    int target = 1;
    if (stages > 0) {
        target = row->level[static_cast<size_t>(std::min(d.Stage + 1, stages - 1))];
    }
    SetText(_ProgressDesc, atMax ? std::string(MAX_TEXT) : fmt::format("{}/{}", d.Level, target));
    // Level 5 of 20 fills a quarter of the bar. The maximum level, or a target that is not
    // positive, fills it completely and avoids dividing by zero.
    if (_Progress) {
        _Progress->UpdateFill(atMax || target <= 0 ? 1.0f : static_cast<float>(d.Level) / target);
    }
    if (_ProgressFiller) {
        _ProgressFiller->sprite =
            SpriteRef{"BuildingViewAtlas", atMax ? "progress_yellow" : "progress_green"};
    }
    // The stage is an index into the icon list; one outside it keeps the previous picture instead
    // of reading past the end.
    if (_BuildingSprite && d.Stage >= 0 && d.Stage < static_cast<int>(row->icon.size())) {
        _BuildingSprite->sprite =
            SpriteRef{"IslandSpriteAtlas", row->icon[static_cast<size_t>(d.Stage)]};
    }
    if (_AnimalSprite && !row->animals.empty()) {
        // Compares the unlock level directly with an animal id. If the row's last animal is 10,
        // unlock level 7 shows animal 7 and unlock level 12 shows animal 10.
        const int32_t animalId =
            std::min(CommonDataCollection::GameUnlockLv(), row->animals.back());
        if (const AnimalCSVAutoModel* animal = AnimalDataManager::Instance().FindAnimal(animalId)) {
            _AnimalSprite->sprite = RowSprite(animal->sprite);
        }
    }
    SetText(_SlotDesc, fmt::format("{}/{}", d.Residents.size(), row->animals.size()));
    if (_BtnUpgrade) {
        // At the top level the button stays but looks spent.
        if (auto* image = _BtnUpgrade->GetNode().GetComponent<Image>()) {
            image->sprite = SpriteRef{"CommonAtlas", atMax ? "btn_grey" : "btn_green"};
        }
        // Switched together with the normal sprite, otherwise a grey button would turn green under
        // the finger.
        _BtnUpgrade->pressedSprite =
            SpriteRef{"CommonAtlas", atMax ? "btn_grey_pressed" : "btn_green_pressed"};
    }
}

// Closing leads on to the merge window, which is opened here explicitly.
void BuildingView::OnBtnCloseClick() {
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::BuildingView);
    ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
}

void BuildingView::OnBtnSelectClick() {
    AnalyticsService().DesignEvent("Building_AnimalSelect", "Click");
    UIManager::Instance().OpenWindow(WindowID::AnimalSelectView, UILayer::OVERLAY_UPPER);
}

void BuildingView::OnBtnUpgradeClick() {
    AnalyticsService().DesignEvent("Building_Upgrade", "Click");
    const int32_t buildingId = CommonDataCollection::BuildingId();
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    if (!buildings.FindBuilding(buildingId)) {
        return;
    }
    if (buildings.IsMaxLevel(buildingId)) {
        return;  // nothing left to buy: no toast about gems
    }
    const int32_t price =
        buildings.GetPriceByLevel(buildingId, buildings.GetBuildingData(buildingId).Level);
    // No question when the gems are not there: the refusal comes at once.
    if (CommonDataCollection::Gems() < price) {
        // Called although the gems are short, because the ad check and the refusal toast live in
        // the failure path of Upgrade.
        Upgrade(buildingId);
        return;
    }
    // The answer may come after the window is gone. The Ref then gives null, where a captured this
    // would dangle. The building id is captured as well, so the purchase goes to the building
    // whose price was asked about.
    Ref<BuildingView> self(this);
    ConfirmGemSpending(price, [self, buildingId] {
        if (BuildingView* view = self.Get()) {
            view->Upgrade(buildingId);
        }
    });
}

void BuildingView::Upgrade(int32_t buildingId) {
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    // Repeats the checks of the click, since the level may have changed while the question was
    // open.
    if (!buildings.FindBuilding(buildingId) || buildings.IsMaxLevel(buildingId)) {
        return;
    }
    // Has to be read before the purchase; afterwards the old stage could no longer be compared
    // with the new one.
    const int32_t stageBefore = buildings.GetBuildingData(buildingId).Stage;
    if (buildings.UpgradeBuilding(buildingId)) {
        const BuildingData after = buildings.GetBuildingData(buildingId);
        if (after.Stage != stageBefore) {
            ShowStageReveal(buildingId, after);
        }
        if (_ProgressLight) {
            // Starts from dark, so a second upgrade during a flash begins the same way. The two
            // appended fades run one after the other, up and then down.
            _ProgressLight->alpha = 0.0f;
            Sequence flash = NewSequence(_ProgressLight->GetNode());
            flash.Append(DoFade(*_ProgressLight, 1.0f, 0.1f));
            flash.Append(DoFade(*_ProgressLight, 0.0f, 0.1f));
        }
        UpdateView();
        if (_ProgressParticle) {
            _ProgressParticle->Restart();
        }
        return;
    }
    // Reached when UpgradeBuilding refuses. CheckPoint decides only about the interstitial and its
    // event; the toast appears either way.
    if (AdsDataCollection::Instance().CheckPoint(INTER_PLACEMENT, INTER_LIMIT)) {
        AnalyticsService().DesignEvent("Building_Upgrade", "NoGems");
        AdsService().ShowInterstitial(INTER_PLACEMENT);
    }
    UIManager::Instance().ShowToast(ToastID::NO_GEMS);
}

// A stage without an icon gets no reveal, but the level already bought stays.
void BuildingView::ShowStageReveal(int32_t buildingId, const BuildingData& data) {
    const BuildingCSVAutoModel* found = BuildingDataManager::Instance().FindBuilding(buildingId);
    if (!found || data.Stage < 0 || data.Stage >= static_cast<int>(found->icon.size())) {
        return;
    }
    const BuildingCSVAutoModel& row = *found;
    StageReveal::Show(GetNode(),
                      SpriteRef{"IslandSpriteAtlas", row.icon[static_cast<size_t>(data.Stage)]},
                      row.name, fmt::format("Lv.{}", data.Level));
}

// The strings must match the names used in the window template. UpdateView tests the widgets
// before using them, so the fields it draws into may stay null.
void BuildingView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_BtnUpgrade", _BtnUpgrade);
    reader.Bind("_BtnSelect", _BtnSelect);
    reader.Bind("_Progress", _Progress);
    reader.Bind("_ProgressFiller", _ProgressFiller);
    reader.Bind("_ProgressParticle", _ProgressParticle);
    reader.Bind("_ProgressLight", _ProgressLight);
    reader.Bind("_BuildingSprite", _BuildingSprite);
    reader.Bind("_AnimalSprite", _AnimalSprite);
    reader.Bind("_Name", _Name);
    reader.Bind("_LvNum", _LvNum);
    reader.Bind("_Desc", _Desc);
    reader.Bind("_UpgradeDescBefore", _UpgradeDescBefore);
    reader.Bind("_UpgradeDescAfter", _UpgradeDescAfter);
    reader.Bind("_ProgressDesc", _ProgressDesc);
    reader.Bind("_Price", _Price);
    reader.Bind("_SlotDesc", _SlotDesc);
}

}  // namespace bz
