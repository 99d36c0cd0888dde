// The whole game built headless on the shipped assets, with an in-memory store, a virtual
// clock, the driver for fingers and presses, and ad units the tests control.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdUnits.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"
#include "rules/GameServices.h"
#include "shell/GameApp.h"

namespace bz::test {

// Coin amounts compare as the player reads them: the stored balance keeps fewer digits than
// the sum a test computes.
#define EXPECT_SAME_COINS(a, b) EXPECT_EQ((a).ToString(), (b).ToString())

// A video that is ready when told and reports "closed" from another thread, as SDKs do.
class FakeVideoAds final : public IRewardedVideoAds {
public:
    bool ready = false;
    bool fails = false;
    int shows = 0;
    int loads = 0;
    std::vector<std::string> places;

    void LoadAds() override { ++loads; }
    bool IsReady() override { return ready; }
    void ShowAds(std::string_view place) override;
    void SetListener(CompleteListener c, FailureListener f) override {
        onComplete = std::move(c);
        onFailure = std::move(f);
    }
    // Waits for the reports in flight (they still reach the game on its own thread).
    void Flush();
    ~FakeVideoAds() override;

private:
    CompleteListener onComplete;
    FailureListener onFailure;
    std::vector<std::thread> threads;
};

class FakeInterstitialAds final : public IInterstitialAds {
public:
    bool ready = false;
    std::vector<std::string> shown;
    void LoadAds() override {}
    bool IsReady() override { return ready; }
    void ShowAds(std::string_view place) override { shown.emplace_back(place); }
};

class RecordingAnalytics final : public IAnalyticsService {
public:
    std::vector<std::string> events;
    void DesignEvent(std::string_view a, std::string_view b) override {
        events.push_back(std::string(a) + ":" + std::string(b));
    }
    // "Start:Quiz:3" and the like.
    std::vector<std::string> progressions;
    void ProgressionEvent(ProgressionStatus status, std::string_view a,
                          std::string_view b) override {
        const char* what = status == ProgressionStatus::Start      ? "Start:"
                           : status == ProgressionStatus::Complete ? "Complete:"
                                                                   : "Fail:";
        progressions.push_back(what + std::string(a) + ":" + std::string(b));
    }
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets up a returning player; call before Start.
    virtual void PreparePlayer();
    // Builds the game and lets the loading window hand over to the board (or, for a new
    // player, the first balloon level).
    void Start(bool expectBoard = true);
    // Runs one driver line; fails the test when the command fails.
    std::string Run(const std::string& line);
    void Wait(float seconds);
    Node* Resolve(const std::string& path);
    std::string LastToast();
    World& GetWorld() { return app->GetWorld(); }

    EngineClock clock{EngineClock::Mode::Virtual};
    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;
    FakeVideoAds video;
    FakeInterstitialAds interstitial;
    RecordingAnalytics analytics;
};

}  // namespace bz::test
