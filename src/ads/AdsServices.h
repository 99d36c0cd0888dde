// The adverts as the rules and the game manager reach them: the rules' ads service and the
// rewarded-video pacing of the game's timer, and the interstitial pattern of the screens.
#pragma once

#include <string>
#include <string_view>

#include "platform/PlatformServices.h"
#include "rules/GameServices.h"

namespace bz {

class AdvertService final : public IAdsService, public IRewardedVideoPacing {
public:
    void PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                 std::function<void()> onFailure) override;
    bool IsIdle() const override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial(std::string_view placement) override;
    void UpdateStatus(float deltaSeconds) override;

    static AdvertService& Instance();
};

// The game manager's start-up and timer calls, into the mediation wrapper.
class TopOnAdMediation final : public IAdMediation {
public:
    void InitSdk(std::string_view appId, std::string_view appKey) override;
    void InitVideoAds(std::string_view placementId) override;
    void InitInterstitalAds(std::string_view placementId) override;
    void InitBannerAds(std::string_view placementId) override;
    void UpdateBannerStatus(float deltaSeconds) override;

    static TopOnAdMediation& Instance();
};

// Installs AdvertService as the rules' ads service and the game timer's video pacing, the
// mediation wrapper as the game manager's ad SDK, the offer wall behind the adverts and after
// the remote switches, the advert windows' components, and the analytics services.
void InstallAdsServices();

// The screens' interstitial moment: counts it at the placement's checkpoint and, on every
// limit-th arrival, sends the design event (when designA is given) and shows the
// interstitial. True when the checkpoint passed.
bool ShowInterstitialAtCheckPoint(const std::string& placement, int limit,
                                  std::string_view designA = {}, std::string_view designB = {});

}  // namespace bz
