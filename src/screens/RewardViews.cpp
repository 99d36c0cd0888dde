/*
 * Runs three reward windows: a newly unlocked animal, a player level-up, and coins earned offline.
 * On opening, each clears its paid flag and works out the reward it shows; a button then pays that
 * reward once, plainly through claim or multiplied through a video. The first two take the
 * multiplier from a swinging spinner, stopped when the video button is tapped. The paid flag is
 * what ties the two buttons together, since an advert can end long after the tap that started it.
 * After a payment with a burst effect the window closes a second later, through a method
 * registered by name in Awake.
 */
#include "screens/RewardViews.h"

#include <fmt/format.h>

#include "ads/AdsServices.h"
#include "ads/VideoLoadingManager.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/fx/ParticleSystem.h"
#include "numbers/NumberText.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/AnimalDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/MenuView.h"
#include "screens/ScreenUtils.h"
#include "shell/widgets/SpinnerBtn.h"
#include "shell/windows/UIManager.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

// Accepts null, so a template without the effect still works. The node is activated before the
// restart, so an effect that is laid out inactive shows as well.
void Play(ParticleSystem* effect) {
    if (effect) {
        SetActive(effect, true);
        effect->Restart();
    }
}

SpinnerBtn* SpinnerOf(Button* button) {
    return button ? button->GetNode().GetComponentInChildren<SpinnerBtn>(true) : nullptr;
}

// Resets the arrow and sets it swinging, the label following the sector under it.
void StartSpinner(Button* button, Text* label, const std::array<int, 5>& multipliers) {
    SpinnerBtn* spinner = SpinnerOf(button);
    // Captures the label pointer and the multipliers by value, because the spinner keeps this
    // listener after StartSpinner has returned.
    auto write = [label, multipliers](int option) {
        if (option >= 0 && option < static_cast<int>(multipliers.size())) {
            SetText(label, fmt::format("GET X{0}", multipliers[static_cast<size_t>(option)]));
        }
    };
    // With no spinner the label shows option 2, the same one HaltSpinner falls back to, so the
    // text and the payment agree.
    if (!spinner) {
        write(2);
        return;
    }
    spinner->AddOnOptionSwitchListener(write);
    spinner->SetRotation(0.0f);
    // Writes the label for the starting position, so the text is right before the arrow first
    // crosses into another sector.
    write(spinner->GetOption());
    spinner->Trigger();
}

// Stops the arrow and returns the multiplier of its sector. A missing spinner or an option outside
// 0 to 4 gives index 2, the middle of the five.
int HaltSpinner(Button* button, const std::array<int, 5>& multipliers) {
    SpinnerBtn* spinner = SpinnerOf(button);
    int option = spinner ? spinner->Halt() : 2;
    if (option < 0 || option >= static_cast<int>(multipliers.size())) {
        option = 2;
    }
    return multipliers[static_cast<size_t>(option)];
}

void NoAdsToast() {
    UIManager::Instance().ShowToast(ToastID::NO_ADS);
}

}  // namespace

// --- NewAnimalView -------------------------------------------------------------------------

void NewAnimalView::Load(TemplateReader& reader) {
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_SpriteName", _SpriteName);
    reader.Bind("_CoinsNum", _CoinsNum);
    reader.Bind("_GemsNum", _GemsNum);
    reader.Bind("_BtnVideoText", _BtnVideoText);
    reader.Bind("_BtnVideo", _BtnVideo);
    reader.Bind("_BtnClaim", _BtnClaim);
    reader.Bind("_CloudParticle", _CloudParticle);
    reader.Bind("_BurstParticle", _BurstParticle);
}

void NewAnimalView::Awake() {
    // The name must match the one Pay hands to Invoke, or the window would not close after paying.
    DefineMethod("LateCloseWindow", [this] { LateCloseWindow(); });
    UIManager::Instance().BindBtnEvent(_BtnVideo, [this] { OnBtnVideoClick(); });
    UIManager::Instance().BindBtnEvent(_BtnClaim, [this] { OnBtnClaimClick(); });
}

void NewAnimalView::OnWindowOpen() {
    UIManager::Instance().Vibrate(Vibration::MEDIUM);
    paid = false;
    const AnimalCSVAutoModel* row =
        AnimalDataManager::Instance().FindAnimal(CommonDataCollection::GameUnlockLv());
    // Without a row the config is cleared, so an animal from an earlier opening can't be paid
    // again: Pay returns at once when config is empty.
    if (!row) {
        config.reset();
        return;
    }
    // Keeps a copy, so the later reveal and payment use the row found at opening.
    config = *row;
    // The shadow picture stands in until the reveal below swaps it for the real sprite.
    ScreenUtils::SetSprite(_Sprite, ScreenUtils::TableSprite(config->shadow));
    SetText(_SpriteName, config->name);
    SetText(_CoinsNum, fmt::format("x{0}", NumberText::Coins(config->reward0)));
    SetText(_GemsNum, fmt::format("x{0}", ScreenUtils::FormatN0(config->reward1)));
    StartSpinner(_BtnVideo, _BtnVideoText, multipliers);

    Scheduler& scheduler = GetWorld().GetScheduler();
    // The cloud starts at 0.5 s and the sprite changes 0.25 s after it, at 0.75 s in all, so the
    // cloud is already playing when the picture is swapped. The animal then grows from 0.6 to full
    // size with a slight overshoot.
    scheduler.Delay(*this, 0.5f, [this] {
        Play(_CloudParticle);
        GetWorld().GetScheduler().Delay(*this, 0.25f, [this] {
            if (config) {
                ScreenUtils::SetSprite(_Sprite, ScreenUtils::TableSprite(config->sprite));
                if (_Sprite) {
                    Node& node = _Sprite->GetNode();
                    node.SetLocalScale(glm::vec3(0.6f));
                    DoScale(node, 1.0f, 0.35f).SetEase(Ease::OutBack);
                }
            }
        });
    });
}

// Shared by both buttons. Setting paid here shuts out a second payment, whichever button it comes
// from.
void NewAnimalView::Pay(int multiplier) {
    if (!config) {
        return;
    }
    paid = true;
    {
        // The inner braces end the batch once both currencies have changed, before the effect and
        // the delayed close. With a coin reward of 100 and a multiplier of 3, 300 coins are added,
        // and the gems are multiplied alike.
        StoreBatch batch;
        CurrencyDataManager::Instance().CoinsChange(
            config->reward0 * static_cast<double>(multiplier), false);
        CurrencyDataManager::Instance().GemsChange(config->reward1 * multiplier, false);
    }
    Play(_BurstParticle);
    GetWorld().GetScheduler().Invoke(*this, "LateCloseWindow", 1.0f);
}

void NewAnimalView::OnBtnVideoClick() {
    if (paid) {
        return;
    }
    ScreenUtils::DesignEvent("NewAnimal", "Double");
    // The spinner halts before the advert, so the multiplier is fixed at the tap and carried into
    // the callback by value.
    const int m = HaltSpinner(_BtnVideo, multipliers);
    // The window may be gone by the time the advert ends, so the callback holds a checked
    // reference instead of a bare this.
    Ref<NewAnimalView> self(this);
    VideoLoadingManager::PlayAds(
        "Video_NewAnimal",
        [self, m](bool) {
            // Checks paid again: claim may have been tapped between the video tap and this
            // callback.
            if (self.Valid() && !self->paid) {
                SoundService().PlayEffect(Effects::COIN_RAIN);
                self->Pay(m);
            }
        },
        NoAdsToast);
}

void NewAnimalView::OnBtnClaimClick() {
    if (paid) {
        return;
    }
    ScreenUtils::DesignEvent("NewAnimal", "Claim");
    ShowInterstitialAtCheckPoint("Inter_NewAnimal", 2);
    SoundService().PlayEffect(Effects::COIN_RAIN);
    Pay(1);
}

// Closes this window first, then announces the animal and runs the pending merge action, so what
// they trigger doesn't find this window still open. The guide and the rating window are tested
// separately, so both can open after one unlock.
void NewAnimalView::LateCloseWindow() {
    UIManager::Instance().CloseWindow(WindowID::NewAnimalView);
    // Falls back to the current unlock level when opening found no row.
    const int32_t animalId = config ? config->animal_id : CommonDataCollection::GameUnlockLv();
    MessageBus::Instance().Publish(Messages::NewAnimal{animalId});
    AnimalDataManager::Instance().RunMergeAction();
    const int32_t step = CommonDataCollection::GuideStep();
    if (step == 7 || step == 14) {
        UIManager::Instance().OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
    }
    if (CommonDataCollection::GameUnlockLv() == 10) {
        UIManager::Instance().OpenWindow(WindowID::RateUsView, UILayer::UI_TOP);
    }
}

// --- PlayerLvUpView ------------------------------------------------------------------------

void PlayerLvUpView::Load(TemplateReader& reader) {
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_LvNum", _LvNum);
    reader.Bind("_GemsNum", _GemsNum);
    reader.Bind("_BtnVideoText", _BtnVideoText);
    reader.Bind("_Grid", _Grid);
    reader.Bind("_BtnVideo", _BtnVideo);
    reader.Bind("_BtnClaim", _BtnClaim);
    reader.Bind("_BurstParticle", _BurstParticle);
}

void PlayerLvUpView::Awake() {
    DefineMethod("LateCloseWindow", [this] { LateCloseWindow(); });
    UIManager::Instance().BindBtnEvent(_BtnVideo, [this] { OnBtnVideoClick(); });
    UIManager::Instance().BindBtnEvent(_BtnClaim, [this] { OnBtnClaimClick(); });
}

void PlayerLvUpView::OnWindowOpen() {
    paid = false;
    SoundService().PlayEffect(Effects::NEW_LEVEL);
    const int32_t lv = CommonDataCollection::PlayerLv();
    // The lookup uses the level before the one just reached: on arriving at level 5 it asks for 4,
    // while the label shows 5.
    const PlayerLvCSVAutoModel* row = PlayerDataManager::Instance().FindPlayerLevel(lv - 1);
    // A missing row counts as zero gems, and both buttons still work and close the window.
    config = row ? std::optional(*row) : std::nullopt;
    SetText(_GemsNum, fmt::format("x{0}", config ? config->rewardnum : 0));
    SetText(_LvNum, std::to_string(lv));
    SetActive(_Grid, AnimalDataManager::Instance().ShouldUnlockPit());
    if (_Sprite) {
        Node& node = _Sprite->GetNode();
        // The pulse below loops without end, so one left from an earlier opening is killed and the
        // scale reset; otherwise two tweens would drive the same node.
        GetWorld().Tweens().KillAll(node);
        node.SetLocalScale(glm::vec3(1.0f));
        DoScale(node, 1.08f, 0.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    }
    StartSpinner(_BtnVideo, _BtnVideoText, multipliers);
}

namespace {
// The gems of a level-up leave from the button that paid them and land on the menu's counter.
void FlyGemsToTheCounter(Node* from, int32_t gems) {
    // Only the flight is shown here; the callers have already changed the gem balance. If the menu
    // isn't open the flight is skipped and nothing is lost.
    MenuView* menu = UIManager::Instance().GetOpenedWindowComponent<MenuView>(WindowID::MenuView);
    if (menu && from) {
        menu->FlyGems(from->Position(), gems);
    }
}
}  // namespace

void PlayerLvUpView::OnBtnVideoClick() {
    if (paid) {
        return;
    }
    ScreenUtils::DesignEvent("PlayerLvUp", "Double");
    const int m = HaltSpinner(_BtnVideo, multipliers);
    Ref<PlayerLvUpView> self(this);
    VideoLoadingManager::PlayAds(
        "Video_PlayerLvUp",
        [self, m](bool) {
            if (!self.Valid() || self->paid) {
                return;
            }
            // Set before paying, so a claim tap in the second before the window closes does
            // nothing.
            self->paid = true;
            const int32_t gems = self->config ? self->config->rewardnum : 0;
            // A row of 20 gems with a multiplier of 3 adds 60, and the same product is passed to
            // the flight.
            CurrencyDataManager::Instance().GemsChange(m * gems, false);
            FlyGemsToTheCounter(self->_BtnVideo ? &self->_BtnVideo->GetNode() : nullptr, m * gems);
            Play(self->_BurstParticle);
            SoundService().PlayEffect(Effects::COIN_RAIN);
            self->GetWorld().GetScheduler().Invoke(*self.Get(), "LateCloseWindow", 1.0f);
        },
        NoAdsToast);
}

void PlayerLvUpView::OnBtnClaimClick() {
    if (paid) {
        return;
    }
    // Set before the interstitial is requested, so a repeated tap or a late video callback finds
    // the reward taken.
    paid = true;
    ScreenUtils::DesignEvent("PlayerLvUp", "Claim");
    ShowInterstitialAtCheckPoint("Inter_PlayerLvUp", 2);
    SoundService().PlayEffect(Effects::COIN_RAIN);
    const int32_t gems = config ? config->rewardnum : 0;
    CurrencyDataManager::Instance().GemsChange(gems, false);
    FlyGemsToTheCounter(_BtnClaim ? &_BtnClaim->GetNode() : nullptr, gems);
    // Closes at once, as no burst is played on this path.
    UIManager::Instance().CloseWindow(WindowID::PlayerLvUpView);
}

void PlayerLvUpView::LateCloseWindow() {
    UIManager::Instance().CloseWindow(WindowID::PlayerLvUpView);
}

// --- OfflineView ---------------------------------------------------------------------------

void OfflineView::Load(TemplateReader& reader) {
    reader.Bind("_BtnVideo", _BtnVideo);
    reader.Bind("_BtnClaim", _BtnClaim);
    reader.Bind("_Number", _Number);
    reader.Bind("_BurstParticle", _BurstParticle);
    // Seconds the claim button stays hidden after opening, read from the template as a value, not
    // bound to a node.
    reader.Read("_ClaimDelay", _ClaimDelay);
}

void OfflineView::Awake() {
    DefineMethod("LateCloseWindow", [this] { LateCloseWindow(); });
    UIManager& ui = UIManager::Instance();
    if (_BtnVideo) {
        ui.BindBtnEvent(_BtnVideo->GetComponent<Button>(), [this] { OnBtnVideoClick(); });
    }
    if (_BtnClaim) {
        ui.BindBtnEvent(_BtnClaim->GetComponent<Button>(), [this] { OnBtnClaimClick(); });
    }
}

void OfflineView::OnWindowOpen() {
    paid = false;
    // Only the video button is offered at first; claim appears after _ClaimDelay seconds.
    SetActive(_BtnClaim, false);
    // Read once at opening, so the amount shown is the amount that Pay multiplies.
    reward = PlayerDataManager::Instance().GetOfflineCoins();
    SetText(_Number, NumberText::Coins(reward));
    GetWorld().GetScheduler().Delay(*this, _ClaimDelay, [this] { SetActive(_BtnClaim, true); });
}

void OfflineView::Pay(int multiplier) {
    paid = true;
    SoundService().PlayEffect(Effects::COIN_RAIN);
    Play(_BurstParticle);
    {
        // The coins and the mark that the offline reward is paid go into one batch, so they belong
        // together: coins without the mark could be offered again.
        StoreBatch batch;
        CurrencyDataManager::Instance().CoinsChange(reward * static_cast<double>(multiplier),
                                                    false);
        PlayerDataManager::Instance().MarkOfflinePaid();
    }
    GetWorld().GetScheduler().Invoke(*this, "LateCloseWindow", 1.0f);
}

void OfflineView::OnBtnVideoClick() {
    if (paid) {
        return;
    }
    ScreenUtils::DesignEvent("Offline", "Double");
    Ref<OfflineView> self(this);
    VideoLoadingManager::PlayAds(
        "Video_Offline",
        [self](bool) {
            if (self.Valid() && !self->paid) {
                // The multiplier is a fixed 3, with no spinner: 500 offline coins become 1500. Pay
                // sets the flag that this callback and claim both test.
                self->Pay(3);
            }
        },
        NoAdsToast);
}

void OfflineView::OnBtnClaimClick() {
    if (paid) {
        return;
    }
    ScreenUtils::DesignEvent("Offline", "Claim");
    ShowInterstitialAtCheckPoint("Inter_Offline", 2);
    Pay(1);
}

void OfflineView::LateCloseWindow() {
    UIManager::Instance().CloseWindow(WindowID::OfflineView);
}

}  // namespace bz
