/*
 * Connects the game's service interfaces to the advert managers. Rewarded videos go through
 * VideoLoadingManager, which also gets the timer ticks, while interstitials go straight to the
 * installed unit. Mediation start-up calls make sure of the network host before they reach
 * TopOnAdManager. InstallAdsServices puts both singletons in place, so it has to run before the
 * game reaches adverts through those interfaces.
 */
#include "ads/AdsServices.h"

#include "ads/AdUnits.h"
#include "ads/AdvertViews.h"
#include "ads/LocalAdsHost.h"
#include "ads/OfferWallManager.h"
#include "ads/TopOnAdManager.h"
#include "analytics/AnalyticsServices.h"
#include "network/GameConfigHelper.h"
#include "ads/VideoLoadingManager.h"
#include "persistence/state/AdsDataCollection.h"

namespace bz {

void AdvertService::PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                            std::function<void()> onFailure) {
    // The placement is copied into a string, so the caller's view need not outlive the call.
    VideoLoadingManager::PlayAds(std::string(placement), std::move(onComplete),
                                 std::move(onFailure));
}

bool AdvertService::IsIdle() const {
    return VideoLoadingManager::IsIdle();
}

bool AdvertService::IsInterstitialReady() const {
    // The unit is looked up at each call, so one installed later through SetInterstitialAds takes
    // effect at once.
    return InterstitialAds().IsReady();
}

void AdvertService::ShowInterstitial(std::string_view placement) {
    InterstitialAds().ShowAds(placement);
}

void AdvertService::UpdateStatus(float deltaSeconds) {
    VideoLoadingManager::UpdateStatus(deltaSeconds);
}

AdvertService& AdvertService::Instance() {
    // Built on first use and kept until the program ends, which the pointers handed out by
    // InstallAdsServices depend on.
    static AdvertService service;
    return service;
}

void TopOnAdMediation::InitSdk(std::string_view appId, std::string_view appKey) {
    // Ensure is repeated in each of the start-up calls, so none of them relies on another having
    // run first.
    AdNetworkHost::Ensure();
    TopOnAdManager::Instance().InitSdk(std::string(appId), std::string(appKey));
}

void TopOnAdMediation::InitVideoAds(std::string_view placementId) {
    AdNetworkHost::Ensure();
    TopOnAdManager::Instance().InitVideoAds(std::string(placementId));
}

void TopOnAdMediation::InitInterstitalAds(std::string_view placementId) {
    AdNetworkHost::Ensure();
    TopOnAdManager::Instance().InitInterstitalAds(std::string(placementId));
}

void TopOnAdMediation::InitBannerAds(std::string_view placementId) {
    AdNetworkHost::Ensure();
    TopOnAdManager::Instance().InitBannerAds(std::string(placementId));
}

void TopOnAdMediation::UpdateBannerStatus(float deltaSeconds) {
    TopOnAdManager::Instance().BannercsAdsTopOn.UpdateStatus(deltaSeconds);
}

TopOnAdMediation& TopOnAdMediation::Instance() {
    static TopOnAdMediation mediation;
    return mediation;
}

void InstallAdsServices() {
    SetAdsService(&AdvertService::Instance());
    SetRewardedVideoPacing(&AdvertService::Instance());
    SetAdMediation(&TopOnAdMediation::Instance());
    // The offer wall starts, and the device check runs, once the server's switches are in.
    SetOfferWallGate(&OfferWallManager::Gate());
    GameConfigHelper::Instance().onSwitchConfig = [] { OfferWallManager::InitSDK(); };
    RegisterAdsComponents();
    InstallAnalyticsServices();
}

bool ShowInterstitialAtCheckPoint(const std::string& placement, int limit, std::string_view designA,
                                  std::string_view designB) {
    // The check comes first because it also counts the arrival; a false result sends no event and
    // shows nothing.
    if (!AdsDataCollection::Instance().CheckPoint(placement, limit)) {
        return false;
    }
    if (!designA.empty()) {
        AnalyticsService().DesignEvent(designA, designB);
    }
    InterstitialAds().ShowAds(placement);
    // True tells that the checkpoint passed, not that an advert appeared: ShowAds returns no
    // result.
    return true;
}

}  // namespace bz
