// The rewarded-video request: one at a time, the five-second limit with retries every second,
// and the completion handed to the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScreensFixture.h"
#include "ads/AdsServices.h"
#include "ads/VideoLoadingManager.h"
#include "engine/World.h"
#include "persistence/state/AdsDataCollection.h"

namespace bz::test {
namespace {

class VideoFlow : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        SetVideoAds(&video);
    }
    void Request(const std::string& place) {
        VideoLoadingManager::PlayAds(
            place, [this, place](bool flag) { completed.push_back(place + (flag ? ":1" : ":0")); },
            [this, place] { failed.push_back(place); });
    }
    // Timer ticks of dt seconds, a frame after each so queued work runs.
    void Tick(int count, float dt) {
        for (int i = 0; i < count; ++i) {
            VideoLoadingManager::UpdateStatus(dt);
            world.Step(dt);
        }
    }
    // Frames until the fake's thread has reported and the result came across (at most ~2 s).
    template <class Done>
    void StepUntil(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            world.Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    World world;
    FakeVideoAds video;
    std::vector<std::string> completed;
    std::vector<std::string> failed;
};

TEST_F(VideoFlow, NeverReadyFailsOnceAfterMoreThanFiveSecondsAndRetriesEverySecond) {
    Request("Video_MainFreeGems");
    EXPECT_EQ(VideoLoadingManager::Status(), VideoStatus::Loading);
    EXPECT_EQ(video.loads, 1);
    Tick(10, 0.5f);  // 5.0 s: not yet over the limit
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(video.loads, 1 + 3);  // checks after 1.5, 3.0, 4.5 s
    Tick(1, 0.5f);
    EXPECT_EQ(failed, std::vector<std::string>{"Video_MainFreeGems"});
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
    Tick(20, 0.5f);
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_TRUE(completed.empty());
}

TEST_F(VideoFlow, BecomingReadyPlaysAtTheNextCheckAndCompletesOnTheMainThreadLater) {
    Request("Video_Offline");
    Tick(5, 0.5f);  // 2.5 s
    video.ready = true;
    EXPECT_EQ(video.shows, 0);
    Tick(1, 0.5f);  // the check after 3.0 s finds it
    EXPECT_EQ(video.shows, 1);
    EXPECT_EQ(VideoLoadingManager::Status(), VideoStatus::Playing);
    // The fake closes the video from its own thread; the result crosses over frame by frame.
    StepUntil([this] { return !completed.empty(); });
    EXPECT_EQ(completed, std::vector<std::string>{"Video_Offline:1"});
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
    EXPECT_TRUE(failed.empty());
}

TEST_F(VideoFlow, ASecondRequestWhileOneRunsIsIgnoredForGood) {
    video.ready = true;
    Request("Video_NewAnimal");
    Request("Video_PlayerLvUp");
    StepUntil([this] { return !completed.empty(); });
    world.Step(0.02f);
    EXPECT_EQ(completed, std::vector<std::string>{"Video_NewAnimal:1"});
    EXPECT_EQ(video.places, std::vector<std::string>{"Video_NewAnimal"});
}

TEST_F(VideoFlow, APlayFailureEndsTheRequestWithTheFailureOnly) {
    video.ready = true;
    video.fails = true;
    Request("Video_MainAutoTap");
    StepUntil([this] { return !failed.empty(); });
    EXPECT_EQ(failed, std::vector<std::string>{"Video_MainAutoTap"});
    EXPECT_TRUE(completed.empty());
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
}

// An offer wall that stands in for every placement and answers from its own thread.
class ThreadedOfferWall final : public IOfferWallGate {
public:
    bool ShouldAdUnitDisplayOfferWall(std::string_view) override { return true; }
    void ShowOfferWall(std::function<void(bool)> callback) override {
        ++shown;
        answer = std::thread([callback] { callback(false); });
    }
    ~ThreadedOfferWall() override {
        if (answer.joinable()) {
            answer.join();
        }
    }
    int shown = 0;
    std::thread answer;
};

TEST_F(VideoFlow, AnOfferWallInPlaceOfTheVideoCompletesWithTrueOnTheMainThread) {
    ThreadedOfferWall wall;
    SetOfferWallGate(&wall);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    VideoLoadingManager::PlayAds(
        "Video_Offline",
        [&](bool flag) {
            ranOn = std::this_thread::get_id();
            completed.push_back(flag ? "wall:1" : "wall:0");
        },
        [this] { failed.push_back("wall"); });
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
    wall.answer.join();
    EXPECT_TRUE(completed.empty());
    world.Step(0.02f);
    SetOfferWallGate(nullptr);
    EXPECT_EQ(wall.shown, 1);
    EXPECT_EQ(completed, std::vector<std::string>{"wall:1"});
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(video.shows + video.loads, 0);
}

TEST(VideoFlowNoWorld, AskingForTheDispatcherWithoutAWorldFails) {
    // A world left alive by an earlier test is that test's fault, and would hide this one.
    ASSERT_EQ(World::Current(), nullptr) << "a world outlived its test";
    VideoLoadingManager::Reset();
    EXPECT_THROW(VideoLoadingManager::PlayAds("Video_Offline", nullptr, nullptr), std::logic_error);
    EXPECT_TRUE(VideoLoadingManager::IsIdle());
}

}  // namespace
}  // namespace bz::test
