#include "ads/AdsServices.h"

#include "ads/AdUnits.h"
#include "ads/VideoLoadingManager.h"
#include "persistence/AdsDataCollection.h"

namespace bz {

void AdvertService::PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                            std::function<void()> onFailure) {
    VideoLoadingManager::PlayAds(std::string(placement), std::move(onComplete),
                                 std::move(onFailure));
}

bool AdvertService::IsIdle() const {
    return VideoLoadingManager::IsIdle();
}

bool AdvertService::IsInterstitialReady() const {
    return InterstitialAds().IsReady();
}

void AdvertService::ShowInterstitial(std::string_view placement) {
    InterstitialAds().ShowAds(placement);
}

void AdvertService::UpdateStatus(float deltaSeconds) {
    VideoLoadingManager::UpdateStatus(deltaSeconds);
}

AdvertService& AdvertService::Instance() {
    static AdvertService service;
    return service;
}

void InstallAdsServices() {
    SetAdsService(&AdvertService::Instance());
    SetRewardedVideoPacing(&AdvertService::Instance());
}

bool ShowInterstitialAtCheckPoint(const std::string& placement, int limit, std::string_view designA,
                                  std::string_view designB) {
    if (!AdsDataCollection::Instance().CheckPoint(placement, limit)) {
        return false;
    }
    if (!designA.empty()) {
        AnalyticsService().DesignEvent(designA, designB);
    }
    InterstitialAds().ShowAds(placement);
    return true;
}

}  // namespace bz
