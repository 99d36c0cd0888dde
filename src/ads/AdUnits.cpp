#include "ads/AdUnits.h"

#include <spdlog/spdlog.h>

#include "numbers/ProcessState.h"

namespace bz {
namespace {

// Until the local ad network lands nothing is ever ready, so every video request runs into
// its time limit and every interstitial moment passes without an advert.
class StandInVideoAds final : public IRewardedVideoAds {
public:
    void LoadAds() override { spdlog::debug("video ads: load (no ad network)"); }
    bool IsReady() override { return false; }
    void ShowAds(std::string_view place) override {
        spdlog::debug("video ads: {} not shown, none ready", place);
        LoadAds();
    }
    void SetListener(CompleteListener, FailureListener) override {}
};

class StandInInterstitialAds final : public IInterstitialAds {
public:
    void LoadAds() override { spdlog::debug("interstitial ads: load (no ad network)"); }
    bool IsReady() override { return false; }
    void ShowAds(std::string_view place) override {
        spdlog::debug("interstitial ads: {} not shown, none ready", place);
        LoadAds();
    }
};

class NoOfferWall final : public IOfferWallGate {
public:
    bool ShouldAdUnitDisplayOfferWall(std::string_view) override { return false; }
    void ShowOfferWall(std::function<void(bool)> callback) override {
        if (callback) {
            callback(false);
        }
    }
};

StandInVideoAds standInVideo;
StandInInterstitialAds standInInterstitial;
NoOfferWall noOfferWall;
IRewardedVideoAds* videoAds = &standInVideo;
IInterstitialAds* interstitialAds = &standInInterstitial;
IOfferWallGate* offerWallGate = &noOfferWall;
const bool kForgetsUnits = (AddProcessReset(&videoAds,
                                            [] {
                                                videoAds = &standInVideo;
                                                interstitialAds = &standInInterstitial;
                                                offerWallGate = &noOfferWall;
                                            }),
                            true);

}  // namespace

IRewardedVideoAds& VideoAds() {
    return *videoAds;
}
IInterstitialAds& InterstitialAds() {
    return *interstitialAds;
}
IOfferWallGate& OfferWallGate() {
    return *offerWallGate;
}

void SetVideoAds(IRewardedVideoAds* ads) {
    videoAds = ads ? ads : &standInVideo;
}
void SetInterstitialAds(IInterstitialAds* ads) {
    interstitialAds = ads ? ads : &standInInterstitial;
}
void SetOfferWallGate(IOfferWallGate* gate) {
    offerWallGate = gate ? gate : &noOfferWall;
}

}  // namespace bz
