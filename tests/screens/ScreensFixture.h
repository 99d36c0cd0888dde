// The whole game built headless on the shipped assets with the screens registered, ad units
// the tests control and recording analytics; a returning player unless a test says otherwise.
#pragma once

#include <string>

#include "support/GameFakes.h"
#include "support/GameHarness.h"
#include "support/ServiceFakes.h"

namespace bz::test {

// Coin amounts compare as the player reads them: the stored balance keeps fewer digits than
// the sum a test computes.
#define EXPECT_SAME_COINS(a, b) EXPECT_EQ((a).ToString(), (b).ToString())

class ScreensTest : public GameHarness {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterComponents() override;

    // Sets up a returning player; call before Start.
    virtual void PreparePlayer();
    // Builds the game and lets the loading window hand over to the board (or, for a new
    // player, the first balloon level).
    void Start(bool expectBoard = true);
    // Runs one driver line; fails the test when the command fails.
    std::string Run(const std::string& line) { return MustRun(line); }
    // Lets the video reports in flight arrive, then steps.
    void Wait(float seconds);
    Node* Resolve(const std::string& path) { return Find(path); }

    FakeVideoAds video;
    FakeInterstitialAds interstitial;
    RecordingAnalytics analytics;
};

}  // namespace bz::test
