/*
 * Connects the game's three ad formats to one mediation SDK, either the installed one or the local
 * ad network. Each format keeps a placement id and a listener; the first load creates the listener
 * and registers it, and later loads reuse it. A show is normally followed by the next load, so
 * that another ad is on its way. InitSdk comes first, then the Init calls that store an id and
 * start loading.
 */
#include "ads/TopOnAdManager.h"

#include "ads/LocalAdsHost.h"
#include "analytics/DebugExt.h"

namespace bz {
namespace {

IAdMediationSdk* installedSdk = nullptr;

// Rewarded videos and interstitials take no extras in this game.
const AdExtras kNoExtras;

}  // namespace

// Looked up at each call, so a newly installed SDK takes effect at once. Listeners, however, are
// registered only when they are created, so an SDK has to be installed before the first load to
// receive them.
IAdMediationSdk& MediationSdk() {
    if (installedSdk) {
        return *installedSdk;
    }
    return LocalAds();
}

void SetMediationSdk(IAdMediationSdk* sdk) {
    installedSdk = sdk;
}

void BaseAdsTopOn::InitAds(const std::string& mPlacementId) {
    // The id is stored first because LoadAds reads it.
    placementId = mPlacementId;
    LoadAds();
}

// --- rewarded video -------------------------------------------------------------------------

void VideoAdsTopOn::LoadAds() {
    // The SDK receives a plain pointer while this object keeps ownership, so the listener must
    // live as long as the SDK may report to it.
    if (!listener) {
        listener = std::make_unique<VideoCallbackListener>();
        DebugExt::Ads("TopOn Developer Video Init:" + placementId);
        MediationSdk().setRewardedListener(listener.get());
    }
    MediationSdk().loadRewardedVideo(placementId, kNoExtras);
}

bool VideoAdsTopOn::IsReady() {
    // An empty id means InitAds has not run; the SDK is not asked then.
    const bool ready = !placementId.empty() && MediationSdk().hasRewardedAdReady(placementId);
    DebugExt::Ads(std::string("TopOn Developer Video AdReady") + (ready ? "True" : "False"));
    return ready;
}

// The place name goes only into the log; the SDK is given the placement id. When no ad is ready,
// the call merely starts a load, and the caller is not told.
void VideoAdsTopOn::ShowAds(std::string_view showAdPlace) {
    if (IsReady()) {
        DebugExt::Ads("TopOn Developer Video Show:" + std::string(showAdPlace));
        MediationSdk().showRewardedAd(placementId, kNoExtras);
    }
    LoadAds();
}

void VideoAdsTopOn::SetListener(CompleteListener onComplete, FailureListener onFailure) {
    if (!listener) {
        return;
    }
    // Copied, so the callbacks keep reporting the id that was current when they were set, even if
    // InitAds changes it later.
    const std::string id = placementId;
    listener->SetListener(
        [id, onComplete = std::move(onComplete)](bool flag) {
            if (onComplete) {
                onComplete(id, flag);
            }
        },
        [id, onFailure = std::move(onFailure)] {
            if (onFailure) {
                onFailure(id);
            }
        });
}

// --- interstitial ---------------------------------------------------------------------------

void InterstitialAdsTopOn::LoadAds() {
    if (!listener) {
        listener = std::make_unique<InterstitialCallbackListener>();
        MediationSdk().setInterstitialListener(listener.get());
    }
    MediationSdk().loadInterstitialAd(placementId, kNoExtras);
}

bool InterstitialAdsTopOn::IsReady() {
    return !placementId.empty() && MediationSdk().hasInterstitialAdReady(placementId);
}

void InterstitialAdsTopOn::ShowAds(std::string_view showAdPlace) {
    // When the wall stands in, the method returns without showing or loading an interstitial.
    // Nobody waits for the wall's result, hence the null callback.
    if (OfferWallGate().ShouldAdUnitDisplayOfferWall(showAdPlace)) {
        OfferWallGate().ShowOfferWall(nullptr);
        return;
    }
    if (IsReady()) {
        DebugExt::Ads("TopOn Developer Interstitial Show:" + std::string(showAdPlace));
        MediationSdk().showInterstitialAd(placementId, kNoExtras);
    }
    LoadAds();
}

void InterstitialAdsTopOn::SetListener(std::function<void(const std::string&, bool)> onComplete,
                                       std::function<void(const std::string&)> onFailure) {
    if (!listener) {
        return;
    }
    // As with rewarded videos, the id is fixed at the time the callbacks are set, and either
    // callback may be empty.
    const std::string id = placementId;
    listener->SetListener(
        [id, onComplete = std::move(onComplete)](bool flag) {
            if (onComplete) {
                onComplete(id, flag);
            }
        },
        [id, onFailure = std::move(onFailure)] {
            if (onFailure) {
                onFailure(id);
            }
        });
}

// --- banner ---------------------------------------------------------------------------------

void BannercsAdsTopOn::LoadAds() {
    // The SDK takes the size as text, here "960" and "150".
    const AdExtras extras{{"width", std::to_string(Width)}, {"height", std::to_string(Height)}};
    if (!bannerCallbackListener) {
        // A banner shows itself as soon as a load succeeds, so no caller has to follow LoadAds
        // with ShowAds. The callback uses this object, which must therefore outlive the listener.
        bannerCallbackListener = std::make_unique<BannerCallbackListener>([this](bool loaded) {
            if (loaded) {
                ShowAds(MainBanner);
            }
        });
        MediationSdk().setBannerListener(bannerCallbackListener.get());
    }
    MediationSdk().loadBannerAd(placementId, extras);
}

void BannercsAdsTopOn::ShowAds(std::string_view) {
    DebugExt::Ads("Developer checkAdStatus banner...." +
                  MediationSdk().checkBannerAdStatus(placementId));
    MediationSdk().showBannerAd(placementId, "top");
}

// If no load has happened yet, the listener is created here. LoadAds then finds it and does not
// install its own callback that shows a loaded banner.
void BannercsAdsTopOn::SetBannerListener(std::function<void(bool)> action) {
    if (!bannerCallbackListener) {
        bannerCallbackListener = std::make_unique<BannerCallbackListener>();
        MediationSdk().setBannerListener(bannerCallbackListener.get());
    }
    bannerCallbackListener->SetListener(std::move(action));
}

void BannercsAdsTopOn::hideBannerAd() {
    MediationSdk().hideBannerAd(placementId);
}

// Brings back the hidden banner first and requests a fresh one behind it.
void BannercsAdsTopOn::reshowBannerAd() {
    MediationSdk().reShowBannerAd(placementId);
    LoadAds();
}

void BannercsAdsTopOn::removeBannerAd() {
    MediationSdk().cleanBannerAd(placementId);
}

// The time beyond the limit is dropped, not carried over: ticks of 15 seconds reach 30 on the
// second one, reload, and start again from 0.
void BannercsAdsTopOn::UpdateStatus(float deltaTime) {
    elapsedTime += deltaTime;
    if (elapsedTime >= RefreshSeconds) {
        elapsedTime = 0.0f;
        LoadAds();
    }
}

// --- manager --------------------------------------------------------------------------------

void TopOnAdManager::InitSdk(const std::string& appId, const std::string& appKey) {
    if (appId.empty() || appKey.empty()) {
        return;
    }
    // The SDK gets the address of a member, so the manager has to stay alive while initialization
    // may still report.
    MediationSdk().initSDK(appId, appKey, &initListener);
}

void TopOnAdManager::InitVideoAds(const std::string& videoPlacementId) {
    if (!videoPlacementId.empty()) {
        // Inside this class the name means the member, which shares it with its type.
        VideoAdsTopOn.InitAds(videoPlacementId);
    }
}

void TopOnAdManager::InitInterstitalAds(const std::string& intersititalPlacementId) {
    if (!intersititalPlacementId.empty()) {
        InterstitialAdsTopOn.InitAds(intersititalPlacementId);
    }
}

// True says that a load was requested, not that a banner has arrived.
bool TopOnAdManager::InitBannerAds(const std::string& bannerPlacementId) {
    if (bannerPlacementId.empty()) {
        return false;
    }
    BannercsAdsTopOn.InitAds(bannerPlacementId);
    return true;
}

void TopOnAdManager::OpenTopOnLog() {
    MediationSdk().setLogDebug(true);
}

}  // namespace bz
