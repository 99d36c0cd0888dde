// One recording fake per rules service and one for all platform services: each records what
// it was asked, in plain strings a test can compare.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformServices.h"
#include "rules/GameServices.h"

namespace bz::test {

// Every rules service; install with Install() (ResetProcessState puts the stand-ins back).
class RecordingServices : public IWindowService,
                          public ISoundService,
                          public IAdsService,
                          public IAnalyticsService,
                          public IToastService,
                          public ISessionService {
public:
    // Installs all six services.
    void Install();

    // Looks only at openWindows, which the test fills; OpenWindow and CloseWindow record the
    // request and leave that list alone.
    bool IsWindowOpen(std::string_view windowId) const override;
    // Logged with its layer: OpenWindow("Shop", 2) adds "open Shop 2" to windowCalls, and closing
    // it adds "close Shop".
    void OpenWindow(std::string_view windowId, int layer) override;
    void CloseWindow(std::string_view windowId) override;
    void DisplayTransition(std::function<void()> onComplete,
                           std::function<void()> onInterval) override;
    void PlayEffect(Effects effect) override { effects.push_back(effect); }
    void PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                 std::function<void()> onFailure) override;
    bool IsIdle() const override { return idle; }
    bool IsInterstitialReady() const override { return interstitialReady; }
    // Recorded even when interstitialReady is false; the fake leaves that check to the caller.
    void ShowInterstitial(std::string_view placement) override {
        interstitials.emplace_back(placement);
    }
    // The colon stays even when the second part is empty: ("Shop", "") gives "Shop:".
    void DesignEvent(std::string_view a, std::string_view b) override {
        designEvents.push_back(std::string(a) + ":" + std::string(b));
    }
    // "Start:Quiz:3" and the like.
    void ProgressionEvent(ProgressionStatus status, std::string_view a,
                          std::string_view b) override {
        // Any status other than Start or Complete is recorded as a failure.
        const char* what = status == ProgressionStatus::Start      ? "Start:"
                           : status == ProgressionStatus::Complete ? "Complete:"
                                                                   : "Fail:";
        progressions.push_back(what + std::string(a) + ":" + std::string(b));
    }
    void ShowToast(std::string_view text) override { toasts.emplace_back(text); }
    std::string UserId() const override { return userId; }

    // Settings of the fakes.
    std::vector<std::string> openWindows;
    // True makes PlayAds call onComplete(true), false makes it call onFailure; onComplete(false)
    // never comes from this fake.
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
    std::vector<std::string> progressions;
    std::vector<std::string> toasts;
    // A bare count: DisplayTransition adds nothing to windowCalls, so its place among the window
    // requests is not kept.
    int transitions = 0;
};

// Analytics as the screens tests read it: the design events under `events`.
class RecordingAnalytics final : public RecordingServices {
public:
    RecordingAnalytics() = default;
    // Copying is barred because the events member of a copy would still refer to the source
    // object's designEvents.
    RecordingAnalytics(const RecordingAnalytics&) = delete;
    RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;
    // A second name for the inherited list, so entries added by DesignEvent show here at once and
    // clearing one clears both.
    std::vector<std::string>& events = designEvents;
};

// Every platform service, recording what it was asked in one ordered log. Installs itself
// while it lives.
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
    // Empties all eight slots, even if another object has been installed in them since, so the
    // lifetimes of two instances should not overlap.
    ~RecordingPlatform() override;
    // The slots hold this object's address, and destroying a copy would empty them while the
    // original is still in use.
    RecordingPlatform(const RecordingPlatform&) = delete;
    RecordingPlatform& operator=(const RecordingPlatform&) = delete;

    void Init() override { calls.push_back("init"); }  // attribution and analytics share it
    // Only the app id is logged; the second argument is dropped.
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
    // Ticks go to lists of their own, so however many updates run, the sequence in calls stays the
    // same.
    void UpdateBannerStatus(float dt) override { bannerTicks.push_back(dt); }
    void UpdateStatus(float dt) override { videoTicks.push_back(dt); }
    std::string TopOnId() const override { return "app-id"; }
    std::string TopOnKey() const override { return "app-key"; }
    void LoginRetryAction() override { calls.push_back("login"); }
    void ReportUserActiveEvent() override { calls.push_back("active"); }
    // The three overloads share one list: -1 marks the call without arguments, a duration is
    // stored as it is, and -2 marks the span overload, whose contents are not kept.
    void Vibrate() override { vibrations.push_back(-1); }
    void Vibrate(int64_t ms) override { vibrations.push_back(ms); }
    void Vibrate(std::span<const int64_t>, int) override { vibrations.push_back(-2); }
    // Leaves no trace, so a test cannot tell from the records that it was called.
    void Cancel() override {}

    // Installs every platform service again (after a ResetProcessState).
    void Install();

    std::vector<std::string> calls;
    std::vector<float> bannerTicks;
    std::vector<float> videoTicks;
    std::vector<int64_t> vibrations;
};

}  // namespace bz::test
