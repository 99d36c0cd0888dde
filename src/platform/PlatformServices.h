// Outside services the shell starts and calls (SDKs, login, vibrator, display), each behind a
// small interface with a desktop implementation installed until something better is set.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bz {

// Attribution SDK (the helper that sends attribution milestones).
class IAttribution {
public:
    virtual ~IAttribution() = default;
    virtual void Init() = 0;
};

// Analytics SDK.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void Init() = 0;
};

// Ad-mediation SDK: the three placements and the banner refresh.
class IAdMediation {
public:
    virtual ~IAdMediation() = default;
    virtual void InitSdk(std::string_view appId, std::string_view appKey) = 0;
    virtual void InitVideoAds(std::string_view placementId) = 0;
    virtual void InitInterstitalAds(std::string_view placementId) = 0;
    virtual void InitBannerAds(std::string_view placementId) = 0;
    // The banner's periodic refresh, given the seconds since the previous call.
    virtual void UpdateBannerStatus(float deltaSeconds) = 0;
};

// Time-out and retry of a pending rewarded video.
class IRewardedVideoPacing {
public:
    virtual ~IRewardedVideoPacing() = default;
    virtual void UpdateStatus(float deltaSeconds) = 0;
};

// The mediation app id and key of the shipped common configuration.
class IMediationConfig {
public:
    virtual ~IMediationConfig() = default;
    virtual std::string TopOnId() const = 0;
    virtual std::string TopOnKey() const = 0;
};

// The login with retry; it calls PlayerDataManager::AttemptOpenOfflineView on success.
class ILoginService {
public:
    virtual ~ILoginService() = default;
    virtual void LoginRetryAction() = 0;
};

// The server's user-activity report.
class IActivityReport {
public:
    virtual ~IActivityReport() = default;
    virtual void ReportUserActiveEvent() = 0;
};

// The phone's vibrator.
class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual void Vibrate() = 0;
    virtual void Vibrate(int64_t milliseconds) = 0;
    // On/off durations; repeat is the index to repeat from, -1 for none.
    virtual void Vibrate(std::span<const int64_t> pattern, int repeat) = 0;
    virtual void Cancel() = 0;
};

enum class ScreenOrientation { Portrait, Landscape };

// Screen sleep, frame rate and orientation. The loop reads the frame rate back.
class IDisplay {
public:
    virtual ~IDisplay() = default;
    // -1: never sleep.
    virtual void SetSleepTimeout(int timeout) = 0;
    virtual int SleepTimeout() const = 0;
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual int TargetFrameRate() const = 0;
    virtual void SetOrientation(ScreenOrientation orientation) = 0;
    virtual ScreenOrientation Orientation() const = 0;
};

// The platform's in-app review service. Both answers arrive on the main thread, later.
class IInAppReview {
public:
    virtual ~IInAppReview() = default;
    // Answers with a ticket for one review flow, or an error text (empty ticket).
    using FlowAnswer = std::function<void(const std::string& ticket, const std::string& error)>;
    virtual void RequestReviewFlow(FlowAnswer answer) = 0;
    // Shows the review (or not: the platform decides) and reports when it is over.
    virtual void LaunchReviewFlow(const std::string& ticket, std::function<void()> done) = 0;
};

// The installed services; desktop implementations until something is installed.
IAttribution& Attribution();
IAnalytics& Analytics();
IAdMediation& AdMediation();
IRewardedVideoPacing& RewardedVideoPacing();
IMediationConfig& MediationConfig();
ILoginService& LoginService();
IActivityReport& ActivityReport();
IVibrator& Vibrator();
IDisplay& Display();
IInAppReview& InAppReview();

// Install a service (not owned); nullptr puts the desktop one back.
void SetAttribution(IAttribution* service);
void SetAnalytics(IAnalytics* service);
void SetAdMediation(IAdMediation* service);
void SetRewardedVideoPacing(IRewardedVideoPacing* service);
void SetMediationConfig(IMediationConfig* service);
void SetLoginService(ILoginService* service);
void SetActivityReport(IActivityReport* service);
void SetVibrator(IVibrator* service);
void SetDisplay(IDisplay* service);
void SetInAppReview(IInAppReview* service);

}  // namespace bz
