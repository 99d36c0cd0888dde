/*
 * Shows the house adverts, a full-screen card with a countdown and a banner strip, both filled
 * from one fixed table of creatives. The ad network calls the presenter, which opens the matching
 * window through the UI manager and hands it the creative. For a full-screen advert, Play starts a
 * show, Update runs the countdown, the buttons change the state, and Close ends the show and
 * reports to the network. A non-empty showId marks a show in progress, while finished and
 * confirming decide which buttons are visible and whether the countdown moves.
 */
#include "ads/AdvertViews.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>

#include "ads/LocalAdsHost.h"
#include "ads/OfferWallViews.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

constexpr float kTwoPi = 6.2831853f;

constexpr HouseCreative kCreatives[] = {
    {"BALLOON ZOO", "Merge cute animals and build your dream zoo!", "panda",
     {0.49f, 0.80f, 0.96f, 1.0f}},
    {"NEW FRIENDS!", "Fold a balloon, meet a new animal!", "giraffe", {1.0f, 0.70f, 0.78f, 1.0f}},
    {"TAP FOR COINS", "Your island pays while your animals play!", "elephant",
     {0.72f, 0.91f, 0.53f, 1.0f}},
    {"COLLECT THEM ALL", "From a tiny chick to a mighty mammoth!", "lion",
     {1.0f, 0.83f, 0.43f, 1.0f}},
};

// Like the helpers below, accepts a null node or one without the wanted component and then does
// nothing, so the views can fill their parts without checking them first.
void SetText(Node* node, const std::string& value) {
    if (Text* text = node ? node->GetComponent<Text>() : nullptr) {
        text->text = value;
    }
}

void SetActive(Node* node, bool active) {
    if (node) {
        node->SetActive(active);
    }
}

void SetSprite(Node* node, const std::string& atlasAndName) {
    if (Image* image = node ? node->GetComponent<Image>() : nullptr) {
        image->sprite = SpriteRef::Parse(atlasAndName);
    }
}

void SetColor(Node* node, Color color) {
    if (Image* image = node ? node->GetComponent<Image>() : nullptr) {
        image->color = color;
    }
}

void Bind(Node* node, std::function<void()> onClick) {
    if (Button* button = node ? node->GetComponent<Button>() : nullptr) {
        UIManager::Instance().BindBtnEvent(button, std::move(onClick));
    }
}

// Null when no UI manager exists. HasInstance is asked first so that Instance() is not called
// without one.
UIManager* WindowManager() {
    return UIManager::HasInstance() ? &UIManager::Instance() : nullptr;
}

}  // namespace

// Wraps an index of either sign into the table. In C++ the remainder keeps the sign of the left
// operand, hence the second step: with 4 creatives, 5 gives 1, while -1 gives -1, then 3 after
// adding 4, which is the last entry.
const HouseCreative& CreativeAt(int creative) {
    const int n = static_cast<int>(std::size(kCreatives));
    return kCreatives[((creative % n) + n) % n];
}

// --- full-screen advert ----------------------------------------------------------------------

void AdvertView::Load(TemplateReader& reader) {
    reader.Bind("_Backdrop", _Backdrop);
    reader.Bind("_Card", _Card);
    reader.Bind("_Animal", _Animal);
    reader.Bind("_Sparkle", _Sparkle);
    reader.Bind("_Title", _Title);
    reader.Bind("_Tagline", _Tagline);
    reader.Bind("_Countdown", _Countdown);
    reader.Bind("_BtnPlay", _BtnPlay);
    reader.Bind("_BtnSkip", _BtnSkip);
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_ConfirmPanel", _ConfirmPanel);
    reader.Bind("_Question", _Question);
    reader.Bind("_BtnConfirmClose", _BtnConfirmClose);
    reader.Bind("_BtnResume", _BtnResume);
}

void AdvertView::Awake() {
    // The handlers capture a bare this, so they must not run once the view is gone.
    Bind(_BtnClose, [this] { OnBtnCloseClick(); });
    Bind(_BtnSkip, [this] { OnBtnSkipClick(); });
    Bind(_BtnConfirmClose, [this] { OnBtnConfirmCloseClick(); });
    Bind(_BtnResume, [this] { OnBtnResumeClick(); });
    Bind(_BtnPlay, [this] { OnBtnPlayClick(); });
    SetText(_Question, LoseRewardQuestion);
}

// Starts a show from scratch. All the state that an earlier show could leave in a reused window is
// set again here, and Refresh then makes texts and buttons agree with it before the first Update.
void AdvertView::Play(const AdPresentation& advert) {
    kind = advert.kind;
    showId = advert.showId;
    remaining = static_cast<float>(advert.countdownSeconds);
    elapsed = 0.0f;
    finished = false;
    confirming = false;
    const HouseCreative& creative = CreativeAt(advert.creative);
    SetText(_Title, creative.title);
    SetText(_Tagline, creative.tagline);
    SetSprite(_Animal, std::string("Atlas/AnimalAtlas:") + creative.animal);
    SetColor(_Backdrop, creative.backdrop);
    // Above everything, the waiting window included, whatever was loaded first.
    GetNode().SetAsLastSibling();
    Refresh();
}

// Derives the visible controls from kind, finished and confirming, so it has to run after a change
// to them. Skip exists only on a rewarded advert that is still counting with no question open; an
// interstitial gets no button to leave early.
void AdvertView::Refresh() {
    const bool rewarded = kind == AdKind::Rewarded;
    SetActive(_BtnClose, finished);
    SetActive(_BtnSkip, rewarded && !finished && !confirming);
    SetActive(_ConfirmPanel, confirming);
    // Rounded up so that the number stays at 1 or more while time is left: 4.2 shows 5 and 0.3
    // shows 1.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0f, remaining)));
    if (rewarded) {
        SetText(_Countdown, finished ? "Reward earned!" : fmt::format("Reward in {}", seconds));
    } else {
        SetText(_Countdown, finished ? "Ad" : fmt::format("Ad · {}", seconds));
    }
}

void AdvertView::Update() {
    // No show is running before Play or after Close, so nothing moves and the network is told
    // nothing.
    if (showId.empty()) {
        return;
    }
    const float dt = GetWorld().GetTime().deltaTime;
    elapsed += dt;
    // The card breathes and the animal hops, so the advert looks alive.
    if (_Card) {
        // The scale swings between 0.97 and 1.03 once every 1.6 s.
        const float s = 1.0f + 0.03f * std::sin(elapsed * kTwoPi / 1.6f);
        _Card->SetLocalScale({s, s, 1.0f});
    }
    if (_Animal) {
        // The absolute value folds the lower half of the sine upwards, so a 1.2 s wave gives a hop
        // every 0.6 s, with y going from 120 up to 180 and back. The tilt below takes 2.4 s, four
        // hops, for one full sway.
        const float hop = std::abs(std::sin(elapsed * kTwoPi / 1.2f));
        glm::vec3 p = _Animal->LocalPosition();
        p.y = 120.0f + 60.0f * hop;
        _Animal->SetLocalPosition(p);
        _Animal->SetLocalEulerAngles({0.0f, 0.0f, 6.0f * std::sin(elapsed * kTwoPi / 2.4f)});
    }
    if (_Sparkle) {
        _Sparkle->SetLocalEulerAngles({0.0f, 0.0f, -elapsed * 40.0f});
    }
    // Checked after the animation, so the card keeps moving while the countdown stands still. An
    // open question thus pauses the time, and a finished advert does not report its end again.
    if (finished || confirming) {
        return;
    }
    remaining -= dt;
    if (remaining <= 0.0f) {
        // State is settled before the network is called, so whatever that call leads to sees a
        // finished advert with zero seconds left.
        remaining = 0.0f;
        finished = true;
        LocalAds().OnVideoFinished(showId);
    }
    Refresh();
}

void AdvertView::OnBtnCloseClick() {
    // Only a rewarded advert that ran to its end earns the reward; an interstitial closes with
    // false.
    Close(kind == AdKind::Rewarded && finished);
}

void AdvertView::OnBtnSkipClick() {
    // A click that arrives after the end counts as a normal close and keeps the reward instead of
    // asking about losing it.
    if (finished) {
        OnBtnCloseClick();
        return;
    }
    confirming = true;
    Refresh();
}

// The countdown is paused while the question is open, so confirming here means the video was not
// watched to its end.
void AdvertView::OnBtnConfirmCloseClick() {
    Close(false);
}

void AdvertView::OnBtnResumeClick() {
    confirming = false;
    Refresh();
}

void AdvertView::OnBtnPlayClick() {
    if (!showId.empty()) {
        LocalAds().OnAdClicked(showId);
    }
}

// Ends the show once: the first call clears showId, and a second click or a nested call then
// returns at the check.
void AdvertView::Close(bool rewardEarned) {
    if (showId.empty()) {
        return;
    }
    // A copy, because the network still needs the id after the member is cleared.
    const std::string id = showId;
    showId.clear();
    // The window is closed before the network hears of it, so an advert presented in answer to
    // OnAdClosed is not closed by this call.
    UIManager::Instance().CloseWindow(WindowName);
    LocalAds().OnAdClosed(id, rewardEarned);
}

// --- banner ---------------------------------------------------------------------------------

void BannerAdView::Load(TemplateReader& reader) {
    reader.Bind("_Strip", _Strip);
    reader.Bind("_Animal", _Animal);
    reader.Bind("_Title", _Title);
    reader.Bind("_Tagline", _Tagline);
}

void BannerAdView::ShowCreative(int value) {
    // The raw number is kept, so Creative() may return a value outside the table; only the lookup
    // wraps it.
    creative = value;
    const HouseCreative& c = CreativeAt(value);
    SetText(_Title, c.title);
    SetText(_Tagline, c.tagline);
    SetSprite(_Animal, std::string("Atlas/AnimalAtlas:") + c.animal);
    SetColor(_Strip, c.backdrop);
    GetNode().SetAsLastSibling();
}

void BannerAdView::Update() {
    elapsed += GetWorld().GetTime().deltaTime;
    if (_Animal) {
        const float s = 1.0f + 0.06f * std::sin(elapsed * kTwoPi / 1.4f);
        _Animal->SetLocalScale({s, s, 1.0f});
    }
}

// --- presenter ------------------------------------------------------------------------------

void HouseAdPresenter::PresentFullScreen(const AdPresentation& advert) {
    UIManager* ui = WindowManager();
    if (!ui) {
        spdlog::error("ads: no window manager to show advert {}", advert.showId);
        return;
    }
    ui->OpenWindow(AdvertView::WindowName, UILayer::UI_TOP);
    // The advert can start only once its window is open, since Play fills the view's nodes. If no
    // such view is found, nothing is played.
    if (AdvertView* view = ui->GetOpenedWindowComponent<AdvertView>(AdvertView::WindowName)) {
        view->Play(advert);
    }
}

// The placement id is ignored: there is one strip, and a further call puts the new creative into
// it.
void HouseAdPresenter::PresentBanner(const std::string&, int creative) {
    UIManager* ui = WindowManager();
    if (!ui) {
        return;
    }
    if (Node* node = ui->OpenSceneObjectWindow(BannerAdView::ObjectName, UILayer::UI_TOP)) {
        if (BannerAdView* view = node->GetComponent<BannerAdView>()) {
            view->ShowCreative(creative);
        }
        // The screens keep the banner's strip free while it shows.
        ui->SetTopInset(node->RectSize().y);
    }
}

void HouseAdPresenter::HideBanner(const std::string&) {
    if (UIManager* ui = WindowManager()) {
        ui->CloseSceneObjectWindow(BannerAdView::ObjectName);
        ui->SetTopInset(0.0f);
    }
}

// The network is given a pointer to this object, so it is a static that outlives each replaced
// network.
HouseAdPresenter& HouseAdPresenter::Instance() {
    static HouseAdPresenter presenter;
    return presenter;
}

void RegisterAdsComponents() {
    RegisterComponent<AdvertView>("AdvertView");
    RegisterComponent<BannerAdView>("BannerAdView");
    RegisterComponent<AdNetworkHost>("AdNetworkHost");
    RegisterOfferWallComponents();
}

}  // namespace bz
