// The mediation wrapper over the local ad network in a bare world: counters and milestones,
// the banner refresh, failures, and every SDK event acted on from the main thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ads/AdsServices.h"
#include "ads/LocalAdsHost.h"
#include "ads/MainThreadDispatcher.h"
#include "ads/TopOnAdManager.h"
#include "ads/VideoLoadingManager.h"
#include "analytics/AdjustHelper.h"
#include "analytics/AnalyticsServices.h"
#include "analytics/DebugExt.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "persistence/state/AdjustDataCollection.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "platform/DesktopAnalyticsSdk.h"
#include "support/TestSupport.h"

namespace bz::test {
namespace {

// The three ids differ only in their last character, which gives each ad format a placement of its
// own.
const std::string kVideo = "b1f6c2a9d3e7a0";
const std::string kInter = "b1f6c2a9d3e7a1";
const std::string kBanner = "b1f6c2a9d3e7a2";

// Gives each test a freshly reset local network with fixed timings and a World that moves time.
// Tests start loads and shows through Ads(), let time pass with Step(), then read counters,
// callbacks or Milestones(). An event the network raises has no effect until a world frame has
// run.
class Wrapper : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        LocalAdNetworkSettings s;
        // These values set the waits in the tests. With every request filled after 0.5 s,
        // Step(0.6f) is enough for a load, and a 3 s video is still playing 2.9 s after it starts.
        s.fillRate = 1.0;
        s.loadDelaySeconds = 0.5;
        s.rewardedSeconds = 3.0;
        s.seed = 3;
        network = &ResetLocalAds(s);
        network->SetPresenter(nullptr);  // no windows here: adverts play out on their own
        AdNetworkHost::Ensure();
        AdjustHelper::Instance().Init();
        // Cleared last, so Milestones() holds only what the test itself causes and nothing
        // recorded during the setup above.
        DesktopEventLog().ClearMemory();
    }
    // Frames of dt game seconds; the host moves the network and runs the SDK's events.
    void Step(float seconds, float dt = 0.05f) {
        // The small tolerance absorbs float error in t. Without it, twelve additions of 0.05 could
        // end just under 0.6 and let a thirteenth frame run. A time that is no multiple of dt is
        // rounded up to a whole frame.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            world.Step(dt);
        }
    }
    // The attribution events recorded, by name.
    std::vector<std::string> Milestones() const {
        std::vector<std::string> names;
        for (const auto& e : DesktopEventLog().Events("attribution")) {
            // An event without this member gives an empty name, which then shows up as a mismatch
            // in the comparison instead of throwing.
            names.push_back(e.value("event", ""));
        }
        return names;
    }
    TopOnAdManager& Ads() { return TopOnAdManager::Instance(); }

    World world;
    LocalAdNetwork* network = nullptr;
};

TEST_F(Wrapper, ShowingAVideoThatIsNotReadyShowsNothingButStartsALoad) {
    Ads().InitVideoAds(kVideo);
    EXPECT_FALSE(Ads().VideoAdsTopOn.IsReady());
    Ads().VideoAdsTopOn.ShowAds("Video_MainFreeGems");
    Step(0.6f);
    EXPECT_TRUE(Ads().VideoAdsTopOn.IsReady());
    EXPECT_EQ(CommonDataCollection::WatchVideoCount(), 0);
    // The video is ready by now but does not play: a show request made too early is not remembered
    // until the load finishes.
    EXPECT_TRUE(network->ShowingId().empty());
}

TEST_F(Wrapper, AWatchedVideoCompletesOnceOnTheMainThreadAndSendsTheFirstMilestone) {
    Ads().InitVideoAds(kVideo);
    Step(0.6f);
    std::vector<bool> flags;
    // A default id matches no running thread, so the later comparison also fails if the callback
    // never ran.
    std::thread::id completedOn;
    VideoLoadingManager::PlayAds(
        "Video_Offline",
        [&](bool flag) {
            flags.push_back(flag);
            completedOn = std::this_thread::get_id();
        },
        [] { ADD_FAILURE() << "no failure expected"; });
    EXPECT_EQ(VideoLoadingManager::Status(), VideoStatus::Playing);
    // The 3 s video has 0.1 s left here, so a reward at this point would be early. The next 0.5 s
    // carries it past the end and the close.
    Step(2.9f);
    EXPECT_TRUE(flags.empty());
    Step(0.5f);
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
    EXPECT_EQ(CommonDataCollection::WatchVideoCount(), 1);
    EXPECT_EQ(Milestones(), std::vector<std::string>{"AdsSeen_1"});
    EXPECT_TRUE(AdjustDataCollection::Instance().Contains("AdsSeen_1"));

    // The SDK repeating its closed event pays nothing more.
    const AdInfo info{{"show_id", "house-1"}};
    // Calls the listener directly, as a repeating SDK would. The step below runs whatever these
    // calls queued, so a second payment would have time to appear.
    Ads().VideoAdsTopOn.Listener()->onRewardedVideoAdPlayClosed(kVideo, true, &info);
    Ads().VideoAdsTopOn.Listener()->onRewardedVideoAdPlayEnd(kVideo, &info);
    Step(0.2f);
    EXPECT_EQ(flags.size(), 1u);
    EXPECT_EQ(CommonDataCollection::WatchVideoCount(), 1);
}

TEST_F(Wrapper, RewardGrantedAfterTheCloseStillPaysExactlyOnce) {
    // The reward now comes after the close. Deciding at the close alone would pay 0, and paying on
    // both events would pay 2.
    network->SetRewardAfterClose(true);
    Ads().InitVideoAds(kVideo);
    Step(0.6f);
    int paid = 0;
    VideoLoadingManager::PlayAds("Video_MainAutoTap", [&](bool) { ++paid; }, nullptr);
    // Covers the 3 s video and leaves time for the 0.5 s load of the next one.
    Step(4.0f);
    EXPECT_EQ(paid, 1);
    // The next request is a new video and pays again, once.
    VideoLoadingManager::PlayAds("Video_MainAutoTap", [&](bool) { ++paid; }, nullptr);
    Step(5.0f);
    EXPECT_EQ(paid, 2);
}

TEST_F(Wrapper, NoFillEndsInTheFailurePathOnceAfterFiveSeconds) {
    // Set before the placement is initialised, so that not even the first load can fill.
    network->SetFillRate(0.0);
    Ads().InitVideoAds(kVideo);
    int failures = 0;
    bool completed = false;
    VideoLoadingManager::PlayAds("Video_MainFreeGems", [&](bool) { completed = true; },
                                 [&] { ++failures; });
    EXPECT_EQ(VideoLoadingManager::Status(), VideoStatus::Loading);
    for (int tick = 0; tick < 12; ++tick) {  // the game timer's 1 s ticks
        VideoLoadingManager::UpdateStatus(0.5f);
        Step(0.5f);
        // Tick 8 ends at 4.5 s, so no failure may have come by then. Tick 9 reaches 5.0 s, right
        // on the limit, and is left unchecked; the count after the loop shows that the failure
        // came by 6 s and was not repeated.
        if (tick < 9) {
            EXPECT_EQ(failures, 0) << tick;
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
}

TEST_F(Wrapper, InterstitialsCountAndTheMilestoneSeesTheSumOfBothCounters) {
    // Starts the video counter at 3 so that two interstitials take the sum over a milestone, which
    // neither counter reaches alone.
    CommonDataCollection::SetWatchVideoCount(3);
    Ads().InitInterstitalAds(kInter);
    Step(0.6f);
    Ads().InterstitialAdsTopOn.ShowAds("Inter_Offline");
    Step(3.0f);  // plays out, the next one loads
    Ads().InterstitialAdsTopOn.ShowAds("Inter_Offline");
    Step(2.5f);
    EXPECT_EQ(CommonDataCollection::WatchInterCount(), 2);
    // 3 + 1 = 4 is no milestone; 3 + 2 = 5 is.
    EXPECT_EQ(Milestones(), std::vector<std::string>{"AdsSeen_5"});
}

TEST_F(Wrapper, MilestonesAreSentOnceEachAndOnlyForTheirCounts) {
    AdjustHelper& adjust = AdjustHelper::Instance();
    // 1 and 20 repeat to show that a milestone is sent once; 2, 11 and 21 sit next to milestones
    // and must send nothing.
    for (int count : {1, 1, 2, 5, 10, 11, 15, 20, 20, 21}) {
        adjust.CheckAdjustEventsByWatchCount(count);
    }
    const std::vector<std::string> names{"AdsSeen_1", "AdsSeen_5", "AdsSeen_10", "AdsSeen_15",
                                         "AdsSeen_20"};
    EXPECT_EQ(Milestones(), names);
    // What was sent is remembered in the save under the event name, in sending order.
    EXPECT_EQ(AdjustDataCollection::Instance().GetAllKeys(), names);
}

// The milestone tokens are deployment secrets: the SDK gets them, nothing the game writes
// holds them. Tokens come from the settings file or, for a deployment, the environment.
TEST_F(Wrapper, NoMilestoneTokenReachesTheEventFileTheMemoryOrTheSave) {
    ::setenv("BZ_ADJUST_MILESTONE_TOKEN_10", "zq7x2w", 1);
    // The fixture has already initialised an instance without the variable. Dropping it makes the
    // next Instance() start anew and pick up the token.
    AdjustHelper::DestroyInstance();
    std::vector<std::string> sentToSdk;
    // Notes each token and passes every call on to the desktop SDK, so the event file and memory
    // searched below are still written.
    struct RecordingSdk final : IAttributionSdk {
        IAttributionSdk& inner = DesktopAttribution();
        std::vector<std::string>* sent = nullptr;
        void Start(const AttributionConfig& c) override { inner.Start(c); }
        void TrackEvent(const std::string& token) override {
            sent->push_back(token);
            inner.TrackEvent(token);
        }
        void GetGoogleAdId(std::function<void(const std::string&)> h) override {
            inner.GetGoogleAdId(std::move(h));
        }
        std::string GetIdfa() const override { return inner.GetIdfa(); }
        std::string GetAdid() const override { return inner.GetAdid(); }
    } sdk;
    sdk.sent = &sentToSdk;
    // Must come before Init(), so the helper starts with the recording SDK. The object is local,
    // hence the reset to nullptr once the counts are done.
    AdjustHelper::SetSdk(&sdk);
    AdjustHelper& adjust = AdjustHelper::Instance();
    adjust.Init();
    // A save from an earlier build remembers milestone 1 by its token.
    const std::string first = adjust.Tokens().milestoneTokens[0];
    AdjustDataCollection::Instance().SetAndSave(first, first);
    for (int count : {1, 5, 10, 15, 20}) {
        adjust.CheckAdjustEventsByWatchCount(count);
    }
    AdjustHelper::SetSdk(nullptr);
    ::unsetenv("BZ_ADJUST_MILESTONE_TOKEN_10");

    const auto& tokens = adjust.Tokens().milestoneTokens;
    EXPECT_EQ(tokens[2], "zq7x2w");
    // tokens[0] is missing because the old entry already marks milestone 1 as sent, although count
    // 1 was checked again.
    EXPECT_EQ(sentToSdk, (std::vector<std::string>{tokens[1], tokens[2], tokens[3], tokens[4]}));
    std::ifstream in(dir / "events.jsonl");
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // Proves that the file was written and read. On an empty file the token searches below would
    // pass without testing anything.
    EXPECT_NE(file.find("AdsSeen_10"), std::string::npos) << file;
    std::string memory;
    for (const auto& e : DesktopEventLog().Events()) {
        memory += e.dump();
    }
    std::string saved;
    for (const std::string& value : AdjustDataCollection::Instance().GetAll()) {
        saved += value + " ";
    }
    // The old entry kept under the token is gone and its place is taken by the name AdsSeen_1.
    EXPECT_EQ(AdjustDataCollection::Instance().GetAllKeys(),
              (std::vector<std::string>{"AdsSeen_1", "AdsSeen_5", "AdsSeen_10", "AdsSeen_15",
                                        "AdsSeen_20"}));
    for (const std::string& token : tokens) {
        ASSERT_FALSE(token.empty());
        EXPECT_EQ(file.find(token), std::string::npos) << token;
        EXPECT_EQ(memory.find(token), std::string::npos) << token;
        EXPECT_EQ(saved.find(token), std::string::npos) << token;
    }
}

TEST_F(Wrapper, TheBannerReloadsEveryTwentySecondsOfTimerTimeAndAFailedLoadShowsNothing) {
    std::vector<bool> heard;
    Ads().InitBannerAds(kBanner);
    Ads().BannercsAdsTopOn.SetBannerListener([&](bool loaded) { heard.push_back(loaded); });
    Step(0.6f);
    EXPECT_EQ(heard, std::vector<bool>{true});
    // 199 steps of 0.1 s make 19.9 s. World time passed in Step() does not count towards the
    // refresh; only UpdateStatus() does.
    for (int i = 0; i < 199; ++i) {
        Ads().BannercsAdsTopOn.UpdateStatus(0.1f);
    }
    Step(0.6f);
    EXPECT_EQ(heard.size(), 1u) << "19.9 s: no reload yet";
    Ads().BannercsAdsTopOn.UpdateStatus(0.1f);
    EXPECT_EQ(Ads().BannercsAdsTopOn.ElapsedTime(), 0.0f);
    Step(0.6f);
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));

    network->SetFillRate(0.0);
    // The timer stands at zero, so one step of 20 s is just enough. The load finds no advert and
    // the listener hears false.
    Ads().BannercsAdsTopOn.UpdateStatus(20.0f);
    Step(0.6f);
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
}

TEST_F(Wrapper, SdkEventsWaitForTheMainThreadAndAListenerSetBeforeTheFirstLoadReachesNobody) {
    int completions = 0;
    Ads().VideoAdsTopOn.InitAdsParams(kVideo);
    // There is no SDK listener before the first load, so these callbacks have nothing to attach to
    // and are lost. Set them after the listener exists.
    Ads().VideoAdsTopOn.SetListener([&](const std::string&, bool) { ++completions; }, nullptr);
    EXPECT_EQ(Ads().VideoAdsTopOn.Listener(), nullptr);
    Ads().VideoAdsTopOn.LoadAds();
    // The network delivers on its worker; nothing runs until the main thread dispatches.
    network->Advance(0.6);
    EXPECT_GT(MainThreadDispatcher::Pending(), 0u);
    Step(0.05f);
    EXPECT_EQ(MainThreadDispatcher::Pending(), 0u);
    Ads().VideoAdsTopOn.ShowAds("Video_Offline");
    Step(4.0f);
    EXPECT_EQ(completions, 0);
    // The view is counted although no completion callback was attached: the counter does not
    // depend on the caller's handler.
    EXPECT_EQ(CommonDataCollection::WatchVideoCount(), 1);
}

TEST(DebugExtTest, ChannelsFormatTheirLinesWithColourAndName) {
    // The colour is passed without its #, which Format adds.
    EXPECT_EQ(DebugExt::Format("C71585", "Network", "x"), "<color=#C71585>【Network】x</color>");
}

}  // namespace
}  // namespace bz::test
