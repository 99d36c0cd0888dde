// The local ad network's house adverts: the full-screen advert window (an animated Balloon Zoo
// card, a countdown, the close button) and the banner strip at the top of the screen.
#pragma once

#include <string>

#include "engine/Component.h"
#include "numbers/Color.h"
#include "platform/LocalAdNetwork.h"
#include "rules/WindowID.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Node;
class Image;
class Text;

// One house advert: the same game, told a few ways.
struct HouseCreative final {
    const char* title;
    const char* tagline;
    const char* animal;  // sprite in Atlas/AnimalAtlas
    Color backdrop;
};
const HouseCreative& CreativeAt(int creative);

class AdvertView final : public GuiWindow {
public:
    static constexpr const char* WindowName = WindowID::AdvertView;
    static constexpr const char* LoseRewardQuestion = "Close and lose the reward?";

    Node* _Backdrop = nullptr;
    Node* _Card = nullptr;
    Node* _Animal = nullptr;
    Node* _Sparkle = nullptr;
    Node* _Title = nullptr;
    Node* _Tagline = nullptr;
    Node* _Countdown = nullptr;
    Node* _BtnPlay = nullptr;
    Node* _BtnSkip = nullptr;   // rewarded: closing early, asks first
    Node* _BtnClose = nullptr;  // after the countdown (rewarded) or 2 s (interstitial)
    Node* _ConfirmPanel = nullptr;
    Node* _Question = nullptr;
    Node* _BtnConfirmClose = nullptr;
    Node* _BtnResume = nullptr;

    void Play(const AdPresentation& advert);
    const std::string& ShowId() const { return showId; }
    float Remaining() const { return remaining; }
    bool Finished() const { return finished; }
    bool Confirming() const { return confirming; }

    void OnBtnCloseClick();
    void OnBtnSkipClick();
    void OnBtnConfirmCloseClick();
    void OnBtnResumeClick();
    void OnBtnPlayClick();

    void Awake() override;
    void Update() override;
    void Load(TemplateReader& reader) override;
    // A full-screen advert hides the banner too.
    bool CoversTopStrip() const override { return true; }

private:
    void Refresh();
    void Close(bool rewardEarned);

    AdKind kind = AdKind::Rewarded;
    std::string showId;
    float remaining = 0.0f;
    float elapsed = 0.0f;
    bool finished = false;
    bool confirming = false;
};

// A scene object: shown while a banner is loaded, its creative changes with every refresh.
class BannerAdView final : public Component {
public:
    static constexpr const char* ObjectName = WindowID::BannerAdView;

    Node* _Strip = nullptr;
    Node* _Animal = nullptr;
    Node* _Title = nullptr;
    Node* _Tagline = nullptr;

    void ShowCreative(int creative);
    int Creative() const { return creative; }

    void Update() override;
    void Load(TemplateReader& reader) override;

private:
    int creative = -1;
    float elapsed = 0.0f;
};

// Opens the house advert windows for the local network (main thread).
class HouseAdPresenter final : public IAdPresenter {
public:
    void PresentFullScreen(const AdPresentation& advert) override;
    void PresentBanner(const std::string& placementId, int creative) override;
    void HideBanner(const std::string& placementId) override;
    static HouseAdPresenter& Instance();
};

void RegisterAdsComponents();

}  // namespace bz
