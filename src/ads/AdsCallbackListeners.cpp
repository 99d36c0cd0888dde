/*
 * Turns SDK events into tasks on the main thread, where the logging, the counting and the game's
 * callbacks run. Handlers copy their arguments into the task, because the references and the info
 * pointer belong to the caller and the task runs later. Since the sets of handled shows and the
 * counters are touched only inside tasks, they need no lock. A video counts when it ends and
 * reports back when it closes; an interstitial does both when it is shown. Banner results go to a
 * list of callbacks instead of a single pair.
 */
#include "ads/AdsCallbackListeners.h"

#include <fmt/format.h>


#include "ads/MainThreadDispatcher.h"
#include "analytics/AdjustHelper.h"
#include "analytics/DebugExt.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz {
namespace {

// Yields an empty string when show_id is missing or is not a string, so get never meets the wrong
// JSON type. Callers read empty as "cannot tell repeats apart" and process the event without
// recording it.
std::string ShowId(const AdInfo& info) {
    auto it = info.find("show_id");
    return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every advert seen raises one of the two counters; their sum drives the milestones.
void CheckMilestones() {
    // Reads the stored counters, so callers save the raised one first. With 4 videos and 2
    // interstitials seen, a third interstitial has to be stored before this passes 7 and not 6.
    AdjustHelper::Instance().CheckAdjustEventsByWatchCount(CommonDataCollection::WatchVideoCount() +
                                                           CommonDataCollection::WatchInterCount());
}

}  // namespace

// --- start-up -------------------------------------------------------------------------------

void TopOnInitListener::initSuccess() {
    MainThreadDispatcher::Enqueue([] { DebugExt::Ads("Developer callback SDK initSuccess"); });
}

void TopOnInitListener::initFail(const std::string& message) {
    // The message is captured by value, as the reference may be gone by the time the task runs.
    MainThreadDispatcher::Enqueue(
        [message] { DebugExt::Ads("Developer callback SDK initFail:" + message); });
}

// --- rewarded video -------------------------------------------------------------------------

void VideoCallbackListener::SetListener(std::function<void(bool)> mOnVideoPlayFinish,
                                        std::function<void()> mOnVideoShowFailure) {
    // Both callbacks are replaced together, and passing an empty function switches that one off.
    // The write is direct, not queued, so it has to happen on the main thread, where the tasks
    // read these members.
    onVideoPlayFinish = std::move(mOnVideoPlayFinish);
    onVideoShowFailure = std::move(mOnVideoShowFailure);
}

void VideoCallbackListener::onRewardedVideoAdLoaded(const std::string& placementId) {
    MainThreadDispatcher::Enqueue(
        [placementId] { DebugExt::Ads("onRewardedVideoAdLoaded: " + placementId); });
}

void VideoCallbackListener::onRewardedVideoAdLoadFail(const std::string& placementId,
                                                      const std::string& code,
                                                      const std::string& message) {
    MainThreadDispatcher::Enqueue([placementId, code, message] {
        DebugExt::Ads(fmt::format("onRewardedVideoAdLoadFail: {} code: {} msg: {}", placementId,
                                  code, message));
    });
}

void VideoCallbackListener::onRewardedVideoAdPlayStart(const std::string& placementId,
                                                       const AdInfo* info) {
    // Without info there is nothing to copy into the task, so the event is dropped before it is
    // even logged. The other handlers that take info follow the same rule.
    if (!info) {
        return;
    }
    // The init-capture copies the whole JSON record, which leaves the task independent of the
    // SDK's pointer.
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onRewardedVideoAdPlayStart: {} {}", placementId, record.dump()));
    });
}

void VideoCallbackListener::onRewardedVideoAdPlayEnd(const std::string& placementId,
                                                     const AdInfo* info) {
    if (!info) {
        return;
    }
    // The task captures this as well, because it uses endedShows; the listener has to stay alive
    // until the queue has run it.
    MainThreadDispatcher::Enqueue([this, placementId, record = *info] {
        DebugExt::Ads(fmt::format("onRewardedVideoAdPlayEnd: {} {}", placementId, record.dump()));
        const std::string show = ShowId(record);
        // insert reports false in second when the id is already present. If show "a" ends twice
        // with the counter at 7, the first event stores 8 and the second stops here. An event
        // without an id skips the test and counts every time.
        if (!show.empty() && !endedShows.insert(show).second) {
            return;  // the same video counts once
        }
        // The new count is stored before the milestones are checked, since CheckMilestones reads
        // it back from CommonDataCollection.
        CommonDataCollection::SetWatchVideoCount(CommonDataCollection::WatchVideoCount() + 1);
        CheckMilestones();
    });
}

void VideoCallbackListener::onRewardedVideoAdPlayFail(const std::string& placementId,
                                                      const std::string& code,
                                                      const std::string& message) {
    // No repeat check applies here: the event brings no info and so no show id, and each failure
    // reported reaches the game.
    MainThreadDispatcher::Enqueue([this, placementId, code, message] {
        DebugExt::Ads(fmt::format("onRewardedVideoAdPlayFail: {} code: {} msg: {}", placementId,
                                  code, message));
        // The callback is tested inside the task, not when the event arrives, so the one installed
        // at the time the task runs is used.
        if (onVideoShowFailure) {
            onVideoShowFailure();
        }
    });
}

void VideoCallbackListener::onRewardedVideoAdPlayClosed(const std::string& placementId,
                                                        bool isReward, const AdInfo* info) {
    if (!info) {
        return;
    }
    // This is the event that settles a video for the game, carrying the SDK's verdict on the
    // reward.
    MainThreadDispatcher::Enqueue([this, placementId, isReward, record = *info] {
        DebugExt::Ads(fmt::format("onRewardedVideoAdPlayClosed: {} reward: {} {}", placementId,
                                  isReward, record.dump()));
        const std::string show = ShowId(record);
        // The closed events have a set of their own because one show normally produces both an end
        // and a close. With a set shared with onRewardedVideoAdPlayEnd, the end would record the
        // id and the close would then be ignored, leaving the game without its answer.
        if (!show.empty() && !closedShows.insert(show).second) {
            // Some networks repeat the event: the video has been paid for already.
            DebugExt::Ads("onRewardedVideoAdPlayClosed repeated for " + show + ", ignored");
            return;
        }
        // Runs for false too, so a video closed without a reward still finishes the request; the
        // callback has to look at the flag before paying.
        if (onVideoPlayFinish) {
            onVideoPlayFinish(isReward);
        }
    });
}

void VideoCallbackListener::onRewardedVideoAdPlayClicked(const std::string& placementId,
                                                         const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(
            fmt::format("onRewardedVideoAdPlayClicked: {} {}", placementId, record.dump()));
    });
}

void VideoCallbackListener::onReward(const std::string& placementId, const AdInfo* info) {
    if (!info) {
        return;
    }
    // Only logged. The reward is paid through the isReward flag of the closed event, and calling
    // the game from here as well would pay for one video twice.
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onReward: {} {}", placementId, record.dump()));
    });
}

// --- interstitial ---------------------------------------------------------------------------

void InterstitialCallbackListener::SetListener(std::function<void(bool)> mOnInterPlayFinish,
                                               std::function<void()> mOnInterShowFailure) {
    // Replaces the pair as the video listener does, again on the main thread, with empty functions
    // allowed.
    onInterPlayFinish = std::move(mOnInterPlayFinish);
    onInterShowFailure = std::move(mOnInterShowFailure);
}

void InterstitialCallbackListener::onInterstitialAdLoad(const std::string& placementId) {
    MainThreadDispatcher::Enqueue(
        [placementId] { DebugExt::Ads("onInterstitialAdLoad: " + placementId); });
}

void InterstitialCallbackListener::onInterstitialAdLoadFail(const std::string& placementId,
                                                            const std::string& code,
                                                            const std::string& message) {
    // A failed load uses the same callback as a failed playback, so the game may hear of a failure
    // without having asked for a show.
    MainThreadDispatcher::Enqueue([this, placementId, code, message] {
        DebugExt::Ads(fmt::format("onInterstitialAdLoadFail: {} code: {} msg: {}", placementId,
                                  code, message));
        if (onInterShowFailure) {
            onInterShowFailure();
        }
    });
}

void InterstitialCallbackListener::onInterstitialAdShow(const std::string& placementId,
                                                        const AdInfo* info) {
    if (!info) {
        return;
    }
    // The show event does the work that the video listener splits between end and close: it counts
    // the advert, checks the milestones and tells the game.
    MainThreadDispatcher::Enqueue([this, placementId, record = *info] {
        DebugExt::Ads(fmt::format("onInterstitialAdShow: {} {}", placementId, record.dump()));
        const std::string show = ShowId(record);
        // A repeated show id leaves before the counter and before the callback, so the game hears
        // of each identified show once.
        if (!show.empty() && !shownShows.insert(show).second) {
            return;
        }
        // Stored first, as CheckMilestones adds the saved interstitial count to the video count.
        CommonDataCollection::SetWatchInterCount(CommonDataCollection::WatchInterCount() + 1);
        CheckMilestones();
        if (onInterPlayFinish) {
            // The argument is the constant true: an interstitial has no reward to decide, and
            // being shown is enough.
            onInterPlayFinish(true);
        }
    });
}

void InterstitialCallbackListener::onInterstitialAdFailedToShow(const std::string& placementId) {
    MainThreadDispatcher::Enqueue(
        [placementId] { DebugExt::Ads("onInterstitialAdFailedToShow: " + placementId); });
}

void InterstitialCallbackListener::onInterstitialAdClose(const std::string& placementId,
                                                         const AdInfo* info) {
    if (!info) {
        return;
    }
    // Closing is only logged, because the finish callback has already run at the show event.
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onInterstitialAdClose: {} {}", placementId, record.dump()));
    });
}

void InterstitialCallbackListener::onInterstitialAdClick(const std::string& placementId,
                                                         const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onInterstitialAdClick: {} {}", placementId, record.dump()));
    });
}

void InterstitialCallbackListener::onInterstitialAdStartPlayingVideo(
    const std::string& placementId, const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(
            fmt::format("onInterstitialAdStartPlayingVideo: {} {}", placementId, record.dump()));
    });
}

void InterstitialCallbackListener::onInterstitialAdEndPlayingVideo(const std::string& placementId,
                                                                   const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(
            fmt::format("onInterstitialAdEndPlayingVideo: {} {}", placementId, record.dump()));
    });
}

void InterstitialCallbackListener::onInterstitialAdFailedToPlayVideo(
    const std::string& placementId, const std::string& code, const std::string& message) {
    // A playback failure leaves shownShows and the watch counter as they are; a show counted
    // earlier stays counted.
    MainThreadDispatcher::Enqueue([this, placementId, code, message] {
        DebugExt::Ads(fmt::format("onInterstitialAdFailedToPlayVideo: {} code: {} msg: {}",
                                  placementId, code, message));
        if (onInterShowFailure) {
            onInterShowFailure();
        }
    });
}

// --- banner ---------------------------------------------------------------------------------

BannerCallbackListener::BannerCallbackListener(std::function<void(bool)> action) {
    // Goes through SetListener so that the default null action leaves the list empty instead of
    // adding an entry that cannot be called.
    SetListener(std::move(action));
}

void BannerCallbackListener::SetListener(std::function<void(bool)> action) {
    // Unlike the SetListener of the other two listeners, this one appends and keeps the earlier
    // callbacks. Empty functions are kept out, which is what lets CallAll invoke entries without
    // testing them.
    if (action) {
        actionList.push_back(std::move(action));
    }
}

void BannerCallbackListener::RemoveListener(size_t index) {
    // An index past the end is ignored. Erasing moves later entries down: after removing index 0
    // of three, the former index 1 is 0, so indexes held elsewhere have to be adjusted.
    if (index < actionList.size()) {
        actionList.erase(actionList.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void BannerCallbackListener::CallAll(bool loaded) {
    // A copy: a callback may add or remove callbacks.
    const auto actions = actionList;
    // The round is fixed by the copy. If the first of two callbacks removes the second, the second
    // is still called this time; one added during the round waits for the next event.
    for (const auto& action : actions) {
        action(loaded);
    }
}

void BannerCallbackListener::onAdLoad(const std::string& placementId) {
    // Needs this for CallAll, so the listener has to outlive the queued task.
    MainThreadDispatcher::Enqueue([this, placementId] {
        DebugExt::Ads("onBannerAdLoad: " + placementId);
        CallAll(true);
    });
}

void BannerCallbackListener::onAdLoadFail(const std::string& placementId, const std::string& code,
                                          const std::string& message) {
    MainThreadDispatcher::Enqueue([this, placementId, code, message] {
        // The callbacks hear false before the failure is logged, so their own log lines come ahead
        // of it.
        CallAll(false);
        DebugExt::Ads(
            fmt::format("onBannerAdLoadFail: {} code: {} msg: {}", placementId, code, message));
    });
}

void BannerCallbackListener::onAdImpress(const std::string& placementId, const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onBannerAdImpress: {} {}", placementId, record.dump()));
    });
}

void BannerCallbackListener::onAdClick(const std::string& placementId, const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onBannerAdClick: {} {}", placementId, record.dump()));
    });
}

void BannerCallbackListener::onAdAutoRefresh(const std::string& placementId, const AdInfo* info) {
    if (!info) {
        return;
    }
    // Automatic refreshes are logged without calling actionList; the callbacks hear only of
    // onAdLoad and onAdLoadFail.
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(fmt::format("onBannerAdAutoRefresh: {} {}", placementId, record.dump()));
    });
}

void BannerCallbackListener::onAdAutoRefreshFail(const std::string& placementId,
                                                 const std::string& code,
                                                 const std::string& message) {
    MainThreadDispatcher::Enqueue([placementId, code, message] {
        DebugExt::Ads(fmt::format("onBannerAdAutoRefreshFail: {} code: {} msg: {}", placementId,
                                  code, message));
    });
}

void BannerCallbackListener::onAdClose(const std::string& placementId) {
    MainThreadDispatcher::Enqueue(
        [placementId] { DebugExt::Ads("onBannerAdClose: " + placementId); });
}

void BannerCallbackListener::onAdCloseButtonTapped(const std::string& placementId,
                                                   const AdInfo* info) {
    if (!info) {
        return;
    }
    MainThreadDispatcher::Enqueue([placementId, record = *info] {
        DebugExt::Ads(
            fmt::format("onBannerAdCloseButtonTapped: {} {}", placementId, record.dump()));
    });
}

}  // namespace bz
