/*
 * Puts the fakes into the game and brings it to a playable state. The ad fakes go in once the
 * harness is set up, the analytics fake while components are registered. Start writes the player's
 * state before launching, so the game loads with it; a test changes that state afterwards or by
 * overriding PreparePlayer.
 */
#include "ScreensFixture.h"

#include "ads/AdUnits.h"
#include "ads/AdsServices.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "screens/ScreenComponents.h"
#include "screens/SettingView.h"
#include "shell/windows/WindowID.h"

namespace bz::test {

void ScreensTest::SetUp() {
    GameHarness::SetUp();
    SetVideoAds(&video);
    SetInterstitialAds(&interstitial);
}

void ScreensTest::TearDown() {
    // Reports still in flight are delivered before the harness takes the game down.
    video.Flush();
    GameHarness::TearDown();
}

void ScreensTest::RegisterComponents() {
    RegisterScreenComponents();
    InstallAdsServices();
    InstallDesktopReview();
    SetAnalyticsService(&analytics);
}

void ScreensTest::PreparePlayer() {
    CommonDataCollection::SetIsNewUser(false);
    CommonDataCollection::SetGuideStep(16);
    CommonDataCollection::SetGameLv(5);
    CommonDataCollection::SetGameUnlockLv(5);
    CommonDataCollection::SetGridsCount(6);
    CommonDataCollection::SetPlayerLv(1);
    CommonDataCollection::SetCoins(BigNumber("1000000"));
    CommonDataCollection::SetGems(100);
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
}

void ScreensTest::Start(bool expectBoard) {
    PreparePlayer();
    if (expectBoard) {
        LaunchTo(WindowID::MergeView, 2.0f);
    } else {
        Launch();
        Step(2.0f);
    }
}

void ScreensTest::Wait(float seconds) {
    video.Flush();
    Step(seconds);
}

}  // namespace bz::test
