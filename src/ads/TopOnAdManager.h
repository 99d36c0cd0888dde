// The game's wrapper of the ad-mediation SDK: one manager owning a rewarded video, an
// interstitial and a banner, each bound to one placement id of the mediation service.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ads/AdUnits.h"
#include "ads/AdsCallbackListeners.h"
#include "numbers/Singleton.h"
#include "platform/AdMediationSdk.h"

namespace bz {

// The SDK the wrapper calls: the local ad network unless another is installed.
IAdMediationSdk& MediationSdk();
// Not owned; nullptr puts the local ad network back.
void SetMediationSdk(IAdMediationSdk* sdk);

class BaseAdsTopOn {
public:
    virtual ~BaseAdsTopOn() = default;
    const std::string& PlacementId() const { return placementId; }

    virtual void LoadAds() = 0;
    virtual void ShowAds(std::string_view showAdPlace) = 0;
    virtual bool IsReady() = 0;

    // Stores the id, then loads.
    void InitAds(const std::string& mPlacementId);
    // Stores the id only.
    void InitAdsParams(const std::string& mPlacementId) { placementId = mPlacementId; }

protected:
    std::string placementId;
};

class VideoAdsTopOn final : public BaseAdsTopOn, public IRewardedVideoAds {
public:
    void LoadAds() override;
    bool IsReady() override;
    // Shows when ready; in every case starts the next load.
    void ShowAds(std::string_view showAdPlace) override;
    // No effect before the first load (there is no listener yet).
    void SetListener(CompleteListener onComplete, FailureListener onFailure) override;
    VideoCallbackListener* Listener() const { return listener.get(); }

private:
    std::unique_ptr<VideoCallbackListener> listener;
};

class InterstitialAdsTopOn final : public BaseAdsTopOn, public IInterstitialAds {
public:
    void LoadAds() override;
    bool IsReady() override;
    // The offer wall stands in where the server says so; otherwise shows when ready. Loads
    // the next one after.
    void ShowAds(std::string_view showAdPlace) override;
    void SetListener(std::function<void(const std::string&, bool)> onComplete,
                     std::function<void(const std::string&)> onFailure);
    InterstitialCallbackListener* Listener() const { return listener.get(); }

private:
    std::unique_ptr<InterstitialCallbackListener> listener;
};

class BannercsAdsTopOn final : public BaseAdsTopOn {
public:
    static constexpr int Width = 960;
    static constexpr int Height = 150;
    static constexpr float RefreshSeconds = 20.0f;
    static constexpr const char* MainBanner = "Main_Banner";

    void LoadAds() override;
    void ShowAds(std::string_view showAdPlace) override;
    bool IsReady() override { return true; }
    void SetBannerListener(std::function<void(bool)> action);
    void hideBannerAd();
    void reshowBannerAd();
    void removeBannerAd();
    // Every tick of the game's repeating timer: a reload every 20 seconds of timer time.
    void UpdateStatus(float deltaTime);
    float ElapsedTime() const { return elapsedTime; }
    BannerCallbackListener* Listener() const { return bannerCallbackListener.get(); }

private:
    float elapsedTime = 0.0f;
    std::unique_ptr<BannerCallbackListener> bannerCallbackListener;
};

class TopOnAdManager final : public Singleton<TopOnAdManager> {
public:
    ::bz::VideoAdsTopOn VideoAdsTopOn;
    ::bz::InterstitialAdsTopOn InterstitialAdsTopOn;
    ::bz::BannercsAdsTopOn BannercsAdsTopOn;

    // Nothing when either is empty.
    void InitSdk(const std::string& appId, const std::string& appKey);
    void InitVideoAds(const std::string& videoPlacementId);
    void InitInterstitalAds(const std::string& intersititalPlacementId);
    bool InitBannerAds(const std::string& bannerPlacementId);
    void OpenTopOnLog();

private:
    friend class Singleton<TopOnAdManager>;
    TopOnAdManager() = default;
    TopOnInitListener initListener;
};

}  // namespace bz
