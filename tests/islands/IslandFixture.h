// The whole game built headless for a returning player, with the island's parts registered,
// recording analytics and advert services, and helpers to tap, press and read the island.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Loop.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"
#include "numbers/BigNumber.h"
#include "numbers/Clock.h"
#include "rules/GameServices.h"
#include "shell/GameApp.h"

namespace bz {
class AnimalIsland;
class Node;
}  // namespace bz

namespace bz::test {

class RecordingAds final : public IAdsService, public IAnalyticsService {
public:
    void PlayAds(std::string_view, std::function<void(bool)>,
                 std::function<void()> onFailure) override {
        onFailure();
    }
    bool IsIdle() const override { return true; }
    bool IsInterstitialReady() const override { return true; }
    void ShowInterstitial(std::string_view placement) override {
        interstitials.emplace_back(placement);
    }
    void DesignEvent(std::string_view a, std::string_view b) override {
        designEvents.push_back(std::string(a) + ":" + std::string(b));
    }
    std::vector<std::string> interstitials;
    std::vector<std::string> designEvents;
};

class IslandGameTest : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = 1'700'000'000'000;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // A returning player who has unlocked animals up to `unlockLv`, with these residents.
    void Returning(int unlockLv, const std::vector<int>& residents = {});
    // Builds the game and waits out the loading window: the island is open.
    void Launch();
    void Step(float seconds);
    // Driver command; the answer line, or the error line.
    std::string Run(const std::string& line);
    // A finger tap at a top-left screen point.
    void Tap(float x, float y);

    BigNumber Coins() const;
    AnimalIsland& Island() const;
    Node* Find(const std::string& path);
    // The text on the toast strip now, then every text waiting behind it.
    std::string ToastShowing() const;
    // Clips the effect players were last given.
    std::vector<std::string> EffectClips() const;

    FakeClock clock{kStartMs};
    RecordingAds ads;
    std::filesystem::path dir;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;

private:
    std::unique_ptr<ScopedClock> scopedClock;
};

}  // namespace bz::test
