// Fakes of the game's own outside doors: advert units the test makes ready, and audio
// players that record what they played.
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ads/AdUnits.h"
#include "shell/sound/AudioPlayer.h"

namespace bz::test {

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

}  // namespace bz::test
