/*
 * Launches the whole game headless and checks what its startup does for new, returning and
 * interrupted players. A test first writes the stored player values it needs, then calls Launch,
 * and then moves virtual time on with Step; values set after the launch would come too late to
 * steer it. Results are read from the recorded window requests, the recorded platform calls, the
 * stored collections and the answers of the driver commands. Loading takes about 1.5 seconds, so a
 * step of 1.7 seconds carries a test past the loading window.
 */
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ShellFixture.h"
#include "support/LogCapture.h"
#include "engine/Assets.h"
#include "engine/TimerComponent.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "platform/PlatformServices.h"
#include "rules/PlayerDataManager.h"
#include "shell/startup/GameManager.h"
#include "shell/startup/LoadingViews.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class StartupTest : public GameTest {};

// Fails on each update it receives, so the number of logged failures tells how often it was
// called.
class ThrowsOnUpdate final : public Component {
public:
    void Update() override { throw std::runtime_error("broken on purpose"); }
};

TEST_F(StartupTest, AComponentThatThrowsIsSwitchedOffWithOneLineAndTheGameGoesOn) {
    LogCapture log;
    Launch();
    ThrowsOnUpdate& broken = GetWorld().CreateNode("Broken").AddComponent<ThrowsOnUpdate>();
    // Many frames pass here. A single logged line therefore shows that the component was disabled
    // after its first exception and not called again.
    Step(1.7f);
    EXPECT_FALSE(broken.Enabled());
    EXPECT_EQ(log.Count("Broken: ThrowsOnUpdate.Update failed: broken on purpose"), 1);
    // The loading window still ran its course and handed over.
    EXPECT_FALSE(IsOpen("LoadingView"));
    EXPECT_TRUE(CDC::GameLv() >= 1);
    EXPECT_TRUE(Has(requests, "CraftingView@1"));
}

TEST_F(StartupTest, FirstLaunchHoldsTheLoadingWindowThenStoresTheFirstRunValues) {
    Launch();
    Step(kFrame);
    EXPECT_EQ(Run("windows"), R"({"open":[{"id":"LoadingView","layer":4}],"scene":[]})");
    // Just short of the loading time: the window is still open and the player still counts as new.
    // The next 0.2 seconds cross the end, and only then are the first-run values expected.
    Step(1.4f);
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("LoadingView"));
    EXPECT_TRUE(CDC::IsNewUser());

    Step(0.2f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("LoadingView"));
    const auto state = nlohmann::json::parse(Run("state"));
    const auto& common = state.at("common");
    EXPECT_EQ(common.at("IsNewUser"), false);
    EXPECT_EQ(common.at("GameUnlockLv"), 0);
    EXPECT_EQ(common.at("GameLv"), 1);
    EXPECT_EQ(common.at("FreeCoinsCount"), 20);
    // The starting number of grids comes from the tables, so the test follows a table change
    // without an edit.
    EXPECT_EQ(common.at("GridsCount"),
              AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().grid_init_num);
    EXPECT_EQ(common.at("InstallVersion"), CDC::AppVersion());
    for (const char* name :
         {"MergeDataCollection", "MergeCountDataCollection", "LevelUpDataCollection",
          "BuildingDataCollection", "AdsDataCollection", "AdjustDataCollection"}) {
        EXPECT_TRUE(state.contains(name)) << name;
    }
    // Guards the iterator arithmetic below, which needs at least three entries.
    ASSERT_GE(requests.size(), 3u);
    // Requests are recorded when asked for, whether or not the window then opens, so CraftingView
    // appears here even if it could not be shown.
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 3),
              (std::vector<std::string>{"LoadingView@4", "CraftingView@1", "GuideView@10"}));
    // Without a balloon level to show, the island and the board take over.
    if (!UIManager::Instance().IsWindowOpened("CraftingView")) {
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 3, requests.end()),
                  (std::vector<std::string>{"PlanetUIView@3", "MergeView@3"}));
    }
}

TEST_F(StartupTest, LoadingCompletesExactlyOnce) {
    Launch();
    Step(kFrame);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<LoadingView>("LoadingView");
    ASSERT_NE(view, nullptr);
    Step(0.75f);
    // One frame plus 0.75 seconds is about half of the loading time; the tolerance of 0.05 absorbs
    // the frame rounding.
    EXPECT_NEAR(view->CurrentValue() / LoadingView::LOADING_TIME, 0.5f, 0.05f);
    // Goes far beyond the end of loading, so a completion that fired again on later frames would
    // show up as a second CraftingView request.
    Step(3.0f);
    EXPECT_TRUE(view->ProgressEnd());
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "CraftingView@1"), 1);
}

TEST_F(StartupTest, ReturningPlayerIsAskedForTheIslandAndTheBoard) {
    CDC::SetIsNewUser(false);
    // With a level already unlocked the start skips the balloon level. The exact comparison below
    // also proves that neither CraftingView nor GuideView was asked for.
    CDC::SetGameUnlockLv(2);
    Launch();
    Step(1.7f);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"LoadingView@4", "PlanetUIView@3", "MergeView@3"}));
    // That they open is the whole game's test (tests/look/GameStartTests.cpp): here their
    // components are not registered.
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("LoadingView"));
}

TEST_F(StartupTest, PlayerWhoLeftDuringTheFirstBalloonLevelRestartsTheTutorial) {
    CDC::SetIsNewUser(false);
    // No longer a new player, yet nothing unlocked: this pair marks someone who left during the
    // first balloon level. The saved guide step 5 is dropped to 0 and the tutorial windows are
    // requested again.
    CDC::SetGameUnlockLv(0);
    CDC::SetGuideStep(5);
    Launch();
    Step(1.7f);
    EXPECT_EQ(CDC::GuideStep(), 0);
    EXPECT_TRUE(Has(requests, "CraftingView@1"));
    EXPECT_TRUE(Has(requests, "GuideView@10"));
}

TEST_F(StartupTest, InstallVersionDecidesWhetherTheTutorialCountsAsDone) {
    struct Case {
        std::string installed;
        int expectedStep;
    };
    // Each case starts at guide step 3. Only an install version that can be read and is older than
    // the app moves it to 16.
    const std::vector<Case> cases{
        {"0.0.9", 16},           // older than the app: updated since install
        {CDC::AppVersion(), 3},  // same version: untouched
        {"99.0.0", 3},           // newer: untouched
        {"", 3},                 // empty: untouched
        {"not.a.version", 3},    // unreadable: logged and left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        CDC::SetIsNewUser(false);
        CDC::SetGuideStep(3);
        CDC::SetInstallVersion(c.installed);
        // The previous round's game is torn down before the next launch, which then starts with
        // the values just set.
        app.reset();
        Launch();
        // One frame is enough for the version check to have taken effect.
        Step(kFrame);
        EXPECT_EQ(CDC::GuideStep(), c.expectedStep);
    }
}

TEST_F(StartupTest, LaunchSetsUpTheDeviceAndStartsTheServicesInOrder) {
    Launch();
    EXPECT_EQ(Display().SleepTimeout(), -1);
    EXPECT_EQ(Display().TargetFrameRate(), 60);
    // The placements come from the shipped common configuration.
    const AdPlacementIds& ids = GameManager::Instance().AdPlacements();
    // Compares the full list, so an extra, missing or reordered call fails. It also shows that no
    // login has happened yet; that comes with the first frame.
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"init", "init", "sdk app-id", "video " + ids.video,
                                        "inter " + ids.interstitial, "banner " + ids.banner}));
    Step(kFrame);
    EXPECT_EQ(platform.calls.back(), "login");
    EXPECT_EQ(Display().Orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(SoundManager::Instance().musicPlayer->Clip(), "Audio/Music/BGM_GAME");
    for (const std::string& text : {ids.video, ids.interstitial, ids.banner}) {
        // Checked first, so that the character tests below have something to index. The expected
        // form is one lower-case letter followed by 13 hexadecimal digits.
        ASSERT_EQ(text.size(), 14u) << text;
        EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'z');
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 1), std::string::npos);
    }
    EXPECT_NE(ids.video, ids.interstitial);
    EXPECT_NE(ids.interstitial, ids.banner);
}

TEST_F(StartupTest, ABrokenCommonConfigLeavesOnlyTheBadPlacementsEmpty) {
    // The asset root is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const std::filesystem::path previousRoot = Assets::Root();
    const std::filesystem::path root = dir / "assets";
    std::filesystem::create_directories(root / "Config");
    Assets::SetRoot(root);
    struct Case {
        const char* file;  // nullptr: no file at all
        AdPlacementIds expected;
    };
    // From worst to mildest: no file, text that is not JSON, JSON that is not an object, and one
    // value of the wrong type. In the last, the number 7 gives an empty interstitial id while "v"
    // and "b" on either side survive.
    const std::vector<Case> cases{
        {nullptr, {}},
        {"not json", {}},
        {R"(["a"])", {}},
        {R"({"VideoPlacementId": "v", "InterstitialPlacementId": 7, "BannerPlacementId": "b"})",
         {"v", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        // Removes the previous case's file, so that the case without a file really has none; a
        // file that is already missing is no error.
        std::filesystem::remove(root / "Config/CommonConfig.json");
        if (c.file) {
            std::ofstream(root / "Config/CommonConfig.json") << c.file;
        }
        // Static and reading the file on each call, so the cases need no launched game.
        const AdPlacementIds ids = GameManager::LoadAdPlacementIds();
        EXPECT_EQ(ids.video, c.expected.video);
        EXPECT_EQ(ids.interstitial, c.expected.interstitial);
        EXPECT_EQ(ids.banner, c.expected.banner);
    }
    Assets::SetRoot(previousRoot);
}

TEST_F(StartupTest, TimerTicksDriveAdPacingAndATouchResetsTheIdleTime) {
    Launch();
    Step(2.5f);
    // 2.5 seconds hold at least two ticks of about one second each, and each tick's length is what
    // the ad services receive.
    ASSERT_GE(platform.videoTicks.size(), 2u);
    EXPECT_EQ(platform.videoTicks.size(), platform.bannerTicks.size());
    EXPECT_NEAR(platform.videoTicks.back(), 1.0f, 0.05f);
    // The idle time has built up over the untouched 2.5 seconds; the bounds leave room for the
    // part of a second not yet ticked.
    EXPECT_GT(PlayerDataManager::Instance().StaticInterDelta(), 1.5f);
    EXPECT_LT(PlayerDataManager::Instance().StaticInterDelta(), 2.5f);
    EXPECT_TRUE(GameManager::Instance()._Timer->IsRunning());

    backend->FingerDown(0, {540.0f, 1500.0f});
    // The touch takes effect when a frame runs, which brings the idle time from around 2 seconds
    // back to near zero.
    Step(kFrame);
    EXPECT_LT(PlayerDataManager::Instance().StaticInterDelta(), 0.5f);
}

TEST_F(StartupTest, PauseAndQuitStoreTheOfflineTimestampAndResumeReports) {
    Launch();
    Step(kFrame);
    // Moves the wall clock without running frames, so the timestamp must be taken at the pause
    // itself and not from an earlier frame.
    clock.AdvanceWallClock(100.0);
    app->GetWorld().NotifyPause(true);
    // The timestamp is kept in whole seconds, with the milliseconds cut off.
    const int64_t paused = clock.UtcMilliseconds() / 1000;
    EXPECT_EQ(CDC::OfflineTimestamp(), paused);
    // Stored at once: a fresh load of the collection sees it.
    ResetCollectionInstances();
    EXPECT_EQ(CDC::OfflineTimestamp(), paused);

    // Forgets the startup calls, so that the comparison sees only what resuming triggers.
    platform.calls.clear();
    app->GetWorld().NotifyPause(false);
    EXPECT_EQ(platform.calls, std::vector<std::string>{"active"});

    clock.AdvanceWallClock(50.0);
    app->GetWorld().NotifyQuit();
    // Quitting overwrites the paused time. Adding 50 whole seconds leaves the cut-off fraction
    // alone, so the difference is exactly 50.
    EXPECT_EQ(CDC::OfflineTimestamp(), paused + 50);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

TEST_F(StartupTest, DriverPathsReachWindowsBoundFieldsAndChildren) {
    Launch();
    Step(kFrame);
    // A path that cannot be resolved gives an answer beginning with "error: " and does not end the
    // run; the seven characters compared are that prefix.
    EXPECT_EQ(Run("press LoadingView/_PB/Nope").substr(0, 7), "error: ");
    EXPECT_EQ(Run("tap-node Nowhere").substr(0, 7), "error: ");
    std::string error;
    // A path step can name a field bound in the window: _PB leads to the node whose own name is
    // "Bar".
    Node* bar = app->ResolvePath("LoadingView/_PB", error);
    ASSERT_NE(bar, nullptr) << error;
    EXPECT_EQ(bar->Name(), "Bar");
    Node* label = app->ResolvePath("LoadingView/_PB/Label", error);
    ASSERT_NE(label, nullptr) << error;
    EXPECT_EQ(label->Name(), "Label");
    // Steps may also be a node's name or a child's index, so Bar/0 is the first child of the same
    // node that _PB reaches.
    EXPECT_EQ(app->ResolvePath("LoadingView/Bar/0", error)->Name(), "Fill");
    EXPECT_EQ(Run("tap-node LoadingView/_PB"), "ok");
    // The driver goes on after an error.
    EXPECT_EQ(Run("windows"), R"({"open":[{"id":"LoadingView","layer":4}],"scene":[]})");
}

}  // namespace
}  // namespace bz::test
