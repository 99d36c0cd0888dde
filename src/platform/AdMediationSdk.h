// The ad-mediation SDK as the game's advert wrapper calls it: start-up, rewarded videos,
// interstitials and the banner, each bound to a placement id, with listeners that the SDK calls
// from a thread of its own.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace bz {

// Extras of a load or show request ("width", "height" for the banner).
using AdExtras = std::map<std::string, std::string>;

// The SDK's record of the advert an event is about (network, placement, show id, revenue...).
// Events that carry one pass nullptr when the SDK has no record.
using AdInfo = nlohmann::json;

class IAdSdkInitListener {
public:
    virtual ~IAdSdkInitListener() = default;
    virtual void initSuccess() = 0;
    virtual void initFail(const std::string& message) = 0;
};

class IRewardedVideoListener {
public:
    virtual ~IRewardedVideoListener() = default;
    virtual void onRewardedVideoAdLoaded(const std::string& placementId) = 0;
    virtual void onRewardedVideoAdLoadFail(const std::string& placementId,
                                           const std::string& code,
                                           const std::string& message) = 0;
    virtual void onRewardedVideoAdPlayStart(const std::string& placementId,
                                            const AdInfo* info) = 0;
    virtual void onRewardedVideoAdPlayEnd(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onRewardedVideoAdPlayFail(const std::string& placementId, const std::string& code,
                                           const std::string& message) = 0;
    virtual void onRewardedVideoAdPlayClosed(const std::string& placementId, bool isReward,
                                             const AdInfo* info) = 0;
    virtual void onRewardedVideoAdPlayClicked(const std::string& placementId,
                                              const AdInfo* info) = 0;
    virtual void onReward(const std::string& placementId, const AdInfo* info) = 0;
};

class IInterstitialListener {
public:
    virtual ~IInterstitialListener() = default;
    virtual void onInterstitialAdLoad(const std::string& placementId) = 0;
    virtual void onInterstitialAdLoadFail(const std::string& placementId, const std::string& code,
                                          const std::string& message) = 0;
    virtual void onInterstitialAdShow(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onInterstitialAdFailedToShow(const std::string& placementId) = 0;
    virtual void onInterstitialAdClose(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onInterstitialAdClick(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onInterstitialAdStartPlayingVideo(const std::string& placementId,
                                                   const AdInfo* info) = 0;
    virtual void onInterstitialAdEndPlayingVideo(const std::string& placementId,
                                                 const AdInfo* info) = 0;
    virtual void onInterstitialAdFailedToPlayVideo(const std::string& placementId,
                                                   const std::string& code,
                                                   const std::string& message) = 0;
};

class IBannerListener {
public:
    virtual ~IBannerListener() = default;
    virtual void onAdLoad(const std::string& placementId) = 0;
    virtual void onAdLoadFail(const std::string& placementId, const std::string& code,
                              const std::string& message) = 0;
    virtual void onAdImpress(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onAdClick(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onAdAutoRefresh(const std::string& placementId, const AdInfo* info) = 0;
    virtual void onAdAutoRefreshFail(const std::string& placementId, const std::string& code,
                                     const std::string& message) = 0;
    virtual void onAdClose(const std::string& placementId) = 0;
    virtual void onAdCloseButtonTapped(const std::string& placementId, const AdInfo* info) = 0;
};

// Listeners are not owned and must outlive the SDK's use of them. Every call is made on the
// game's main thread; the listeners hear back on a thread of the SDK.
class IAdMediationSdk {
public:
    virtual ~IAdMediationSdk() = default;

    virtual void initSDK(const std::string& appId, const std::string& appKey,
                         IAdSdkInitListener* listener) = 0;
    virtual void setLogDebug(bool debug) = 0;

    virtual void setRewardedListener(IRewardedVideoListener* listener) = 0;
    virtual void loadRewardedVideo(const std::string& placementId, const AdExtras& extras) = 0;
    virtual bool hasRewardedAdReady(const std::string& placementId) = 0;
    virtual void showRewardedAd(const std::string& placementId, const AdExtras& extras) = 0;

    virtual void setInterstitialListener(IInterstitialListener* listener) = 0;
    virtual void loadInterstitialAd(const std::string& placementId, const AdExtras& extras) = 0;
    virtual bool hasInterstitialAdReady(const std::string& placementId) = 0;
    virtual void showInterstitialAd(const std::string& placementId, const AdExtras& extras) = 0;

    virtual void setBannerListener(IBannerListener* listener) = 0;
    virtual void loadBannerAd(const std::string& placementId, const AdExtras& extras) = 0;
    // position: "top" or "bottom".
    virtual void showBannerAd(const std::string& placementId, const std::string& position) = 0;
    virtual void reShowBannerAd(const std::string& placementId) = 0;
    virtual void hideBannerAd(const std::string& placementId) = 0;
    virtual void cleanBannerAd(const std::string& placementId) = 0;
    virtual std::string checkBannerAdStatus(const std::string& placementId) = 0;
};

}  // namespace bz
