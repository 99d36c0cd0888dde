// The narrow doors through which the rules reach screens and outside services.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bz {

// Sound effects by number; the sound manager plays the clip at that index.
enum class Effects : int {
    BTN_CLICK = 0,
    WINDOW_TOGGLE = 1,
    HOORAY = 2,
    BALLOON_SNAP = 3,
    RIGHT_ANSWER = 4,
    WRONG_ANSWER = 5,
    COIN_RAIN = 6,
    CLICKER = 7,
    NEW_LEVEL = 8,
    MERGE = 9,
    PROP_LEVEL_UP = 10,
    BALLOON_POP_UP = 11,
    BUILDING_COMPLETE = 12,
    RECYCLE_ANIMAL = 13,
    ANIMAL_DROP = 14,   // a bought animal lands on the board
    REFUSE = 15,        // a soft no: a purchase or move that cannot be done
    MERGE_RISE_1 = 16,  // quick merges in a row, each a step higher
    MERGE_RISE_2 = 17,
    MERGE_RISE_3 = 18,
};

// Windows: opening, closing, asking, and the cloud transition between screens.
class IWindowService {
public:
    virtual ~IWindowService() = default;
    virtual bool IsWindowOpen(std::string_view windowId) const = 0;
    virtual void OpenWindow(std::string_view windowId, int layer) = 0;
    virtual void CloseWindow(std::string_view windowId) = 0;
    // onInterval runs while the clouds cover the screen, onComplete after they left.
    virtual void DisplayTransition(std::function<void()> onComplete,
                                   std::function<void()> onInterval) = 0;
};

class ISoundService {
public:
    virtual ~ISoundService() = default;
    virtual void PlayEffect(Effects effect) = 0;
};

// Rewarded videos and interstitials. A video that cannot be shown calls onFailure.
class IAdsService {
public:
    virtual ~IAdsService() = default;
    virtual void PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                         std::function<void()> onFailure) = 0;
    // True while no rewarded video is being loaded or shown.
    virtual bool IsIdle() const = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(std::string_view placement) = 0;
};

enum class ProgressionStatus { Start, Complete, Fail };

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // The design event "Game_Action:{a}:{b}".
    virtual void DesignEvent(std::string_view a, std::string_view b) = 0;
    // A progression event (a level, a tutorial step, a quiz question): what and which one.
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                  std::string_view progression02) {
        (void)status;
        (void)progression01;
        (void)progression02;
    }
};

class IToastService {
public:
    virtual ~IToastService() = default;
    virtual void ShowToast(std::string_view text) = 0;
};

// What the rules need to know of the server session.
class ISessionService {
public:
    virtual ~ISessionService() = default;
    // Empty until a login succeeded.
    virtual std::string UserId() const = 0;
};

// The installed services. Until something is installed each one is a quiet stand-in
// that logs at debug level: no window is open, no advert is ready, videos fail.
IWindowService& WindowService();
ISoundService& SoundService();
IAdsService& AdsService();
IAnalyticsService& AnalyticsService();
IToastService& ToastService();
ISessionService& SessionService();

// Install a service (not owned); nullptr puts the stand-in back.
void SetWindowService(IWindowService* service);
void SetSoundService(ISoundService* service);
void SetAdsService(IAdsService* service);
void SetAnalyticsService(IAnalyticsService* service);
void SetToastService(IToastService* service);
void SetSessionService(ISessionService* service);

// Window names and layers the rules open or ask about.
namespace RuleWindows {
inline constexpr std::string_view MergeView = "MergeView";
inline constexpr std::string_view PlanetUIView = "PlanetUIView";
inline constexpr std::string_view CraftingView = "CraftingView";
inline constexpr std::string_view OfflineView = "OfflineView";
inline constexpr std::string_view QuizView = "QuizView";
inline constexpr std::string_view GuideView = "GuideView";
inline constexpr int LayerDefault = 1;
inline constexpr int LayerOverlayUpper = 4;
}  // namespace RuleWindows

// Toast texts of the rules.
namespace RuleToasts {
inline constexpr std::string_view NoAds = "No ads available now!";
inline constexpr std::string_view NotEnoughCoins = "You don't have enough coins!";
inline constexpr std::string_view NotEnoughGems = "You don't have enough gems!";
inline constexpr std::string_view BoardFull = "The board is full! Merge or recycle first.";
}  // namespace RuleToasts

}  // namespace bz
