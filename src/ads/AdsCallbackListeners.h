// The game's listeners of the ad-mediation SDK: each event is handed to the main thread, where
// it is logged on the "Ads" channel, counted and forwarded to the game.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/AdMediationSdk.h"

namespace bz {

// Start-up result of the SDK.
class TopOnInitListener final : public IAdSdkInitListener {
public:
    void initSuccess() override;
    void initFail(const std::string& message) override;
};

// Listens to the rewarded video and reports to one pair of callbacks. The finish callback gets the
// reward flag when the video closes, the failure callback runs when playback fails, and neither is
// called for loading events.
class VideoCallbackListener final : public IRewardedVideoListener {
public:
    // Main thread only.
    std::function<void(bool)> onVideoPlayFinish;
    // May be empty; it is tested before each call. It takes no arguments, so the code and message
    // of the failure go only to the log.
    std::function<void()> onVideoShowFailure;
    // Replaces both callbacks at once; there is no way here to add a second receiver.
    void SetListener(std::function<void(bool)> mOnVideoPlayFinish,
                     std::function<void()> mOnVideoShowFailure);

    void onRewardedVideoAdLoaded(const std::string& placementId) override;
    void onRewardedVideoAdLoadFail(const std::string& placementId, const std::string& code,
                                   const std::string& message) override;
    void onRewardedVideoAdPlayStart(const std::string& placementId, const AdInfo* info) override;
    // Raises the watched-video counter, once for each show id, whether or not a reward follows.
    void onRewardedVideoAdPlayEnd(const std::string& placementId, const AdInfo* info) override;
    void onRewardedVideoAdPlayFail(const std::string& placementId, const std::string& code,
                                   const std::string& message) override;
    // Calls onVideoPlayFinish with isReward, once for each show id. Events without an id cannot be
    // matched and are all passed on.
    void onRewardedVideoAdPlayClosed(const std::string& placementId, bool isReward,
                                     const AdInfo* info) override;
    void onRewardedVideoAdPlayClicked(const std::string& placementId, const AdInfo* info) override;
    void onReward(const std::string& placementId, const AdInfo* info) override;

private:
    // Shows whose closed event has been handled: a repeated one pays nothing.
    std::set<std::string> closedShows;
    // Shows already added to the watch counter. Kept apart from closedShows because the same id
    // passes through both. Ids are not removed, so repeats are caught for the life of the
    // listener.
    std::set<std::string> endedShows;
};

// Listens to the interstitial. It reports completion as soon as the advert appears, so game code
// run by the finish callback may execute while the advert is still on screen.
class InterstitialCallbackListener final : public IInterstitialListener {
public:
    // Called with true from the show event; failures go to the other callback and not through
    // false here.
    std::function<void(bool)> onInterPlayFinish;
    // Called when loading fails and when the advert's video fails to play.
    std::function<void()> onInterShowFailure;
    void SetListener(std::function<void(bool)> mOnInterPlayFinish,
                     std::function<void()> mOnInterShowFailure);

    void onInterstitialAdLoad(const std::string& placementId) override;
    void onInterstitialAdLoadFail(const std::string& placementId, const std::string& code,
                                  const std::string& message) override;
    // The one event here that counts the advert and calls onInterPlayFinish.
    void onInterstitialAdShow(const std::string& placementId, const AdInfo* info) override;
    void onInterstitialAdFailedToShow(const std::string& placementId) override;
    void onInterstitialAdClose(const std::string& placementId, const AdInfo* info) override;
    void onInterstitialAdClick(const std::string& placementId, const AdInfo* info) override;
    void onInterstitialAdStartPlayingVideo(const std::string& placementId,
                                           const AdInfo* info) override;
    void onInterstitialAdEndPlayingVideo(const std::string& placementId,
                                         const AdInfo* info) override;
    void onInterstitialAdFailedToPlayVideo(const std::string& placementId,
                                           const std::string& code,
                                           const std::string& message) override;

private:
    // Show ids already counted and reported; touched only on the main thread.
    std::set<std::string> shownShows;
};

// Listens to the banner and tells a list of callbacks whether a load succeeded, in the order they
// were added.
class BannerCallbackListener final : public IBannerListener {
public:
    explicit BannerCallbackListener(std::function<void(bool)> action = nullptr);
    // Changed and read without a lock, so it belongs to the main thread, like the tasks that walk
    // it.
    std::vector<std::function<void(bool)>> actionList;
    void SetListener(std::function<void(bool)> action);
    // Callbacks have no identity: the one removed is the one SetListener returned the index of.
    void RemoveListener(size_t index);

    void onAdLoad(const std::string& placementId) override;
    void onAdLoadFail(const std::string& placementId, const std::string& code,
                      const std::string& message) override;
    void onAdImpress(const std::string& placementId, const AdInfo* info) override;
    void onAdClick(const std::string& placementId, const AdInfo* info) override;
    void onAdAutoRefresh(const std::string& placementId, const AdInfo* info) override;
    void onAdAutoRefreshFail(const std::string& placementId, const std::string& code,
                             const std::string& message) override;
    void onAdClose(const std::string& placementId) override;
    void onAdCloseButtonTapped(const std::string& placementId, const AdInfo* info) override;

private:
    // Passes true after a load and false after a failed one; works on a copy of actionList.
    void CallAll(bool loaded);
};

}  // namespace bz
