/*
 * Simulates an advert network on a clock that moves only through AdvanceTo. Calls change the state
 * of a slot for each kind and placement, and queue two sorts of timed entries: timers, run by the
 * thread in AdvanceTo, and listener events, fired by a worker thread. AdvanceTo waits until the
 * worker has delivered what is due, so a listener runs while the advancing thread stands still.
 * Full-screen adverts pass from loading to ready to showing, one at a time, and the presenter's
 * answers or timers end them. Banners use the same slots but can be shown alongside.
 */
#include "platform/LocalAdNetwork.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace bz {
namespace {

// Earliest first; equal times keep the order they were scheduled in.
struct Later {
    template <class E>
    bool operator()(const E& a, const E& b) const {
        // The standard heap functions keep the largest entry in front, so the comparison is
        // reversed: of entries due at 0.5 and 1.0, the one at 0.5 comes first.
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};

const char* KindName(AdKind kind) {
    switch (kind) {
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Banner:
            return "banner";
    }
    return "?";
}

// The gap between the events a show sends one after the other.
constexpr double kEventGap = 0.05;
// How long the SDK takes to report its start-up.
constexpr double kSdkStartSeconds = 0.2;

}  // namespace

LocalAdNetworkSettings LocalAdNetworkSettings::FromJson(const nlohmann::json& doc,
                                                        LocalAdNetworkSettings base) {
    if (!doc.is_object()) {
        return base;
    }
    // A missing key or a value of the wrong type leaves the base setting as it was.
    auto number = [&doc](const char* key, double& out) {
        if (auto it = doc.find(key); it != doc.end() && it->is_number()) {
            out = it->get<double>();
        }
    };
    number("FillRate", base.fillRate);
    number("LoadDelaySeconds", base.loadDelaySeconds);
    number("RewardedSeconds", base.rewardedSeconds);
    number("InterstitialCloseAfterSeconds", base.interstitialCloseAfterSeconds);
    // A negative or fractional seed is ignored; a larger one keeps its low 32 bits, so 4294967297
    // becomes 1.
    if (auto it = doc.find("Seed"); it != doc.end() && it->is_number_integer() &&
                                     it->get<int64_t>() >= 0) {
        base.seed = static_cast<uint32_t>(it->get<int64_t>());
    }
    if (auto it = doc.find("RewardAfterClose"); it != doc.end() && it->is_boolean()) {
        base.rewardAfterClose = it->get<bool>();
    }
    // Applied after the merge, so values from base are limited too: a FillRate of 1.5 becomes 1.0
    // and a delay of -3 becomes 0.
    base.fillRate = std::clamp(base.fillRate, 0.0, 1.0);
    base.loadDelaySeconds = std::max(0.0, base.loadDelaySeconds);
    base.rewardedSeconds = std::max(0.0, base.rewardedSeconds);
    base.interstitialCloseAfterSeconds = std::max(0.0, base.interstitialCloseAfterSeconds);
    return base;
}

LocalAdNetwork::LocalAdNetwork(LocalAdNetworkSettings settings)
    : settings_(settings), random_(settings.seed) {
    // Limits settings that did not come through FromJson. The worker starts only after that.
    SetFillRate(settings_.fillRate);
    SetLoadDelay(settings_.loadDelaySeconds);
    worker_ = std::thread([this] { Worker(); });
}

LocalAdNetwork::~LocalAdNetwork() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the worker cannot miss it between its test and its wait. Events
        // still queued are dropped, and a listener must not destroy the network, since the join
        // would wait for itself.
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void LocalAdNetwork::SetFillRate(double fillRate) {
    // Read when a load finishes, so the new rate also applies to loads already under way.
    settings_.fillRate = std::clamp(fillRate, 0.0, 1.0);
}

void LocalAdNetwork::SetLoadDelay(double seconds) {
    // Read when a load is scheduled, so loads already under way keep their old delay.
    settings_.loadDelaySeconds = std::max(0.0, seconds);
}

// --- time ---------------------------------------------------------------------------------

void LocalAdNetwork::AdvanceTo(double gameSeconds) {
    // Time moves from one piece of the network's own work to the next, delivering the events
    // due on the way, so every event happens at its own time whatever the frame length.
    for (;;) {
        bool runWork = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            double stepTo = gameSeconds;
            // Moving from 0 to 1 with timers due at 0.25 and 0.75 takes three steps: 0.25, 0.75
            // and 1.
            if (!timers_.empty() && timers_.front().due <= gameSeconds) {
                stepTo = timers_.front().due;
                runWork = true;
            }
            // Time never runs backwards, even when gameSeconds is smaller than before.
            now_ = std::max(now_, stepTo);
            wake_.notify_all();
            // Events already due are delivered before the timer's own work runs. Those a listener
            // posts without delay are waited for as well. Calling AdvanceTo from a listener would
            // block for good, because firing_ stays true until that listener returns.
            delivered_.wait(lock, [this] {
                return !firing_ && (events_.empty() || events_.front().due > now_);
            });
        }
        if (!runWork) {
            return;
        }
        Event work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The front is still the timer chosen above: anything a listener added during the wait
            // is due no earlier and has a later sequence number.
            std::pop_heap(timers_.begin(), timers_.end(), Later{});
            work = std::move(timers_.back());
            timers_.pop_back();
        }
        // Run without the lock, because the work calls Post and After, which take it themselves.
        work.fire();
    }
}

double LocalAdNetwork::Now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

size_t LocalAdNetwork::PendingEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts both heaps; an event being fired has already left its heap and is not included.
    return events_.size() + timers_.size();
}

void LocalAdNetwork::Post(double delay, std::function<void()> fire) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(Event{now_ + delay, nextSeq_++, std::move(fire)});
    std::push_heap(events_.begin(), events_.end(), Later{});
    // Delivered at the next AdvanceTo, never from inside the call that caused it.
}

// Unlike Post, the work runs on the thread that calls AdvanceTo. Both share nextSeq_ and the same
// clock.
void LocalAdNetwork::After(double delay, std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push_back(Event{now_ + delay, nextSeq_++, std::move(work)});
    std::push_heap(timers_.begin(), timers_.end(), Later{});
}

void LocalAdNetwork::Worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return stop_ || (!events_.empty() && events_.front().due <= now_);
        });
        // Tested before any due event, so stopping does not deliver the rest.
        if (stop_) {
            return;
        }
        std::pop_heap(events_.begin(), events_.end(), Later{});
        Event event = std::move(events_.back());
        events_.pop_back();
        // Set before the lock is released; otherwise AdvanceTo could find the heap empty and
        // return while the listener is still running.
        firing_ = true;
        // The listener may load or show another advert, which needs the mutex.
        lock.unlock();
        if (event.fire) {
            event.fire();
        }
        lock.lock();
        firing_ = false;
        delivered_.notify_all();
    }
}

// --- slots ----------------------------------------------------------------------------------

LocalAdNetwork::Slot& LocalAdNetwork::SlotOf(AdKind kind, const std::string& placementId) {
    // Creates the slot on first use, so even a question about an unknown placement adds one.
    return slots_[{kind, placementId}];
}

AdInfo LocalAdNetwork::Info(AdKind kind, const std::string& placementId, const Slot& slot) const {
    // Built by value and copied into each event. The pointer a listener receives refers to that
    // copy and is valid only during the call.
    return AdInfo{
        {"network_name", "Balloon Zoo house ads"},
        {"adunit_format", KindName(kind)},
        {"placement_id", placementId},
        {"show_id", slot.showId},
        {"creative", slot.creative},
        {"publisher_revenue", 0.0},
    };
}

void LocalAdNetwork::Load(AdKind kind, const std::string& placementId) {
    if (placementId.empty()) {
        return;
    }
    Slot& slot = SlotOf(kind, placementId);
    if (slot.state == SlotState::Showing) {
        // The next advert is fetched once this one has closed, as SDKs preload.
        slot.reloadAfterShow = true;
        return;
    }
    // The load under way answers for both requests, so the listener hears once.
    if (slot.state == SlotState::Loading) {
        return;
    }
    if (slot.state == SlotState::Ready && kind != AdKind::Banner) {
        // Already filled: a real SDK answers with "loaded" again.
        if (kind == AdKind::Rewarded) {
            // The listener is taken now, not at delivery. Replacing it later does not redirect
            // queued events, so the old one must live until they have fired.
            Post(0.0, [l = rewardedListener_, placementId] {
                if (l) l->onRewardedVideoAdLoaded(placementId);
            });
        } else {
            Post(0.0, [l = interstitialListener_, placementId] {
                if (l) l->onInterstitialAdLoad(placementId);
            });
        }
        return;
    }
    slot.state = SlotState::Loading;
    After(settings_.loadDelaySeconds, [this, kind, placementId] { FinishLoad(kind, placementId); });
}

void LocalAdNetwork::FinishLoad(AdKind kind, const std::string& placementId) {
    Slot& slot = SlotOf(kind, placementId);
    // A timer can be out of date. A banner that is cleaned and loaded again within the delay has
    // two timers; the first settles the slot and the second stops here.
    if (slot.state != SlotState::Loading) {
        return;
    }
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // With a rate of 0.3, a draw of 0.2 fills and 0.3 does not; a rate of 0 never fills. At 1.0 no
    // number is drawn, so the random sequence does not move on. The seed makes the fills
    // repeatable.
    const bool filled = settings_.fillRate >= 1.0 || draw(random_) < settings_.fillRate;
    if (!filled) {
        // A banner still on screen keeps its old creative and stays ready when its refresh gets no
        // fill.
        slot.state = slot.shown ? SlotState::Ready : SlotState::Empty;
        const std::string code = "4001";
        const std::string message = "no fill";
        switch (kind) {
            case AdKind::Rewarded:
                Post(0.0, [l = rewardedListener_, placementId, code, message] {
                    if (l) l->onRewardedVideoAdLoadFail(placementId, code, message);
                });
                break;
            case AdKind::Interstitial:
                Post(0.0, [l = interstitialListener_, placementId, code, message] {
                    if (l) l->onInterstitialAdLoadFail(placementId, code, message);
                });
                break;
            case AdKind::Banner:
                Post(0.0, [l = bannerListener_, placementId, code, message] {
                    if (l) l->onAdLoadFail(placementId, code, message);
                });
                break;
        }
        return;
    }
    slot.state = SlotState::Ready;
    slot.creative = creatives_++;
    switch (kind) {
        case AdKind::Rewarded:
            Post(0.0, [l = rewardedListener_, placementId] {
                if (l) l->onRewardedVideoAdLoaded(placementId);
            });
            break;
        case AdKind::Interstitial:
            Post(0.0, [l = interstitialListener_, placementId] {
                if (l) l->onInterstitialAdLoad(placementId);
            });
            break;
        case AdKind::Banner:
            Post(0.0, [l = bannerListener_, placementId] {
                if (l) l->onAdLoad(placementId);
            });
            break;
    }
}

// Gives the full-screen advert now showing; an empty showingId_ means there is none.
LocalAdNetwork::Slot* LocalAdNetwork::ShowingSlot() {
    if (showingId_.empty()) {
        return nullptr;
    }
    auto it = slots_.find({showingKind_, showingPlacement_});
    return it == slots_.end() ? nullptr : &it->second;
}

void LocalAdNetwork::Show(AdKind kind, const std::string& placementId) {
    Slot& slot = SlotOf(kind, placementId);
    // Only one full-screen advert may show at a time, whichever its kind or placement. A refused
    // show leaves the slot as it was, so a ready advert can be shown later.
    if (slot.state != SlotState::Ready || !showingId_.empty()) {
        if (kind == AdKind::Rewarded) {
            Post(0.0, [l = rewardedListener_, placementId] {
                if (l) l->onRewardedVideoAdPlayFail(placementId, "4002", "no advert ready");
            });
        } else {
            Post(0.0, [l = interstitialListener_, placementId] {
                if (l) l->onInterstitialAdFailedToShow(placementId);
            });
        }
        return;
    }
    slot.state = SlotState::Showing;
    // Each show gets a new id, starting with "house-1". The presenter must return it, so an answer
    // for an earlier show does not affect the current one.
    slot.showId = "house-" + std::to_string(++showCount_);
    slot.videoEnded = false;
    showingKind_ = kind;
    showingPlacement_ = placementId;
    showingId_ = slot.showId;
    const AdInfo info = Info(kind, placementId, slot);
    if (kind == AdKind::Rewarded) {
        Post(0.0, [l = rewardedListener_, placementId, info] {
            if (l) l->onRewardedVideoAdPlayStart(placementId, &info);
        });
    } else {
        Post(0.0, [l = interstitialListener_, placementId, info] {
            if (l) l->onInterstitialAdShow(placementId, &info);
        });
        // Shown at 10.0, the advert reports its start at 10.0 and its video at 10.05.
        Post(kEventGap, [l = interstitialListener_, placementId, info] {
            if (l) l->onInterstitialAdStartPlayingVideo(placementId, &info);
        });
    }
    AdPresentation advert;
    advert.kind = kind;
    advert.placementId = placementId;
    advert.showId = slot.showId;
    advert.creative = slot.creative;
    advert.countdownSeconds = kind == AdKind::Rewarded ? settings_.rewardedSeconds
                                                       : settings_.interstitialCloseAfterSeconds;
    if (debugLog_) {
        spdlog::debug("local ads: show {} {} as {}", KindName(kind), placementId, advert.showId);
    }
    if (presenter_) {
        // The slot and showing fields are already set, so a presenter that answers from inside
        // this call finds its show.
        presenter_->PresentFullScreen(advert);
        return;
    }
    // Nobody to watch it: it plays to its end and closes itself.
    const std::string showId = advert.showId;
    // With a countdown of 15 seconds the video ends after 15 and the advert closes after 15.05.
    // The end must come first, because OnAdClosed grants the reward only when videoEnded is set.
    After(advert.countdownSeconds, [this, showId] { OnVideoFinished(showId); });
    After(advert.countdownSeconds + kEventGap, [this, showId] { OnAdClosed(showId, true); });
}

// --- the presenter's answers ----------------------------------------------------------------

void LocalAdNetwork::OnVideoFinished(const std::string& showId) {
    Slot* slot = ShowingSlot();
    // A repeated report for the same show is ignored, so the end and the reward are posted at most
    // once.
    if (!slot || showId != showingId_ || slot->videoEnded) {
        return;
    }
    slot->videoEnded = true;
    const AdInfo info = Info(showingKind_, showingPlacement_, *slot);
    const std::string placementId = showingPlacement_;
    if (showingKind_ == AdKind::Rewarded) {
        Post(0.0, [l = rewardedListener_, placementId, info] {
            if (l) l->onRewardedVideoAdPlayEnd(placementId, &info);
        });
        if (!settings_.rewardAfterClose) {
            // By default of this branch the reward follows the end of the video and does not wait
            // for the close.
            Post(kEventGap, [l = rewardedListener_, placementId, info] {
                if (l) l->onReward(placementId, &info);
            });
        }
    } else {
        Post(0.0, [l = interstitialListener_, placementId, info] {
            if (l) l->onInterstitialAdEndPlayingVideo(placementId, &info);
        });
    }
}

void LocalAdNetwork::OnAdClicked(const std::string& showId) {
    Slot* slot = ShowingSlot();
    if (!slot || showId != showingId_) {
        return;
    }
    const AdInfo info = Info(showingKind_, showingPlacement_, *slot);
    const std::string placementId = showingPlacement_;
    if (showingKind_ == AdKind::Rewarded) {
        Post(0.0, [l = rewardedListener_, placementId, info] {
            if (l) l->onRewardedVideoAdPlayClicked(placementId, &info);
        });
    } else {
        Post(0.0, [l = interstitialListener_, placementId, info] {
            if (l) l->onInterstitialAdClick(placementId, &info);
        });
    }
}

void LocalAdNetwork::OnAdClosed(const std::string& showId, bool rewardEarned) {
    Slot* slot = ShowingSlot();
    if (!slot || showId != showingId_) {
        return;
    }
    // The presenter's word alone is not enough: closing before the video has finished gives no
    // reward.
    const bool reward = rewardEarned && slot->videoEnded;
    // Copied before the slot is cleared below, or the close event would carry an empty show id.
    const AdInfo info = Info(showingKind_, showingPlacement_, *slot);
    const std::string placementId = showingPlacement_;
    // A shown advert is used up, so the placement must be loaded again before its next show.
    slot->state = SlotState::Empty;
    slot->showId.clear();
    // From here another advert may show, and a second close for this id is ignored.
    showingId_.clear();
    const bool reload = slot->reloadAfterShow;
    slot->reloadAfterShow = false;
    const AdKind kind = showingKind_;
    if (showingKind_ == AdKind::Rewarded) {
        Post(0.0, [l = rewardedListener_, placementId, reward, info] {
            if (l) l->onRewardedVideoAdPlayClosed(placementId, reward, &info);
        });
        if (reward && settings_.rewardAfterClose) {
            Post(kEventGap, [l = rewardedListener_, placementId, info] {
                if (l) l->onReward(placementId, &info);
            });
        }
    } else {
        Post(0.0, [l = interstitialListener_, placementId, info] {
            if (l) l->onInterstitialAdClose(placementId, &info);
        });
    }
    if (reload) {
        // Must follow the change to Empty; while the slot was Showing, Load would only set
        // reloadAfterShow again.
        Load(kind, placementId);
    }
}

// --- IAdMediationSdk ------------------------------------------------------------------------

void LocalAdNetwork::initSDK(const std::string& appId, const std::string& appKey,
                             IAdSdkInitListener* listener) {
    const bool ok = !appId.empty() && !appKey.empty();
    // A missing id or key is also reported through the delayed event, not at once. The listener is
    // held as a raw pointer and must live until then. Loading does not depend on this result.
    Post(kSdkStartSeconds, [listener, ok] {
        if (!listener) {
            return;
        }
        if (ok) {
            listener->initSuccess();
        } else {
            listener->initFail("app id or key missing");
        }
    });
}

void LocalAdNetwork::setRewardedListener(IRewardedVideoListener* listener) {
    rewardedListener_ = listener;
}

void LocalAdNetwork::loadRewardedVideo(const std::string& placementId, const AdExtras&) {
    Load(AdKind::Rewarded, placementId);
}

bool LocalAdNetwork::hasRewardedAdReady(const std::string& placementId) {
    // False while the advert is loading or showing, as well as when none was loaded.
    return SlotOf(AdKind::Rewarded, placementId).state == SlotState::Ready;
}

void LocalAdNetwork::showRewardedAd(const std::string& placementId, const AdExtras&) {
    Show(AdKind::Rewarded, placementId);
}

void LocalAdNetwork::setInterstitialListener(IInterstitialListener* listener) {
    interstitialListener_ = listener;
}

void LocalAdNetwork::loadInterstitialAd(const std::string& placementId, const AdExtras&) {
    Load(AdKind::Interstitial, placementId);
}

bool LocalAdNetwork::hasInterstitialAdReady(const std::string& placementId) {
    return SlotOf(AdKind::Interstitial, placementId).state == SlotState::Ready;
}

void LocalAdNetwork::showInterstitialAd(const std::string& placementId, const AdExtras&) {
    Show(AdKind::Interstitial, placementId);
}

void LocalAdNetwork::setBannerListener(IBannerListener* listener) {
    bannerListener_ = listener;
}

void LocalAdNetwork::loadBannerAd(const std::string& placementId, const AdExtras&) {
    if (placementId.empty()) {
        return;
    }
    Slot& slot = SlotOf(AdKind::Banner, placementId);
    if (slot.state == SlotState::Loading) {
        return;
    }
    // Unlike a full-screen advert, a banner that is ready is fetched again, which refreshes its
    // creative. The shown flag is kept, so a visible banner stays marked as shown during the
    // refresh.
    slot.state = SlotState::Loading;
    After(settings_.loadDelaySeconds,
          [this, placementId] { FinishLoad(AdKind::Banner, placementId); });
}

void LocalAdNetwork::showBannerAd(const std::string& placementId, const std::string&) {
    Slot& slot = SlotOf(AdKind::Banner, placementId);
    // Ends without an event when nothing is ready. A banner does not touch showingId_, so it
    // neither blocks a full-screen advert nor is blocked by one.
    if (slot.state != SlotState::Ready) {
        return;
    }
    slot.shown = true;
    if (presenter_) {
        presenter_->PresentBanner(placementId, slot.creative);
    }
    const AdInfo info = Info(AdKind::Banner, placementId, slot);
    Post(0.0, [l = bannerListener_, placementId, info] {
        if (l) l->onAdImpress(placementId, &info);
    });
}

void LocalAdNetwork::reShowBannerAd(const std::string& placementId) {
    // showBannerAd ignores the position, so this acts as a normal show and posts another
    // impression.
    showBannerAd(placementId, "top");
}

void LocalAdNetwork::hideBannerAd(const std::string& placementId) {
    Slot& slot = SlotOf(AdKind::Banner, placementId);
    // Only visibility changes: a ready banner stays ready and can be shown again without a load.
    slot.shown = false;
    if (presenter_) {
        presenter_->HideBanner(placementId);
    }
}

void LocalAdNetwork::cleanBannerAd(const std::string& placementId) {
    // Hiding comes before the erase, because hideBannerAd looks the slot up through SlotOf and
    // would create it again afterwards.
    hideBannerAd(placementId);
    slots_.erase({AdKind::Banner, placementId});
    Post(0.0, [l = bannerListener_, placementId] {
        if (l) l->onAdClose(placementId);
    });
}

std::string LocalAdNetwork::checkBannerAdStatus(const std::string& placementId) {
    // Uses find so that asking does not create a slot; an unknown placement gives false for all
    // three members. A loaded but hidden banner gives
    // {"isLoading":false,"isReady":true,"isShown":false}.
    auto it = slots_.find({AdKind::Banner, placementId});
    const SlotState state = it == slots_.end() ? SlotState::Empty : it->second.state;
    nlohmann::json status{{"isLoading", state == SlotState::Loading},
                          {"isReady", state == SlotState::Ready},
                          {"isShown", it != slots_.end() && it->second.shown}};
    return status.dump();
}

}  // namespace bz
