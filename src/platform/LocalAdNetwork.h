// The desktop ad network: a mediation SDK that fills its placements with house adverts after
// a short delay, at a configurable fill rate, and reports every event from a worker thread as a
// real SDK does. What the player sees is drawn by a presenter that the layers above install;
// without one, adverts play out on their own (tests, tools).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/AdMediationSdk.h"

namespace bz {

struct LocalAdNetworkSettings final {
    double fillRate = 1.0;          // share of loads that find an advert, 0..1
    double loadDelaySeconds = 0.5;  // game seconds from a load request to its answer
    double rewardedSeconds = 15.0;  // length of a rewarded video; the close button waits for it
    double interstitialCloseAfterSeconds = 2.0;
    uint32_t seed = 20240601;
    // Some networks grant the reward after the closed event; the game must cope with both.
    bool rewardAfterClose = false;

    // Members of the JSON object that are present and of the right kind replace the defaults;
    // out-of-range values are clamped (a fill rate above 1 fills every load).
    static LocalAdNetworkSettings FromJson(const nlohmann::json& doc,
                                           LocalAdNetworkSettings base);
};

enum class AdKind { Rewarded, Interstitial, Banner };

// One full-screen advert to draw.
struct AdPresentation final {
    AdKind kind = AdKind::Rewarded;
    std::string placementId;
    std::string showId;
    int creative = 0;
    // Rewarded: the video's length (close button and reward after it). Interstitial: the time
    // before the close button shows.
    double countdownSeconds = 0.0;
};

// Draws the adverts. Called on the main thread, from inside the SDK calls that show them.
class IAdPresenter {
public:
    virtual ~IAdPresenter() = default;
    virtual void PresentFullScreen(const AdPresentation& advert) = 0;
    // creative changes with every banner load.
    virtual void PresentBanner(const std::string& placementId, int creative) = 0;
    virtual void HideBanner(const std::string& placementId) = 0;
};

class LocalAdNetwork final : public IAdMediationSdk {
public:
    explicit LocalAdNetwork(LocalAdNetworkSettings settings = {});
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    const LocalAdNetworkSettings& Settings() const { return settings_; }
    void SetFillRate(double fillRate);
    void SetLoadDelay(double seconds);
    void SetRewardAfterClose(bool after) { settings_.rewardAfterClose = after; }
    // Not owned; nullptr lets adverts play out without a picture.
    void SetPresenter(IAdPresenter* presenter) { presenter_ = presenter; }

    // Main thread, once per frame: the network's time is the game's. Every event due by then
    // is delivered on the worker thread before this returns, so runs on the virtual clock
    // replay exactly. Time never runs backwards (a smaller value is ignored).
    void AdvanceTo(double gameSeconds);
    // Moves the network's time on by seconds.
    void Advance(double seconds) { AdvanceTo(Now() + seconds); }
    double Now() const;
    // Events scheduled and not yet delivered.
    size_t PendingEvents() const;

    // The presenter's answers (main thread). showId names the advert of PresentFullScreen.
    void OnVideoFinished(const std::string& showId);
    void OnAdClicked(const std::string& showId);
    // rewardEarned: the player watched to the end (rewarded videos).
    void OnAdClosed(const std::string& showId, bool rewardEarned);
    // The show in progress, empty when none.
    std::string ShowingId() const { return showingId_; }

    // --- IAdMediationSdk ----------------------------------------------------------------------
    void initSDK(const std::string& appId, const std::string& appKey,
                 IAdSdkInitListener* listener) override;
    void setLogDebug(bool debug) override { debugLog_ = debug; }

    void setRewardedListener(IRewardedVideoListener* listener) override;
    void loadRewardedVideo(const std::string& placementId, const AdExtras& extras) override;
    bool hasRewardedAdReady(const std::string& placementId) override;
    void showRewardedAd(const std::string& placementId, const AdExtras& extras) override;

    void setInterstitialListener(IInterstitialListener* listener) override;
    void loadInterstitialAd(const std::string& placementId, const AdExtras& extras) override;
    bool hasInterstitialAdReady(const std::string& placementId) override;
    void showInterstitialAd(const std::string& placementId, const AdExtras& extras) override;

    void setBannerListener(IBannerListener* listener) override;
    void loadBannerAd(const std::string& placementId, const AdExtras& extras) override;
    void showBannerAd(const std::string& placementId, const std::string& position) override;
    void reShowBannerAd(const std::string& placementId) override;
    void hideBannerAd(const std::string& placementId) override;
    void cleanBannerAd(const std::string& placementId) override;
    std::string checkBannerAdStatus(const std::string& placementId) override;

private:
    enum class SlotState { Empty, Loading, Ready, Showing };
    struct Slot {
        SlotState state = SlotState::Empty;
        int creative = 0;
        bool shown = false;  // banner on screen
        std::string showId;
        bool videoEnded = false;
        bool reloadAfterShow = false;
    };
    struct Event {
        double due = 0.0;
        uint64_t seq = 0;
        std::function<void()> fire;
    };

    Slot& SlotOf(AdKind kind, const std::string& placementId);
    void Load(AdKind kind, const std::string& placementId);
    void FinishLoad(AdKind kind, const std::string& placementId);
    // Schedules a listener call for the worker thread, `delay` game seconds from now.
    void Post(double delay, std::function<void()> fire);
    // Schedules the network's own work (main thread, inside AdvanceTo).
    void After(double delay, std::function<void()> work);
    void Show(AdKind kind, const std::string& placementId);
    AdInfo Info(AdKind kind, const std::string& placementId, const Slot& slot) const;
    Slot* ShowingSlot();
    void Worker();

    LocalAdNetworkSettings settings_;
    std::mt19937 random_;
    IAdPresenter* presenter_ = nullptr;
    bool debugLog_ = false;
    uint64_t showCount_ = 0;
    int creatives_ = 0;
    IRewardedVideoListener* rewardedListener_ = nullptr;
    IInterstitialListener* interstitialListener_ = nullptr;
    IBannerListener* bannerListener_ = nullptr;
    std::map<std::pair<AdKind, std::string>, Slot> slots_;
    // The show in progress (one full-screen advert at a time).
    AdKind showingKind_ = AdKind::Rewarded;
    std::string showingPlacement_;
    std::string showingId_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable delivered_;
    std::vector<Event> events_;  // a heap by (due, seq)
    std::vector<Event> timers_;  // main thread only; a heap by (due, seq)
    uint64_t nextSeq_ = 0;
    double now_ = 0.0;
    bool firing_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace bz
