// Adverts in the whole game on the local ad network (seeded, on the virtual clock): rewards
// paid once per watched video, the no-ads paths, interstitial pacing, the hourly cap, and the
// house advert windows as a player sees and closes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ScreensFixture.h"
#include "ads/AdvertViews.h"
#include "ads/LocalAdsHost.h"
#include "ads/TopOnAdManager.h"
#include "ads/VideoLoadingManager.h"
#include "numbers/TimeUtils.h"
#include "ads/RewardedVideoCap.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/RemoteConfigHolder.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/PlayerDataManager.h"
#include "screens/RewardViews.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Both the network's video length and the wait in WatchAndClose come from this value, so changing
// it keeps the two in step.
constexpr float kVideoSeconds = 3.0f;

const BaseCSVAutoModel& Base() {
    return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
}

// Runs the whole game over the local ad network with every load filled. Time passes only through
// Wait and the driver's clock commands, so the waits in the tests are chosen against the durations
// set in SetUp.
class AdsGame : public ScreensTest {
protected:
    // The base SetUp has to run first: it installs the fake adverts that the null calls below take
    // out again.
    void SetUp() override {
        ScreensTest::SetUp();
        // The game's own advert units over the local network, not the fixture's fakes.
        SetVideoAds(nullptr);
        SetInterstitialAds(nullptr);
        // Empty server configs leave the game on its built-in limits; a test that wants server
        // values sets them after this point.
        RemoteConfigHolder::Instance().SetInterstitialConfig({});
        RemoteConfigHolder::Instance().SetVideoConfig({});
        LocalAdNetworkSettings s;
        s.fillRate = 1.0;
        s.loadDelaySeconds = 0.5;
        s.rewardedSeconds = kVideoSeconds;
        s.interstitialCloseAfterSeconds = 2.0;
        // A fixed seed makes the network's draws the same on each run.
        s.seed = 5;
        ResetLocalAds(s);
    }
    // Residents 1 to 5 make five animals unlocked, which the tests of the board's video animal
    // count on: it is then offered at level 2.
    void PreparePlayer() override {
        ScreensTest::PreparePlayer();
        for (int animal = 1; animal <= 5; ++animal) {
            BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), animal);
        }
    }
    void OpenMenu() {
        UIManager::Instance().OpenWindow("MenuView", 3);
        Wait(0.1f);
    }
    // Null when no advert is up. Rewarded videos and interstitials open in the same window, so
    // this finds either of them.
    AdvertView* Advert() {
        return UIManager::Instance().GetOpenedWindowComponent<AdvertView>("AdvertView");
    }
    // The player watches the advert that is up to its end and closes it.
    void WatchAndClose() {
        // A failed ASSERT leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_NE(Advert(), nullptr) << Run("windows");
        // 3.0 + 0.2 s takes the video just past its end, where the close button must have
        // appeared.
        Wait(kVideoSeconds + 0.2f);
        ASSERT_TRUE(Resolve("AdvertView/_BtnClose")->ActiveInHierarchy());
        Run("press AdvertView/_BtnClose");
        Wait(0.3f);
        EXPECT_EQ(Advert(), nullptr);
    }
    // Does nothing unless BZ_ADS_SHOTS names a directory, so the tests need no renderer in a
    // normal run. The first picture creates the renderer and registers the screenshot command with
    // it; later pictures reuse both.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("BZ_ADS_SHOTS");
        if (!dir) {
            return;
        }
        if (!renderer) {
            renderer = std::make_unique<HeadlessRenderer>();
            RegisterScreenshotCommand(*driver, GetWorld(), *renderer);
        }
        std::filesystem::create_directories(dir);
        Run("screenshot " + (std::filesystem::path(dir) / (name + ".png")).string());
    }
    std::unique_ptr<HeadlessRenderer> renderer;
};

TEST_F(AdsGame, FreeGemsArePaidOnceForAWatchedVideo) {
    Start();
    OpenMenu();
    // The balance is taken before the press, so the check at the end measures just what this video
    // paid.
    const int gems = CommonDataCollection::Gems();
    Run("press MenuView/_BtnFreeGems");
    Wait(0.2f);
    WatchAndClose();
    // WatchAndClose returns soon after the close; two more seconds give a second payment time to
    // show up, which the exact sum below would catch.
    Wait(2.0f);
    EXPECT_EQ(CommonDataCollection::Gems(), gems + Base().ad_gem_num);
    EXPECT_EQ(CommonDataCollection::WatchVideoCount(), 1);
}

TEST_F(AdsGame, ABoostStartsAfterAWatchedVideo) {
    Start();
    OpenMenu();
    Run("press MenuView/_BtnTapRevenue");
    Wait(0.2f);
    // Pressing the button must not start the boost; it becomes active only once the video has been
    // watched and closed.
    EXPECT_FALSE(PlayerDataManager::Instance().IsPropActive(TAP_REVENUE));
    WatchAndClose();
    EXPECT_TRUE(PlayerDataManager::Instance().IsPropActive(TAP_REVENUE));
}

TEST_F(AdsGame, OfflineEarningsAreTripledOnceEvenWhenTheWindowClosesDuringTheVideo) {
    Start();
    // Moves the last-seen time back 3600 s, so the window has an hour of earnings to offer.
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 3600);
    UIManager::Instance().OpenWindow("OfflineView", 4);
    Wait(0.1f);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<OfflineView>("OfflineView");
    ASSERT_NE(view, nullptr);
    // Copied now because the window is closed before the final check, and the view must not be
    // read after that.
    const BigNumber reward = view->reward;
    const BigNumber coins = CommonDataCollection::Coins();
    Run("press OfflineView/_BtnVideo");
    Wait(0.2f);
    ASSERT_NE(Advert(), nullptr);
    // Something closes the pop-up while the advert plays; the reward still arrives, once.
    UIManager::Instance().CloseWindow("OfflineView");
    WatchAndClose();
    Wait(2.0f);
    // Three times the reward in total, not three times on top of a normal claim: with 100 coins
    // and a reward of 50 the balance must be 250.
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + reward * 3.0);
}

TEST_F(AdsGame, TheBoardGivesItsVideoAnimalOncePerWatchedVideo) {
    Start();
    // Counts the pits that hold an animal; level 0 marks an empty one.
    const auto pits = [] {
        int filled = 0;
        for (const auto& pit : AnimalDataManager::Instance().PitData()) {
            filled += pit.level > 0 ? 1 : 0;
        }
        return filled;
    };
    const int before = pits();
    Run("press MergeView/_CurrBtn");
    Wait(0.2f);
    // The advert is up but not finished, so the board must still be unchanged.
    EXPECT_EQ(pits(), before);
    WatchAndClose();
    Wait(1.0f);
    EXPECT_EQ(pits(), before + 1);
    // The animal lands in the first pit at level 2, the level on offer with five animals unlocked.
    EXPECT_EQ(AnimalDataManager::Instance().PitData()[0].level, 2);
}

TEST_F(AdsGame, ClosingAVideoEarlyAsksFirstAndThenPaysNothing) {
    Start();
    OpenMenu();
    const int gems = CommonDataCollection::Gems();
    Run("press MenuView/_BtnFreeGems");
    // One second into a three-second video: the skip button works, while the close button is still
    // hidden.
    Wait(1.0f);
    ASSERT_NE(Advert(), nullptr);
    EXPECT_FALSE(Resolve("AdvertView/_BtnClose")->ActiveInHierarchy());
    Run("press AdvertView/_BtnSkip");
    EXPECT_TRUE(Resolve("AdvertView/_ConfirmPanel")->ActiveInHierarchy());
    EXPECT_EQ(Resolve("AdvertView/_Question")->GetComponent<Text>()->text,
              "Close and lose the reward?");
    // Resume: the video goes on where it was.
    Run("press AdvertView/_BtnResume");
    EXPECT_FALSE(Resolve("AdvertView/_ConfirmPanel")->ActiveInHierarchy());
    // The second skip shows that resuming did not use up the question; this time the player
    // confirms.
    Run("press AdvertView/_BtnSkip");
    Run("press AdvertView/_BtnConfirmClose");
    Wait(2.0f);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(CommonDataCollection::Gems(), gems);
    // Giving up a video differs from having none, so the no-ads toast must not appear. The loader
    // must also be idle again, or it would still be holding the abandoned request.
    EXPECT_NE(LastToast(), "No ads available now!");
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
}

TEST_F(AdsGame, WithNoFillEveryVideoButtonEndsInTheNoAdsToast) {
    // Changes the fill rate alone and keeps the other settings. This comes before Start so that no
    // advert can already be loaded when the button is pressed.
    LocalAdNetworkSettings none = LocalAds().Settings();
    none.fillRate = 0.0;
    ResetLocalAds(none);
    Start();
    OpenMenu();
    const int gems = CommonDataCollection::Gems();
    Run("press MenuView/_BtnFreeGems");
    // Half a second in, the game is still waiting for an advert behind the loading window. The six
    // seconds that follow outlast that wait, after which the window must be gone and the toast
    // shown.
    Wait(0.5f);
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(CommonDataCollection::Gems(), gems);
}

TEST_F(AdsGame, OfflineClaimShowsItsInterstitialAtTheCheckpointAndTheServerChangesTheLimit) {
    Start();
    // Plays one offline claim without the video and tells whether an interstitial followed. If one
    // did, it is closed after 2.1 s, just past the two seconds its close button takes to appear,
    // so the next claim starts from a clear screen.
    auto claimWithoutVideo = [this] {
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 3600);
        UIManager::Instance().OpenWindow("OfflineView", 4);
        Wait(2.1f);
        Run("press OfflineView/_BtnClaim");
        Wait(0.2f);
        const bool shown = Advert() != nullptr;
        if (shown) {
            Wait(2.1f);
            Run("press AdvertView/_BtnClose");
        }
        Wait(1.2f);
        return shown;
    };
    // The elements of a braced list are evaluated from left to right, so the three claims run in
    // this order. The count goes 1, then 2, which shows the advert and starts the count again,
    // then 1.
    EXPECT_EQ((std::vector<bool>{claimWithoutVideo(), claimWithoutVideo(), claimWithoutVideo()}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(CommonDataCollection::WatchInterCount(), 1);

    InterstitialConfig config;
    // The map is optional and has to be created before a limit can be put into it.
    config.IntervalTest.emplace();
    (*config.IntervalTest)["Inter_Offline"] = 3;
    RemoteConfigHolder::Instance().SetInterstitialConfig(config);
    // The stored count is 1 from the third claim: two more reach the server's limit of 3.
    EXPECT_EQ((std::vector<bool>{claimWithoutVideo(), claimWithoutVideo()}),
              (std::vector<bool>{false, true}));
}

TEST_F(AdsGame, TheIdleInterstitialComesAfterTheQuietPeriodAndNotBefore) {
    Start();
    const float quiet = Base().static_inter_int;
    ASSERT_GT(quiet, 2.0f);
    // Stops 2.5 s short of the quiet period, then polls in steps of 0.1 s for up to 3 s. With a
    // period of 30 s, no advert may be up at 27.5 s and one must come by about 30.5 s.
    Wait(quiet - 2.5f);
    EXPECT_EQ(Advert(), nullptr);
    for (int i = 0; i < 30 && !Advert(); ++i) {
        Wait(0.1f);
    }
    ASSERT_NE(Advert(), nullptr);
    // The analytics event shows that the idle timer opened this advert and not some other trigger.
    EXPECT_NE(std::find(analytics.events.begin(), analytics.events.end(), "Global:Static"),
              analytics.events.end());
    // An interstitial's close button comes after two seconds.
    EXPECT_FALSE(Resolve("AdvertView/_BtnClose")->ActiveInHierarchy());
    Wait(2.1f);
    EXPECT_TRUE(Resolve("AdvertView/_BtnClose")->ActiveInHierarchy());
    Run("press AdvertView/_BtnClose");
    Wait(0.3f);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(CommonDataCollection::WatchInterCount(), 1);
}

TEST_F(AdsGame, RewardedVideosStopAtTheHourlyCapUntilTheNextHour) {
    // With no server config each placement has its own built-in cap; the server value set below
    // replaces the one for its placement.
    EXPECT_EQ(RewardedVideoCap::CapOf("Video_MainFreeAnimal"), 10);
    EXPECT_EQ(RewardedVideoCap::CapOf("Video_MainTapRevenue"), 30);
    VideoConfig server;
    server.HourlyCap.emplace();
    (*server.HourlyCap)["Video_MainTapRevenue"] = 1;
    RemoteConfigHolder::Instance().SetVideoConfig(server);
    EXPECT_EQ(RewardedVideoCap::CapOf("Video_MainTapRevenue"), 1);

    // Start at the top of an hour so the test cannot cross one by accident.
    clock.AdvanceWallClock(static_cast<double>(3600 - TimeUtils::GetCurrentUTCSeconds() % 3600 + 1));
    Start();
    OpenMenu();
    Run("press MenuView/_BtnTapRevenue");
    Wait(0.2f);
    WatchAndClose();
    // One video has used up the server's cap of 1, so the next press must end in the toast with no
    // advert.
    EXPECT_EQ(RewardedVideoCap::CountThisHour("Video_MainTapRevenue"), 1);
    Run("press MenuView/_BtnTapRevenue");
    Wait(0.2f);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(LastToast(), "No ads available now!");
    Wait(3.0f);

    // A full hour on, the count belongs to a new hour and the same button works again.
    Run("advance-clock 3600");
    Run("press MenuView/_BtnTapRevenue");
    Wait(0.2f);
    EXPECT_NE(Advert(), nullptr);
}

// Scripted through the driver as a player plays it: the board's video pit and its video
// purchase mode, each paid once per watched house video, read back from the stored state.
TEST_F(AdsGame, TheVideoPitAndTheVideoPurchaseModeWorkOverTheLocalNetwork) {
    Start();
    // Each call runs the driver's state command afresh, so every check sees the state of that
    // moment.
    auto state = [this] { return nlohmann::json::parse(Run("state")); };
    // Six open pits have indices 0 to 5, which makes index 6 the first locked one, tapped next.
    ASSERT_EQ(state()["common"]["GridsCount"], 6);
    Run("tap-node MergeView/_PitsTranform/6");  // the first locked pit offers itself for a video
    Wait(0.2f);
    WatchAndClose();
    Wait(1.0f);
    EXPECT_EQ(state()["common"]["GridsCount"], 7);
    EXPECT_NE(std::find(analytics.events.begin(), analytics.events.end(), "Main_Grid_Unlock:Click"),
              analytics.events.end());

    // The focused level 2 of 5 unlocked is bought for a video.
    Run("press MergeView/_CurrBtn");
    Wait(0.2f);
    WatchAndClose();
    Wait(1.0f);
    const nlohmann::json after = state();
    // One video opened the pit and one bought the animal. The second must not open another pit, so
    // the count stays at 7.
    EXPECT_EQ(after["common"]["WatchVideoCount"], 2);
    EXPECT_EQ(after["common"]["GridsCount"], 7);
    // Searches the dumped text, so the check does not depend on which pit received the animal.
    EXPECT_EQ(after["MergeDataCollection"].dump().find("\"level\":2") != std::string::npos,
              true)
        << after["MergeDataCollection"].dump();
}

// While the banner shows, its 960 x 150 strip at the top is its own: the menu's counters and
// buttons and the board's pits lie below it, and the board gives the menu its room.
TEST_F(AdsGame, TheBannerStripStaysFreeAndTheScreensComeBackWhenItGoes) {
    Start();
    OpenMenu();
    Wait(1.0f);
    UIManager& ui = UIManager::Instance();
    Node* banner = ui.GetSceneObject("BannerAdView");
    ASSERT_TRUE(banner && banner->ActiveInHierarchy()) << Run("windows");
    EXPECT_EQ(banner->RectSize(), glm::vec2(960.0f, 150.0f));
    // World y grows upwards: the strip reaches from 1770 to the screen's top edge at 1920, and
    // whatever should lie below it needs a top of at most 1770.
    const Rect strip = banner->WorldRect();
    EXPECT_FLOAT_EQ(strip.Max().y, 1920.0f);
    EXPECT_FLOAT_EQ(ui.TopInset(), 150.0f);
    const std::vector<std::string> top{"MenuView/_PlayerLv", "MenuView/_CoinsNum",
                                       "MenuView/_GemsNum",  "MenuView/_BtnSetting",
                                       "MenuView/_BtnMap",   "MenuView/_BtnFreeGems"};
    for (const std::string& path : top) {
        // Half a unit of slack absorbs rounding in the layout.
        EXPECT_LE(Resolve(path)->WorldRect().Max().y, strip.min.y + 0.5f) << path;
    }
    // The comparisons are strict, so rectangles that only share an edge do not count as
    // overlapping.
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y &&
               b.min.y < a.Max().y;
    };
    // Pits are addressed by child index, 0 to 11, so locked ones are checked as well as open ones.
    for (int i = 0; i < 12; ++i) {
        const Rect pit = Resolve("MergeView/_PitsTranform/" + std::to_string(i))->WorldRect();
        EXPECT_LE(pit.Max().y, strip.min.y) << i;
        for (const char* button : {"MenuView/_BtnScenery", "MenuView/_BtnUpgrade"}) {
            EXPECT_FALSE(overlaps(pit, Resolve(button)->WorldRect())) << button << " on pit " << i;
        }
    }

    // A hidden banner gives the strip back: the top bar returns to the top edge.
    const float coinsTop = Resolve("MenuView/_CoinsNum")->WorldRect().Max().y;
    // Hidden through the network and not through the window, so the test also covers the path from
    // the network's call to the layout.
    LocalAds().hideBannerAd(TopOnAdManager::Instance().BannercsAdsTopOn.PlacementId());
    EXPECT_FLOAT_EQ(ui.TopInset(), 0.0f);
    // The whole inset is given back: the counter rises by exactly the strip's height of 150.
    EXPECT_FLOAT_EQ(Resolve("MenuView/_CoinsNum")->WorldRect().Max().y, coinsTop + 150.0f);
    EXPECT_GT(Resolve("MenuView/_CoinsNum")->WorldRect().Max().y, strip.min.y);
}

// The game's timer reloads the banner every 20 s; each reload shows another house creative.
TEST_F(AdsGame, TheBannerChangesItsCreativeEveryTwentySecondsOfPlay) {
    Start();
    OpenMenu();
    Wait(1.0f);
    Node* banner = UIManager::Instance().GetSceneObject("BannerAdView");
    ASSERT_NE(banner, nullptr);
    auto* view = banner->GetComponent<BannerAdView>();
    const int first = view->Creative();
    // With OpenMenu's 0.1 s and the earlier second, the checks fall at 16.1, 20.1 and 40.1 s after
    // Start, on either side of the reload at 20 s and just after the one at 40 s.
    Wait(15.0f);
    EXPECT_EQ(view->Creative(), first) << "no reload before 20 s";
    Wait(4.0f);
    const int second = view->Creative();
    EXPECT_NE(second, first);
    Wait(20.0f);
    // Compared with the second creative only, so the first one may come round again.
    EXPECT_NE(view->Creative(), second);
    EXPECT_EQ(banner->RectSize(), glm::vec2(960.0f, 150.0f));
}

// Pictures of the three advert forms over the main screen (BZ_ADS_SHOTS=DIR to write them).
TEST_F(AdsGame, Screenshots) {
    // Without BZ_ADS_SHOTS the same steps still run, ending in the check that an interstitial is
    // up.
    Start();
    OpenMenu();
    Wait(1.0f);
    Shot("banner_over_main");
    Run("press MenuView/_BtnSetting");
    Wait(0.6f);
    Shot("banner_over_settings");
    Run("press SettingView/_BtnClose");
    Wait(0.6f);
    Run("press MenuView/_BtnFreeGems");
    // 1.2 s into a three-second video, so the picture shows it still running.
    Wait(1.2f);
    Shot("rewarded_advert");
    Run("press AdvertView/_BtnSkip");
    Wait(0.3f);
    Shot("rewarded_close_early");
    Run("press AdvertView/_BtnConfirmClose");
    Wait(1.0f);
    // Asks for the interstitial directly, so the picture does not depend on the game's pacing
    // rules.
    TopOnAdManager::Instance().InterstitialAdsTopOn.ShowAds("Inter_MainInvalidOps");
    // Past the two seconds after which the close button appears, so the picture includes it.
    Wait(2.3f);
    Shot("interstitial_advert");
    ASSERT_NE(Advert(), nullptr);
}

}  // namespace
}  // namespace bz::test
