// The narrow doors through which the rules reach screens and outside services.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rules/WindowID.h"

namespace bz {

// Sound effects; kEffectClips names each one's clip.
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

// Every effect with its clip: the file of that name in the effects folder (Audio/Effects/).
struct EffectClip {
    Effects effect;
    std::string_view clip;
};
inline constexpr EffectClip kEffectClips[] = {
    {Effects::BTN_CLICK, "BTN_CLICK"},
    {Effects::WINDOW_TOGGLE, "WINDOW_TOGGLE"},
    {Effects::HOORAY, "HOORAY"},
    {Effects::BALLOON_SNAP, "BALLOON_SNAP"},
    {Effects::RIGHT_ANSWER, "RIGHT_ANSWER"},
    {Effects::WRONG_ANSWER, "WRONG_ANSWER"},
    {Effects::COIN_RAIN, "COIN_RAIN"},
    {Effects::CLICKER, "CLICKER"},
    {Effects::NEW_LEVEL, "NEW_LEVEL"},
    {Effects::MERGE, "MERGE"},
    {Effects::PROP_LEVEL_UP, "PROP_LEVEL_UP"},
    {Effects::BALLOON_POP_UP, "BALLOON_POP_UP"},
    {Effects::BUILDING_COMPLETE, "BUILDING_COMPLETE"},
    {Effects::RECYCLE_ANIMAL, "RECYCLE_ANIMAL"},
    {Effects::ANIMAL_DROP, "ANIMAL_DROP"},
    {Effects::REFUSE, "REFUSE"},
    {Effects::MERGE_RISE_1, "MERGE_RISE_1"},
    {Effects::MERGE_RISE_2, "MERGE_RISE_2"},
    {Effects::MERGE_RISE_3, "MERGE_RISE_3"},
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

// Window names and layers the rules open or ask about (the names of rules/WindowID.h).
namespace RuleWindows {
inline constexpr std::string_view MergeView = WindowID::MergeView;
inline constexpr std::string_view PlanetUIView = WindowID::PlanetUIView;
inline constexpr std::string_view CraftingView = WindowID::CraftingView;
inline constexpr std::string_view OfflineView = WindowID::OfflineView;
inline constexpr std::string_view QuizView = WindowID::QuizView;
inline constexpr std::string_view GuideView = WindowID::GuideView;
inline constexpr int LayerDefault = UILayer::DEFAULT;
inline constexpr int LayerOverlayUpper = UILayer::OVERLAY_UPPER;
}  // namespace RuleWindows

// Toast texts of the rules (the texts of rules/WindowID.h).
namespace RuleToasts {
inline constexpr std::string_view NoAds = ToastID::NO_ADS;
inline constexpr std::string_view NotEnoughCoins = ToastID::NO_COINS;
inline constexpr std::string_view NotEnoughGems = ToastID::NO_GEMS;
inline constexpr std::string_view BoardFull = ToastID::BOARD_FULL;
}  // namespace RuleToasts

}  // namespace bz
