// The advert units the game asks for (rewarded video and interstitial) and the offer-wall
// gate, each behind a small interface; the mediation wrapper's units serve by default.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bz {

// The rewarded-video unit of the mediation service. Its events may arrive on any thread.
class IRewardedVideoAds {
public:
    using CompleteListener = std::function<void(const std::string& placementId, bool reward)>;
    using FailureListener = std::function<void(const std::string& placementId)>;

    virtual ~IRewardedVideoAds() = default;
    virtual void LoadAds() = 0;
    virtual bool IsReady() = 0;
    // Shows the video when ready; always asks for the next one.
    virtual void ShowAds(std::string_view showAdPlace) = 0;
    // Replaces the listeners of the closed and play-failed events.
    virtual void SetListener(CompleteListener onComplete, FailureListener onFailure) = 0;
};

// The interstitial unit: shown when ready, reloaded after every show request.
class IInterstitialAds {
public:
    virtual ~IInterstitialAds() = default;
    virtual void LoadAds() = 0;
    virtual bool IsReady() = 0;
    virtual void ShowAds(std::string_view showAdPlace) = 0;
};

// Where the server has the offer wall stand in for an advert.
class IOfferWallGate {
public:
    virtual ~IOfferWallGate() = default;
    virtual bool ShouldAdUnitDisplayOfferWall(std::string_view adUnit) = 0;
    // callback learns whether the wall was shown.
    virtual void ShowOfferWall(std::function<void(bool)> callback) = 0;
};

// The installed units; TopOnAdManager's (and no offer wall) until something is installed.
IRewardedVideoAds& VideoAds();
IInterstitialAds& InterstitialAds();
IOfferWallGate& OfferWallGate();

// Install a unit (not owned); nullptr puts the default back.
void SetVideoAds(IRewardedVideoAds* ads);
void SetInterstitialAds(IInterstitialAds* ads);
void SetOfferWallGate(IOfferWallGate* gate);

}  // namespace bz
