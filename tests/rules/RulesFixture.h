// A fresh player on small test tables, a fake clock, and services that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "numbers/Clock.h"
#include "rules/GameServices.h"

namespace bz::test {

class RecordingServices final : public IWindowService,
                                public ISoundService,
                                public IAdsService,
                                public IAnalyticsService,
                                public IToastService,
                                public ISessionService {
public:
    bool IsWindowOpen(std::string_view windowId) const override;
    void OpenWindow(std::string_view windowId, int layer) override;
    void CloseWindow(std::string_view windowId) override;
    void DisplayTransition(std::function<void()> onComplete,
                           std::function<void()> onInterval) override;
    void PlayEffect(Effects effect) override { effects.push_back(effect); }
    void PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                 std::function<void()> onFailure) override;
    bool IsIdle() const override { return idle; }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void ShowInterstitial(std::string_view placement) override {
        interstitials.emplace_back(placement);
    }
    void DesignEvent(std::string_view a, std::string_view b) override {
        designEvents.push_back(std::string(a) + ":" + std::string(b));
    }
    void ShowToast(std::string_view text) override { toasts.emplace_back(text); }
    std::string UserId() const override { return userId; }

    // Settings of the fakes.
    std::vector<std::string> openWindows;
    bool videoSucceeds = true;
    bool idle = true;
    bool interstitialReady = false;
    std::string userId;

    // What was asked.
    std::vector<std::string> windowCalls;
    std::vector<Effects> effects;
    std::vector<std::string> videos;
    std::vector<std::string> interstitials;
    std::vector<std::string> designEvents;
    std::vector<std::string> toasts;
    int transitions = 0;
};

// Test tables: animals 1..12 (price 100 x id, coeff 0.5, tap id, per second 10 x id,
// exp 10 x id), building 1 with stages (1, 10, 20), multipliers (0, 5, 10), top level 25,
// building 2 with stages (1, 5), multipliers (0, 10); player levels 1..40 needing 100 each.
class RulesTest : public ::testing::Test {
protected:
    // 2023-11-14 22:13:20 UTC.
    static constexpr int64_t kStartMs = 1'700'000'000'000;

    void SetUp() override;
    void TearDown() override;

    // Rewrites the settings table with some values changed and reloads the tables.
    void SetSettings(const std::map<std::string, std::string>& overrides);
    // Drops every collection and manager instance, as a restart of the app would.
    void Restart();
    int64_t Now() const { return clock.UtcMilliseconds() / 1000; }
    void Advance(double seconds) { clock.Advance(seconds); }

    FakeClock clock{kStartMs};
    RecordingServices services;
    std::filesystem::path dir;

private:
    void WriteTables(const std::map<std::string, std::string>& overrides);
    ScopedClock scopedClock{clock};
};

}  // namespace bz::test
