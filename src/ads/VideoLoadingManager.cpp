/*
 * Runs one rewarded-video request at a time, from the tap to the reward or failure. PlayAds lets
 * the offer wall or the hourly cap end a request early; otherwise TryLoadingVideo plays a ready
 * video or starts loading behind a loading window, and UpdateStatus retries or gives up. Network
 * reports are posted to the main thread, where OnVideoComplete and OnVideoFailure return the
 * status to Idle before a listener is called. The state is shared by all callers, so a request
 * made while another runs is dropped.
 */
#include "ads/VideoLoadingManager.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "ads/AdUnits.h"
#include "ads/MainThreadDispatcher.h"
#include "ads/RewardedVideoCap.h"
#include "analytics/DebugExt.h"
#include "engine/MainThreadQueue.h"
#include "numbers/ProcessState.h"
#include "rules/GameServices.h"
#include "rules/WindowID.h"

namespace bz {
namespace {
// Registration happens during static initialization; the comma expression only gives the constant
// a value to hold.
const bool kForgetsRequest =
    (AddProcessReset(&kForgetsRequest, [] { VideoLoadingManager::Reset(); }), true);
}  // namespace

void VideoLoadingManager::PlayAds(const std::string& mShowAdPlace,
                                  std::function<void(bool)> onComplete,
                                  std::function<void()> onFailure) {
    // The ignored caller hears nothing: neither of its callbacks is called.
    if (videoStatus != VideoStatus::Idle) {
        spdlog::debug("video {} ignored: {} still running", mShowAdPlace, showAdPlace);
        return;
    }
    MainThreadQueue& queue = MainThreadDispatcher::Instance();
    // Tested before the cap, and the status stays Idle: a wall shown in place of a video is not
    // counted against the hour.
    if (OfferWallGate().ShouldAdUnitDisplayOfferWall(mShowAdPlace)) {
        // Whatever the wall reports, the screen gets its reward, on the main thread: the
        // wall answers on its own.
        OfferWallGate().ShowOfferWall([&queue, onComplete](bool) {
            if (onComplete) {
                queue.Post([onComplete] { onComplete(true); });
            }
        });
        return;
    }
    if (!RewardedVideoCap::Allows(mShowAdPlace)) {
        DebugExt::Ads(fmt::format("{} has paid {} videos this hour, its cap", mShowAdPlace,
                                  RewardedVideoCap::CountThisHour(mShowAdPlace)));
        // A refusal by the cap is reported before PlayAds returns, not through the queue.
        if (onFailure) {
            onFailure();
        }
        return;
    }
    mainQueue = &queue;
    // The wrapper posts the caller's callback, so it runs from the queue and not inside
    // OnVideoComplete.
    onCompleteListener = [&queue, onComplete = std::move(onComplete)](bool flag) {
        if (onComplete) {
            queue.Post([onComplete, flag] { onComplete(flag); });
        }
    };
    onFailureListener = std::move(onFailure);
    // Has to be set before TryLoadingVideo, which passes it to ShowAds.
    showAdPlace = mShowAdPlace;
    TryLoadingVideo();
}

void VideoLoadingManager::TryLoadingVideo() {
    IRewardedVideoAds& ads = VideoAds();
    if (ads.IsReady()) {
        // Set before the video starts, because OnVideoComplete ignores a report in any other
        // status.
        videoStatus = VideoStatus::Playing;
        MainThreadQueue* queue = mainQueue;
        // The ad network reports on its own threads; the status only changes on the main one.
        ads.SetListener(
            [queue](const std::string& placementId, bool reward) {
                if (queue) {
                    queue->Post([placementId, reward] { OnVideoComplete(placementId, reward); });
                }
            },
            [queue](const std::string& placementId) {
                if (queue) {
                    queue->Post([placementId] { OnVideoFailure(placementId); });
                }
            });
        ads.ShowAds(showAdPlace);
        return;
    }
    videoStatus = VideoStatus::Loading;
    // Retries come through here again, so the window is opened only if it is not already there.
    if (!WindowService().IsWindowOpen(WindowID::CommonLoadingView)) {
        WindowService().OpenWindow(WindowID::CommonLoadingView, UILayer::UI_TOP);
    }
    ads.LoadAds();
}

void VideoLoadingManager::UpdateStatus(float deltaTime) {
    if (videoStatus != VideoStatus::Loading) {
        return;
    }
    accuLoadingTime += deltaTime;
    adsLoadingTime += deltaTime;
    // The overall limit is tested first, so a tick that passes both limits fails the request
    // instead of retrying. Both times advance only in the Loading status.
    if (accuLoadingTime > MAX_LOADING_TIME) {
        accuLoadingTime = 0.0f;
        adsLoadingTime = 0.0f;
        OnVideoFailure(showAdPlace);
    } else if (adsLoadingTime > ADS_RETRY_TIME) {
        adsLoadingTime = 0.0f;
        TryLoadingVideo();
    }
}

void VideoLoadingManager::OnVideoComplete(const std::string& placementId, bool shouldReward) {
    if (videoStatus != VideoStatus::Playing) {
        spdlog::debug("video {} closed outside a request", placementId);
        return;
    }
    // Taken first: the listener may start the next request.
    auto listener = std::move(onCompleteListener);
    // Copied because Clear empties showAdPlace, and the cap must be charged to the place the game
    // asked for, not to the network's placement id.
    const std::string place = showAdPlace;
    Clear();
    WindowService().CloseWindow(WindowID::CommonLoadingView);
    if (!shouldReward) {
        // Closed before its end: the screens pay on completion whatever the flag, so they
        // hear nothing.
        DebugExt::Ads(place + " closed before its end: no reward");
        return;
    }
    // Counted even when the caller passed no callback, and before the listener, so a following
    // request already sees this video.
    RewardedVideoCap::Count(place);
    if (listener) {
        listener(shouldReward);
    }
}

void VideoLoadingManager::OnVideoFailure(const std::string& placementId) {
    // Loading and Playing are both accepted, since the timeout in UpdateStatus arrives while
    // loading and the network's failure while playing.
    if (videoStatus == VideoStatus::Idle) {
        return;
    }
    // Logged before Clear: on a timeout the argument is a reference to showAdPlace itself, which
    // Clear empties.
    spdlog::info("video {} failed", placementId);
    auto listener = std::move(onFailureListener);
    Clear();
    WindowService().CloseWindow(WindowID::CommonLoadingView);
    // Called last, with the status back at Idle, so the listener may start a new request.
    if (listener) {
        listener();
    }
}

void VideoLoadingManager::Clear() {
    onCompleteListener = nullptr;
    onFailureListener = nullptr;
    showAdPlace.clear();
    videoStatus = VideoStatus::Idle;
}

// Drops a running request without calling its listeners or closing the loading window.
void VideoLoadingManager::Reset() {
    Clear();
    accuLoadingTime = 0.0f;
    adsLoadingTime = 0.0f;
    mainQueue = nullptr;
}

}  // namespace bz
