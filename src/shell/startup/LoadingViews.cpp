#include "shell/startup/LoadingViews.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "engine/Template.h"
#include "engine/World.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/PlayerDataManager.h"
#include "shell/tutorial/GuideView.h"
#include "shell/widgets/ProgressBar.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {

void LoadingView::Update() {
    currentValue += GetWorld().GetTime().deltaTime;
    if (currentValue < LOADING_TIME) {
        if (_PB) {
            _PB->UpdateFill(currentValue / LOADING_TIME);
        }
        return;
    }
    if (!progressEnd) {
        progressEnd = true;
        OnLoadingComplete();
    }
}

void LoadingView::OnLoadingComplete() {
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::LoadingView, false);
    // From here on some window is always open: whatever fails to open, the island and the
    // board take over.
    ui.SetBlankScreenFallback([] {
        UIManager& manager = UIManager::Instance();
        manager.OpenWindow(WindowID::PlanetUIView, UILayer::OVERLAY);
        manager.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
    });
    if (CommonDataCollection::IsNewUser()) {
        // The first-run values land together: a kill half-way must not leave a player who is
        // no longer new but has no pits.
        StoreBatch batch;
        CommonDataCollection::SetInstallVersion(CommonDataCollection::AppVersion());
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGameLv(1);
        CommonDataCollection::SetGameUnlockLv(0);
        CommonDataCollection::SetFreeCoinsCount(20);
        try {
            CommonDataCollection::SetGridsCount(
                AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().grid_init_num);
        } catch (const std::exception& e) {
            // The board then starts with its pit count unset; the player still gets in.
            spdlog::error("LoadingView: settings table unreadable: {}", e.what());
        }
        // The first animal is earned in the first balloon level, under the tutorial.
        ui.OpenWindow(WindowID::CraftingView, UILayer::DEFAULT);
        ui.OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
        return;
    }
    if (CommonDataCollection::GameUnlockLv() > 0) {
        const int32_t step = CommonDataCollection::GuideStep();
        ui.OpenWindow(WindowID::PlanetUIView, UILayer::OVERLAY);
        if (step >= 8 && step <= 10) {
            // Left during the building lesson: back on the screens that lesson stands on.
            ui.OpenWindow(WindowID::BuildingView, UILayer::OVERLAY);
            if (step == 9) {
                ui.OpenWindow(WindowID::AnimalSelectView, UILayer::OVERLAY_UPPER);
            }
        } else {
            ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
        }
        if (GuideView::ResumesAfterRestart(step)) {
            ui.OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
        }
        PlayerDataManager::Instance().AttemptOpenOfflineView();
        return;
    }
    // Left during the first balloon level: the tutorial starts over.
    CommonDataCollection::SetGuideStep(0);
    ui.OpenWindow(WindowID::CraftingView, UILayer::DEFAULT);
    ui.OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
}

void LoadingView::Load(TemplateReader& reader) {
    reader.Bind("_PB", _PB);
}

}  // namespace bz
