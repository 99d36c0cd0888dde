/*
 * Offers a way out of a failed balloon: retry it, or skip the level. Both choices end in Leave,
 * which closes this window and publishes BalloonGameReset; CraftingView answers that message by
 * passing the level when the flag is true and starting it afresh when it is false. An unlock level
 * of zero or below counts as the tutorial, where the ad icon is hidden, the guide opens on top and
 * the skip costs nothing.
 */
#include "balloon/CraftingFailedView.h"

#include "ads/AdsServices.h"
#include "ads/VideoLoadingManager.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "screens/ScreenUtils.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

void Leave(bool isSkip) {
    UIManager::Instance().CloseWindow(WindowID::CraftingFailedView);
    MessageBus::Instance().Publish(Messages::BalloonGameReset{isSkip});
}

}  // namespace

void CraftingFailedView::Load(TemplateReader& reader) {
    reader.Bind("_AdIcon", _AdIcon);
    reader.Bind("_BtnSkip", _BtnSkip);
    reader.Bind("_BtnRetry", _BtnRetry);
    reader.Read("_RetryDelay", _RetryDelay);
}

void CraftingFailedView::Awake() {
    DefineMethod("ShowRetryBtn", [this] { ShowRetryBtn(); });
    UIManager::Instance().BindBtnEvent(_BtnSkip, [this] { OnSkipBtnClick(); });
    UIManager::Instance().BindBtnEvent(_BtnRetry, [this] { OnRetryBtnClick(); });
}

void CraftingFailedView::OnWindowOpen() {
    ScreenUtils::SetActive(_BtnRetry, false);
    const bool tutorial = CommonDataCollection::GameUnlockLv() <= 0;
    ScreenUtils::SetActive(_AdIcon, !tutorial);
    Scheduler& scheduler = GetWorld().GetScheduler();
    // Drops a timer left from an earlier opening, which would otherwise show the retry button
    // before the new delay has run.
    scheduler.CancelInvoke(*this, "ShowRetryBtn");
    scheduler.Invoke(*this, "ShowRetryBtn", _RetryDelay);
    if (tutorial) {
        CommonDataCollection::SetGuideStep(6);
        UIManager::Instance().OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
    }
}

void CraftingFailedView::ShowRetryBtn() {
    ScreenUtils::SetActive(_BtnRetry, true);
}

void CraftingFailedView::OnSkipBtnClick() {
    if (CommonDataCollection::GameUnlockLv() <= 0) {
        // The tutorial level is skipped for free.
        Leave(true);
        return;
    }
    ScreenUtils::DesignEvent("BalloonFailed", "Skip");
    // The level is skipped from the callback handed to the video call, so this window stays open
    // until then.
    VideoLoadingManager::PlayAds(
        "Video_BalloonFailedSkip", [](bool) { Leave(true); },
        [] { UIManager::Instance().ShowToast(ToastID::NO_ADS); });
}

void CraftingFailedView::OnRetryBtnClick() {
    ScreenUtils::DesignEvent("BalloonFailed", "Retry");
    ShowInterstitialAtCheckPoint("Inter_BalloonFailedRetry", 2);
    Leave(false);
}

}  // namespace bz
