// A fresh player, a fake clock, recording platform services and fake audio players; the game
// built headless with its driver, or a bare world with the window manager for widget tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"
#include "numbers/Clock.h"
#include "platform/PlatformServices.h"
#include "shell/AudioPlayer.h"
#include "shell/GameApp.h"

namespace bz::test {

// Every platform service, recording what it was asked in one ordered log.
class RecordingPlatform final : public IAttribution,
                                public IAnalytics,
                                public IAdMediation,
                                public IRewardedVideoPacing,
                                public IMediationConfig,
                                public ILoginService,
                                public IActivityReport,
                                public IVibrator {
public:
    RecordingPlatform();
    ~RecordingPlatform() override;

    void Init() override { calls.push_back("init"); }  // attribution and analytics share it
    void InitSdk(std::string_view appId, std::string_view) override {
        calls.push_back("sdk " + std::string(appId));
    }
    void InitVideoAds(std::string_view id) override { calls.push_back("video " + std::string(id)); }
    void InitInterstitalAds(std::string_view id) override {
        calls.push_back("inter " + std::string(id));
    }
    void InitBannerAds(std::string_view id) override {
        calls.push_back("banner " + std::string(id));
    }
    void UpdateBannerStatus(float dt) override { bannerTicks.push_back(dt); }
    void UpdateStatus(float dt) override { videoTicks.push_back(dt); }
    std::string TopOnId() const override { return "app-id"; }
    std::string TopOnKey() const override { return "app-key"; }
    void LoginRetryAction() override { calls.push_back("login"); }
    void ReportUserActiveEvent() override { calls.push_back("active"); }
    void Vibrate() override { vibrations.push_back(-1); }
    void Vibrate(int64_t ms) override { vibrations.push_back(ms); }
    void Vibrate(std::span<const int64_t>, int) override { vibrations.push_back(-2); }
    void Cancel() override {}

    std::vector<std::string> calls;
    std::vector<float> bannerTicks;
    std::vector<float> videoTicks;
    std::vector<int64_t> vibrations;
};

// A player that plays until told it finished.
class FakePlayer final : public IAudioPlayer {
public:
    bool IsPlaying() const override { return playing; }
    void SetVolume(float v) override { volume = v; }
    float Volume() const override { return volume; }
    void SetClip(const std::string& c) override { clip = c; }
    const std::string& Clip() const override { return clip; }
    void Play() override {
        playing = holds;
        played.push_back(clip);
    }
    void Stop() override { playing = false; }

    bool holds = false;  // true: stays busy after Play until Stop
    bool playing = false;
    float volume = -1.0f;
    std::string clip;
    std::vector<std::string> played;
};

// Store, clock, tables and platform for one test; every collection and manager fresh.
class ShellTest : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = 1'700'000'000'000;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    FakeClock clock{kStartMs};
    RecordingPlatform platform;
    std::filesystem::path dir;

private:
    std::unique_ptr<ScopedClock> scopedClock;
};

// The whole game built headless, with the driver.
class GameTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the game: its creation runs the launch sequence.
    void Launch();
    void Step(float seconds);
    // Driver command; the answer line, or "error: ..." on failure.
    std::string Run(const std::string& line);

    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;
    // Every OpenWindow asked, as "id@layer".
    std::vector<std::string> requests;

private:
    Subscription requestSub;
};

}  // namespace bz::test
