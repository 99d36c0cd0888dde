// The local ad network on its own: fill rate and delay, seeded draws, and events that arrive
// from its worker thread exactly when the network's time reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/LocalAdNetwork.h"

namespace bz::test {
namespace {

// Records what the rewarded listener heard and on which thread.
class Recorder final : public IRewardedVideoListener {
public:
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    // Called from the network's worker thread, hence the lock. Both lists grow under the same
    // lock, so threads[i] is the thread that delivered events[i].
    void Add(std::string e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(e));
        threads.push_back(std::this_thread::get_id());
    }
    void onRewardedVideoAdLoaded(const std::string&) override { Add("loaded"); }
    void onRewardedVideoAdLoadFail(const std::string&, const std::string& code,
                                   const std::string&) override {
        // The code is kept in the text so that a test can check why a load failed.
        Add("loadfail:" + code);
    }
    void onRewardedVideoAdPlayStart(const std::string&, const AdInfo*) override { Add("start"); }
    void onRewardedVideoAdPlayEnd(const std::string&, const AdInfo*) override { Add("end"); }
    void onRewardedVideoAdPlayFail(const std::string&, const std::string&,
                                   const std::string&) override {
        Add("playfail");
    }
    void onRewardedVideoAdPlayClosed(const std::string&, bool reward, const AdInfo*) override {
        // The reward flag becomes part of the event, so one comparison of the list checks both the
        // order and the flag.
        Add(reward ? "closed:1" : "closed:0");
    }
    void onRewardedVideoAdPlayClicked(const std::string&, const AdInfo*) override {
        Add("clicked");
    }
    void onReward(const std::string&, const AdInfo*) override { Add("reward"); }

private:
    std::mutex mutex;
};

// Loads take 0.5 s and videos 3 s; the steps passed to Advance are chosen around these two. Only
// the fill rate differs between tests.
LocalAdNetworkSettings Settings(double fill) {
    LocalAdNetworkSettings s;
    s.fillRate = fill;
    s.loadDelaySeconds = 0.5;
    s.rewardedSeconds = 3.0;
    s.seed = 11;
    return s;
}

const std::string kVideo = "b1f6c2a9d3e7a0";

TEST(LocalAdNetwork, LoadsAnswerAfterTheDelayFromTheWorkerThread) {
    LocalAdNetwork network(Settings(1.0));
    Recorder recorder;
    network.setRewardedListener(&recorder);
    network.loadRewardedVideo(kVideo, {});
    // 0.49 s is just short of the 0.5 s delay, and the next step reaches 0.51 s. The recorder is
    // read right after Advance, so the worker must have delivered everything due by the time it
    // returns.
    network.Advance(0.49);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(network.hasRewardedAdReady(kVideo));
    network.Advance(0.02);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"loaded"});
    EXPECT_NE(recorder.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(network.hasRewardedAdReady(kVideo));

    // Nobody draws it: it plays to its end, ends, rewards and closes in that order.
    network.showRewardedAd(kVideo, {});
    // Showing uses up the loaded video at once, before it has played; another show needs another
    // load.
    EXPECT_FALSE(network.hasRewardedAdReady(kVideo));
    network.Advance(3.5);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"loaded", "start", "end", "reward", "closed:1"}));
}

TEST(LocalAdNetwork, FillRateDecidesAndTheSameSeedReplaysTheSameDraws) {
    // Builds a new network for each run, so the draws start again from the same seed, and returns
    // just the load results in order.
    auto run = [](double fill) {
        LocalAdNetwork network(Settings(fill));
        Recorder recorder;
        network.setRewardedListener(&recorder);
        for (int i = 0; i < 12; ++i) {
            network.loadRewardedVideo(kVideo, {});
            // 0.6 s outlasts the load delay, so each load is answered before the next one is asked
            // for.
            network.Advance(0.6);
            if (network.hasRewardedAdReady(kVideo)) {
                network.showRewardedAd(kVideo, {});
                // Four seconds play the three-second video to its end, which leaves the placement
                // empty for the next load.
                network.Advance(4.0);
            }
        }
        std::vector<std::string> loads;
        for (const auto& e : recorder.events) {
            if (e == "loaded" || e.starts_with("loadfail")) {
                loads.push_back(e);
            }
        }
        return loads;
    };
    const auto none = run(0.0);
    EXPECT_EQ(none, std::vector<std::string>(12, "loadfail:4001"));
    const auto half = run(0.5);
    EXPECT_EQ(half, run(0.5));
    const auto filled = std::count(half.begin(), half.end(), "loaded");
    // Both outcomes must occur among the twelve loads; otherwise the replay check above would pass
    // even if nothing were drawn at random.
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 12);
}

TEST(LocalAdNetwork, ClosingEarlyCarriesNoRewardAndLateRewardsFollowTheClose) {
    LocalAdNetwork network(Settings(1.0));
    Recorder recorder;
    network.setRewardedListener(&recorder);
    // Stands in for the advert window and keeps the show's id. The test then decides when the
    // video finishes and closes by reporting both to the network under that id.
    struct Presenter final : IAdPresenter {
        std::string showId;
        void PresentFullScreen(const AdPresentation& a) override { showId = a.showId; }
        void PresentBanner(const std::string&, int) override {}
        void HideBanner(const std::string&) override {}
    } presenter;
    network.SetPresenter(&presenter);
    network.loadRewardedVideo(kVideo, {});
    network.Advance(0.6);
    network.showRewardedAd(kVideo, {});
    network.Advance(1.0);
    network.OnAdClosed(presenter.showId, true);  // not watched to its end: no reward
    network.OnAdClosed(presenter.showId, true);  // a second close of the same show is nothing
    // Reports from the presenter also reach the listener through the network's time, so a small
    // step is needed before the list is read.
    network.Advance(0.1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "start", "closed:0"}));

    recorder.events.clear();
    // Turns round the last two events: the close comes first, already carrying the reward flag,
    // and the reward follows it.
    network.SetRewardAfterClose(true);
    network.loadRewardedVideo(kVideo, {});
    network.Advance(0.6);
    network.showRewardedAd(kVideo, {});
    // Both shows close with the same arguments; this call is what turns "closed:0" into
    // "closed:1", although no time has passed since the show began.
    network.OnVideoFinished(presenter.showId);
    network.OnAdClosed(presenter.showId, true);
    network.Advance(0.2);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"loaded", "start", "end", "closed:1", "reward"}));
}

TEST(LocalAdNetwork, SettingsComeFromJsonWithClampsAndKeepDefaultsForBadMembers) {
    // A fill rate of 3.0 is cut to 1.0, the text "soon" is no number and leaves the delay from the
    // defaults passed second, and the valid seed is taken as it is. One bad member does not spoil
    // the others.
    const auto s = LocalAdNetworkSettings::FromJson(
        nlohmann::json{{"FillRate", 3.0}, {"LoadDelaySeconds", "soon"}, {"Seed", 5}},
        LocalAdNetworkSettings{});
    EXPECT_EQ(s.fillRate, 1.0);
    EXPECT_EQ(s.loadDelaySeconds, LocalAdNetworkSettings{}.loadDelaySeconds);
    EXPECT_EQ(s.seed, 5u);
}

}  // namespace
}  // namespace bz::test
