/*
 * Keeps one slot for each outside service, holding a built-in desktop implementation and an
 * optional pointer to an installed replacement. The accessor functions go through Slot::Get, which
 * prefers the replacement and otherwise hands out the built-in object, so callers get a usable
 * reference without a null check. The Set functions only swap the pointer, so installing a service
 * takes effect at the next accessor call. The desktop classes mostly log or do nothing; the
 * display one also keeps values for reading back, and the review one answers its callbacks at
 * once.
 */
#include "platform/PlatformServices.h"

#include <spdlog/spdlog.h>

#include "numbers/ProcessState.h"

namespace bz {
namespace {

// Desktop stand-ins for the services whose real clients come later: each logs what it was
// asked, so a run shows the start-up order.
class DesktopAttribution final : public IAttribution {
public:
    void Init() override { spdlog::info("Attribution: init (desktop stand-in)"); }
};

class DesktopAnalytics final : public IAnalytics {
public:
    void Init() override { spdlog::info("Analytics: init (desktop stand-in)"); }
};

class DesktopAdMediation final : public IAdMediation {
public:
    // The second parameter is left unnamed so that the body cannot use it by accident.
    void InitSdk(std::string_view appId, std::string_view) override {
        // The key is a deployment secret: only the id goes to the log.
        spdlog::info("Ads: init sdk, app id {} (desktop stand-in)", appId);
    }
    void InitVideoAds(std::string_view placementId) override {
        spdlog::info("Ads: init video placement {}", placementId);
    }
    void InitInterstitalAds(std::string_view placementId) override {
        spdlog::info("Ads: init interstitial placement {}", placementId);
    }
    void InitBannerAds(std::string_view placementId) override {
        spdlog::info("Ads: init banner placement {}", placementId);
    }
    // Takes the periodic call without logging, as a line for each refresh would flood the log.
    void UpdateBannerStatus(float) override {}
};

class DesktopRewardedVideoPacing final : public IRewardedVideoPacing {
public:
    void UpdateStatus(float) override {}
};

class DesktopMediationConfig final : public IMediationConfig {
public:
    std::string TopOnId() const override { return {}; }
    std::string TopOnKey() const override { return {}; }
};

class DesktopLoginService final : public ILoginService {
public:
    // Only logs. No login result follows from here, so a flow that waits for one needs an
    // installed service.
    void LoginRetryAction() override { spdlog::info("Login: start (desktop stand-in)"); }
};

class DesktopActivityReport final : public IActivityReport {
public:
    void ReportUserActiveEvent() override {
        spdlog::info("Client: user active report (desktop stand-in)");
    }
};

// A desktop has no vibrator: a log line stands for the buzz.
class DesktopVibrator final : public IVibrator {
public:
    // Vibration lines are logged at debug level, below the info level of the start-up messages,
    // because they can come often during play.
    void Vibrate() override { spdlog::debug("Vibration: vibrate"); }
    void Vibrate(int64_t milliseconds) override {
        spdlog::debug("Vibration: vibrate {} ms", milliseconds);
    }
    void Vibrate(std::span<const int64_t> pattern, int repeat) override {
        spdlog::debug("Vibration: pattern of {} steps, repeat {}", pattern.size(), repeat);
    }
    void Cancel() override { spdlog::debug("Vibration: cancel"); }
};

// Keeps what the game asked for; the loop reads the frame rate from here.
class DesktopDisplay final : public IDisplay {
public:
    // The setters only store the value, unchecked; nothing is applied until some caller reads it
    // back.
    void SetSleepTimeout(int timeout) override { sleepTimeout = timeout; }
    int SleepTimeout() const override { return sleepTimeout; }
    void SetTargetFrameRate(int fps) override { frameRate = fps; }
    int TargetFrameRate() const override { return frameRate; }
    void SetOrientation(ScreenOrientation value) override { orientation = value; }
    ScreenOrientation Orientation() const override { return orientation; }

private:
    int sleepTimeout = -2;  // the engines' "system setting"
    int frameRate = 60;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
};

// Without a dialog installed the review answers that it is not available.
class DesktopInAppReview final : public IInAppReview {
public:
    // The answer runs inside this call, before it returns, so the caller must have its own state
    // ready before asking. An empty function is accepted and skipped.
    void RequestReviewFlow(FlowAnswer answer) override {
        if (answer) {
            answer("", "no review service");
        }
    }
    // Nothing is shown, but done still runs, again before the call returns; without it a caller
    // waiting for the review to end would never go on.
    void LaunchReviewFlow(const std::string&, std::function<void()> done) override {
        if (done) {
            done();
        }
    }
};

// Pairs a built-in implementation with an optional installed one. Desktop must derive from
// Interface, since Get returns either through the same reference type. The slot does not own the
// installed object, which has to live until it is replaced or cleared.
template <class Interface, class Desktop>
struct Slot {
    // Registers a reset that forgets the installed service, so a pointer from one run is not
    // carried into the next. The fallback object itself is not rebuilt, so values stored in it
    // stay.
    Slot() { AddProcessReset(this, [this] { installed = nullptr; }); }
    Desktop fallback;
    Interface* installed = nullptr;
    // Chooses anew on each call. A reference kept across a Set call still names the earlier
    // service, so callers should ask again instead of storing it.
    Interface& Get() { return installed ? *installed : fallback; }
};

// The slots are built during static initialization, so code in other files should not use the
// accessors from its own static initializers, where the order is not fixed.
Slot<IAttribution, DesktopAttribution> attribution;
Slot<IAnalytics, DesktopAnalytics> analytics;
Slot<IAdMediation, DesktopAdMediation> adMediation;
Slot<IRewardedVideoPacing, DesktopRewardedVideoPacing> videoPacing;
Slot<IMediationConfig, DesktopMediationConfig> mediationConfig;
Slot<ILoginService, DesktopLoginService> loginService;
Slot<IActivityReport, DesktopActivityReport> activityReport;
Slot<IVibrator, DesktopVibrator> vibrator;
Slot<IDisplay, DesktopDisplay> display;
Slot<IInAppReview, DesktopInAppReview> inAppReview;

}  // namespace

IAttribution& Attribution() {
    return attribution.Get();
}
IAnalytics& Analytics() {
    return analytics.Get();
}
IAdMediation& AdMediation() {
    return adMediation.Get();
}
IRewardedVideoPacing& RewardedVideoPacing() {
    return videoPacing.Get();
}
IMediationConfig& MediationConfig() {
    return mediationConfig.Get();
}
ILoginService& LoginService() {
    return loginService.Get();
}
IActivityReport& ActivityReport() {
    return activityReport.Get();
}
IVibrator& Vibrator() {
    return vibrator.Get();
}
IDisplay& Display() {
    return display.Get();
}
IInAppReview& InAppReview() {
    return inAppReview.Get();
}

// This and the setters below are plain pointer writes without a lock or any notice to the service
// being replaced. Install services while no other thread is using the accessors.
void SetAttribution(IAttribution* service) {
    attribution.installed = service;
}
void SetAnalytics(IAnalytics* service) {
    analytics.installed = service;
}
void SetAdMediation(IAdMediation* service) {
    adMediation.installed = service;
}
void SetRewardedVideoPacing(IRewardedVideoPacing* service) {
    videoPacing.installed = service;
}
void SetMediationConfig(IMediationConfig* service) {
    mediationConfig.installed = service;
}
void SetLoginService(ILoginService* service) {
    loginService.installed = service;
}
void SetActivityReport(IActivityReport* service) {
    activityReport.installed = service;
}
void SetVibrator(IVibrator* service) {
    vibrator.installed = service;
}
void SetDisplay(IDisplay* service) {
    display.installed = service;
}
void SetInAppReview(IInAppReview* service) {
    inAppReview.installed = service;
}

}  // namespace bz
