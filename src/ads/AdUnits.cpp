/*
 * Keeps one current pointer for each advert service and hands out references through the getters.
 * A null video or interstitial pointer means TopOnAdManager's own unit, looked up at each call;
 * the gate pointer instead rests on a gate that declines everything. The setters only swap
 * pointers, so an installed object has to outlive its use here.
 */
#include "ads/AdUnits.h"

#include "ads/TopOnAdManager.h"
#include "numbers/ProcessState.h"

namespace bz {
namespace {

// Until the server turns the offer wall on, no placement is replaced by it.
class NoOfferWall final : public IOfferWallGate {
public:
    bool ShouldAdUnitDisplayOfferWall(std::string_view) override { return false; }
    void ShowOfferWall(std::function<void(bool)> callback) override {
        // The answer comes before the call returns; invoking an empty std::function would throw.
        if (callback) {
            callback(false);
        }
    }
};

NoOfferWall noOfferWall;
IRewardedVideoAds* videoAds = nullptr;
IInterstitialAds* interstitialAds = nullptr;
IOfferWallGate* offerWallGate = &noOfferWall;
// Exists for its initialiser: the comma expression registers the reset during static
// initialisation, then yields true.
const bool kForgetsUnits = (AddProcessReset(&videoAds,
                                            [] {
                                                videoAds = nullptr;
                                                interstitialAds = nullptr;
                                                offerWallGate = &noOfferWall;
                                            }),
                            true);

}  // namespace

IRewardedVideoAds& VideoAds() {
    if (videoAds) {
        return *videoAds;
    }
    return TopOnAdManager::Instance().VideoAdsTopOn;
}
IInterstitialAds& InterstitialAds() {
    if (interstitialAds) {
        return *interstitialAds;
    }
    return TopOnAdManager::Instance().InterstitialAdsTopOn;
}
IOfferWallGate& OfferWallGate() {
    return *offerWallGate;
}

void SetVideoAds(IRewardedVideoAds* ads) {
    videoAds = ads;
}
void SetInterstitialAds(IInterstitialAds* ads) {
    interstitialAds = ads;
}
void SetOfferWallGate(IOfferWallGate* gate) {
    offerWallGate = gate ? gate : &noOfferWall;
}

}  // namespace bz
