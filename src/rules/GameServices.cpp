/*
 * Gives the rules a usable service for windows, sound, ads, analytics, toasts and the session even
 * when none is installed. Each kind has one slot with a borrowed pointer and a built-in fallback;
 * the setters change the pointer, and the getters choose between the two on each call. A process
 * reset clears the pointer, which brings the fallback back.
 */
#include "rules/GameServices.h"

#include <spdlog/spdlog.h>

#include "numbers/ProcessState.h"

namespace bz {
namespace {

class QuietWindows final : public IWindowService {
public:
    bool IsWindowOpen(std::string_view) const override { return false; }
    void OpenWindow(std::string_view windowId, int layer) override {
        spdlog::debug("rules: open window {} at layer {}", windowId, layer);
    }
    void CloseWindow(std::string_view windowId) override {
        spdlog::debug("rules: close window {}", windowId);
    }
    // Both callbacks run before this returns, first the work meant for the covered screen, then
    // the follow-up, so a caller must have its state ready beforehand.
    void DisplayTransition(std::function<void()> onComplete,
                           std::function<void()> onInterval) override {
        // Without a screen the transition is instant.
        if (onInterval) {
            onInterval();
        }
        if (onComplete) {
            onComplete();
        }
    }
};

class QuietSound final : public ISoundService {
public:
    void PlayEffect(Effects effect) override {
        spdlog::debug("rules: play effect {}", static_cast<int>(effect));
    }
};

class QuietAds final : public IAdsService {
public:
    // Reports failure within the call and never uses the completion callback, so a caller waiting
    // for an outcome still gets one.
    void PlayAds(std::string_view placement, std::function<void(bool)>,
                 std::function<void()> onFailure) override {
        spdlog::debug("rules: no video for {}", placement);
        if (onFailure) {
            onFailure();
        }
    }
    bool IsIdle() const override { return true; }
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(std::string_view placement) override {
        spdlog::debug("rules: interstitial {}", placement);
    }
};

// Progression events are not overridden here, so they fall to the interface's empty body and leave
// no log line.
class QuietAnalytics final : public IAnalyticsService {
public:
    void DesignEvent(std::string_view a, std::string_view b) override {
        spdlog::debug("rules: design event Game_Action:{}:{}", a, b);
    }
};

class QuietToasts final : public IToastService {
public:
    void ShowToast(std::string_view text) override { spdlog::debug("rules: toast {}", text); }
};

class QuietSession final : public ISessionService {
public:
    std::string UserId() const override { return {}; }
};

template <typename Interface, typename Fallback>
struct Slot {
    // The reset callback keeps this address, so a slot must not be copied or moved; the static
    // locals below stay in place.
    Slot() { AddProcessReset(this, [this] { installed = nullptr; }); }
    Interface* installed = nullptr;
    Fallback fallback;
    Interface& Get() { return installed ? *installed : fallback; }
};

// Built on the first call, so a service can be installed during static initialisation whatever the
// order of the source files.
Slot<IWindowService, QuietWindows>& Windows() {
    static Slot<IWindowService, QuietWindows> slot;
    return slot;
}
Slot<ISoundService, QuietSound>& Sounds() {
    static Slot<ISoundService, QuietSound> slot;
    return slot;
}
Slot<IAdsService, QuietAds>& Ads() {
    static Slot<IAdsService, QuietAds> slot;
    return slot;
}
Slot<IAnalyticsService, QuietAnalytics>& Analytics() {
    static Slot<IAnalyticsService, QuietAnalytics> slot;
    return slot;
}
Slot<IToastService, QuietToasts>& Toasts() {
    static Slot<IToastService, QuietToasts> slot;
    return slot;
}
Slot<ISessionService, QuietSession>& Session() {
    static Slot<ISessionService, QuietSession> slot;
    return slot;
}

}  // namespace

// A reference kept across a SetWindowService call still points at the earlier service, so fetch it
// anew for each use.
IWindowService& WindowService() {
    return Windows().Get();
}
ISoundService& SoundService() {
    return Sounds().Get();
}
IAdsService& AdsService() {
    return Ads().Get();
}
IAnalyticsService& AnalyticsService() {
    return Analytics().Get();
}
IToastService& ToastService() {
    return Toasts().Get();
}
ISessionService& SessionService() {
    return Session().Get();
}

// The service must outlive its installation: install another or nullptr before destroying it, or
// the getter returns a dangling reference.
void SetWindowService(IWindowService* service) {
    Windows().installed = service;
}
void SetSoundService(ISoundService* service) {
    Sounds().installed = service;
}
void SetAdsService(IAdsService* service) {
    Ads().installed = service;
}
void SetAnalyticsService(IAnalyticsService* service) {
    Analytics().installed = service;
}
void SetToastService(IToastService* service) {
    Toasts().installed = service;
}
void SetSessionService(ISessionService* service) {
    Session().installed = service;
}

}  // namespace bz
