/*
 * Keeps the menu's labels, buttons and boosts in step with stored player data along two paths: bus
 * messages redraw balances and level when they change, and a timer tick refreshes what depends on
 * the clock and pays auto-tap income. Awake subscribes and binds the buttons, Start draws the
 * first state, and the timer runs from OnWindowOpen to OnWindowClose. Button handlers leave the
 * rewards themselves to PlayerDataManager. Work that can finish after the view is gone, such as
 * ads, number rolls and flying gems, holds a Ref and tests Valid before it uses a member.
 */
#include "screens/MenuView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ads/VideoLoadingManager.h"
#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/fx/ParticleSystem.h"
#include "numbers/NumberText.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/BoardFeel.h"
#include "screens/ScreenUtils.h"
#include "shell/widgets/FloatingText.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

const BaseCSVAutoModel& Settings() {
    return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
}

// Turns the effect on before restarting it, so one left switched off still plays; a null effect is
// skipped.
void Play(ParticleSystem* effect) {
    if (effect) {
        SetActive(effect, true);
        effect->Restart();
    }
}

}  // namespace

void MenuView::Load(TemplateReader& reader) {
    reader.Bind("_PlayerLv", _PlayerLv);
    reader.Bind("_CoinsPerTap", _CoinsPerTap);
    reader.Bind("_CoinsNum", _CoinsNum);
    reader.Bind("_CoinsPerSec", _CoinsPerSec);
    reader.Bind("_GemsNum", _GemsNum);
    reader.Bind("_FreeCoinsNum", _FreeCoinsNum);
    reader.Bind("_FreeCoinsCountdown", _FreeCoinsCountdown);
    reader.Bind("_FreeCoinsCountdownBadge", _FreeCoinsCountdownBadge);
    reader.Bind("_PlayerExpProgress", _PlayerExpProgress);
    reader.Bind("_BtnSetting", _BtnSetting);
    reader.Bind("_BtnFreeGems", _BtnFreeGems);
    reader.Bind("_BtnFreeCoins", _BtnFreeCoins);
    reader.Bind("_BtnMap", _BtnMap);
    reader.Bind("_BtnAutoMerge", _BtnAutoMerge);
    reader.Bind("_BtnAutoTap", _BtnAutoTap);
    reader.Bind("_BtnTapRevenue", _BtnTapRevenue);
    reader.Bind("_BtnIdleRevenue", _BtnIdleRevenue);
    reader.Bind("_BtnScenery", _BtnScenery);
    reader.Bind("_BtnUpgrade", _BtnUpgrade);
    reader.Bind("_HitText", _HitText);
    reader.Bind("_CoinCollect", _CoinCollect);
    reader.Bind("_GemsCollect", _GemsCollect);
    reader.Bind("_Timer", _Timer);
}

void MenuView::Awake() {
    MessageBus& bus = MessageBus::Instance();
    // Both handlers capture this bare, so the subscriptions are kept in members and dropped in
    // OnDestroy. They stay live while the window is closed, too.
    currencySub = bus.Subscribe<Messages::CurrencyChange>([this] { UpdateView(); });
    expSub = bus.Subscribe<Messages::PlayerExpChange>([this] { UpdatePlayerLv(); });

    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnSetting, [] {
        UIManager::Instance().OpenWindow(WindowID::SettingView, UILayer::OVERLAY_UPPER);
    });
    ui.BindBtnEvent(_BtnFreeGems, [this] { OnBtnFreeGemsClick(); });
    ui.BindBtnEvent(_BtnFreeCoins, [this] { OnBtnFreeCoinsClick(); });
    ui.BindBtnEvent(_BtnMap, [] {
        ScreenUtils::DesignEvent("Main_Map", "Click");
        UIManager::Instance().OpenWindow(WindowID::MapView, UILayer::OVERLAY_UPPER);
    });
    // The four boost buttons share one path and differ in event name, ad placement and prop id.
    ui.BindBtnEvent(_BtnAutoMerge, [this] {
        PlayBoostVideo("Main_AutoMerge", "Video_MainAutoMerge", AUTO_MERGE);
    });
    ui.BindBtnEvent(_BtnAutoTap,
                    [this] { PlayBoostVideo("Main_AutoTap", "Video_MainAutoTap", AUTO_TAP); });
    ui.BindBtnEvent(_BtnTapRevenue, [this] {
        PlayBoostVideo("Main_TapRevenue", "Video_MainTapRevenue", TAP_REVENUE);
    });
    ui.BindBtnEvent(_BtnIdleRevenue, [this] {
        PlayBoostVideo("Main_IdleRevenue", "Video_MainIdleRevenue", IDLE_REVENUE);
    });
    ui.BindBtnEvent(_BtnScenery, [this] { OnBtnSceneryClick(); });
    ui.BindBtnEvent(_BtnUpgrade, [] {
        UIManager::Instance().OpenWindow(WindowID::UpgradeView, UILayer::OVERLAY_UPPER);
    });
}

void MenuView::Start() {
    // Balances are drawn before UpdateProps, which already pays a first tap if auto-tap is
    // running.
    UpdateView();
    UpdatePlayerLv();
    UpdateProps();
}

void MenuView::OnDestroy() {
    currencySub.Reset();
    expSub.Reset();
}

void MenuView::OnWindowOpen() {
    if (_Timer) {
        // One tick pays one tap while auto-tap runs, so the timer's interval sets the rate of pay.
        // Switching it off in OnWindowClose ends that income.
        _Timer->SwitchOn([this](Timer& timer) { OnTimerUpdate(timer); }, nullptr);
    }
}

void MenuView::OnWindowClose() {
    if (_Timer) {
        _Timer->SwitchOff();
    }
}

void MenuView::OnTimerUpdate(Timer&) {
    // The stored count is brought up to date first, so the label and countdown below show the
    // result of this tick's refill.
    PlayerDataManager::Instance().UpdateFreeCoins();
    UpdateFreeCoins();
    UpdateProps();
}

// Runs on each currency message. The income labels jump to their new values at once, while the
// balances roll there through RollBalances.
void MenuView::UpdateView() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    RollBalances();
    SetText(_CoinsPerTap, NumberText::Coins(player.TapCoins()));
    SetText(_CoinsPerSec, fmt::format("{0}/s", NumberText::Coins(player.IdleCoins())));
    UpdateFreeCoins();
    SetActive(_BtnFreeGems, player.IsFreeGemsAvailable());
}

// This is show only: the gems must be credited by the caller. The number of sprites is half the
// gems, held between 4 and 10, so 3 gems fly as 4 sprites, 15 as 7 and 100 as 10.
void MenuView::FlyGems(glm::vec3 from, int32_t gems) {
    if (!_GemsNum || gems <= 0) {
        return;
    }
    Ref<MenuView> self(this);
    BoardFeel::FlyTo(GetNode(), from, _GemsNum->GetNode().Position(),
                     ScreenUtils::AtlasSprite("CommonAtlas", "particle_gem"),
                     std::clamp(gems / 2, 4, 10), [self] {
                         // The first gem lands some time after this call, and the menu may be gone
                         // by then.
                         if (self.Valid()) {
                             BoardFeel::Punch(self->_GemsNum->GetNode(), 1.35f, 0.3f);
                             Play(self->_GemsCollect);
                         }
                     });
}

// The shown values are what the labels read now, and the "to" values are where the current roll
// ends. A change in mid-roll starts a new roll from the shown number: if 100 is rolling to 200,
// reads 150 and the balance becomes 300, the label goes on from 150 to 300 without a jump.
void MenuView::RollBalances() {
    const BigNumber coins = CommonDataCollection::Coins();
    const int64_t gems = CommonDataCollection::Gems();
    if (!balancesShown) {
        // The first look shows the balances as they are.
        balancesShown = true;
        shownCoins = coinsTo = coins;
        shownGems = gemsTo = gems;
        SetText(_CoinsNum, NumberText::Coins(coins));
        SetText(_GemsNum, std::to_string(gems));
        return;
    }
    // The comparison is with the roll's target, not the shown number. A repeated message during a
    // roll would otherwise start it again and delay its end.
    if (coins.CompareTo(coinsTo) == 0 && gems == gemsTo) {
        if (!roll.IsPlaying()) {
            // Same balances, maybe another number style.
            SetText(_CoinsNum, NumberText::Coins(coins));
            SetText(_GemsNum, std::to_string(gems));
        }
        return;
    }
    // The old roll has to stop before its shown values become the new start, or two tweens would
    // write the same labels.
    roll.Kill();
    const BigNumber coinsFrom = shownCoins;
    const int64_t gemsFrom = shownGems;
    coinsTo = coins;
    gemsTo = gems;
    // Negative after spending, which makes the label roll down.
    const BigNumber coinStep = coins - coinsFrom;
    Ref<MenuView> self(this);
    roll = DoValue(GetNode(), 0.0f, 1.0f, kRollSeconds, [self, coinsFrom, coinStep, gemsFrom](
                                                             float t) {
               if (!self.Valid()) {
                   return;
               }
               MenuView& view = *self.Get();
               // The last step takes the stored target itself, because start plus step times t may
               // miss it by a rounding error. Before that, gems round to whole numbers: from 10 to
               // 13 at t = 0.5 adds 1.5, rounded to 2, and shows 12.
               view.shownCoins = t >= 1.0f ? view.coinsTo : coinsFrom + coinStep.Multiply(t);
               view.shownGems = t >= 1.0f ? view.gemsTo
                                          : gemsFrom + static_cast<int64_t>(std::llround(
                                                           static_cast<double>(view.gemsTo -
                                                                               gemsFrom) *
                                                           t));
               SetText(view._CoinsNum, NumberText::Coins(view.shownCoins));
               SetText(view._GemsNum, std::to_string(view.shownGems));
           }).SetEase(Ease::OutCubic);
}

void MenuView::UpdatePlayerLv() {
    const int32_t lv = CommonDataCollection::PlayerLv();
    SetText(_PlayerLv, fmt::format("Lv.{0}", lv));
    if (!_PlayerExpProgress) {
        return;
    }
    // A level with no table row, or with no experience to gather, shows a full bar.
    float fill = 1.0f;
    const PlayerLvCSVAutoModel* row = PlayerDataManager::Instance().FindPlayerLevel(lv);
    if (row && row->exp > 0) {
        // The share of this level's need that is filled: 30 experience of 120 gives 0.25. The
        // clamp below keeps the bar full when the experience exceeds the need.
        fill = static_cast<float>(static_cast<double>(CommonDataCollection::PlayerExp()) /
                                  static_cast<double>(row->exp));
    }
    _PlayerExpProgress->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void MenuView::UpdateFreeCoins() {
    const int32_t count = CommonDataCollection::FreeCoinsCount();
    SetText(_FreeCoinsNum, std::to_string(count));
    // The countdown shows while the store is below its cap: with a cap of 5 it runs at 3 and
    // disappears at 5.
    const bool refilling = count < Settings().free_coin_cache_count;
    SetActive(_FreeCoinsCountdown, refilling);
    SetActive(_FreeCoinsCountdownBadge, refilling);
    if (refilling) {
        const int64_t left = PlayerDataManager::Instance().FreeCoinsCountDown();
        // A countdown that has already run out reads as zero, not as a negative time.
        SetText(_FreeCoinsCountdown,
                TimeUtils::FormatDurationMS(static_cast<double>(std::max<int64_t>(left, 0))));
    }
}

// Not a plain redraw: a call with auto-tap active also pays one tap of coins, so extra calls mean
// extra income.
void MenuView::UpdateProps() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    const std::pair<int32_t, Button*> boosts[] = {{AUTO_MERGE, _BtnAutoMerge},
                                                  {AUTO_TAP, _BtnAutoTap},
                                                  {TAP_REVENUE, _BtnTapRevenue},
                                                  {IDLE_REVENUE, _BtnIdleRevenue}};
    for (const auto& [id, button] : boosts) {
        // The payment sits in this loop, so auto-tap pays while its button is bound.
        if (!button) {
            continue;
        }
        const bool active = player.IsPropActive(id);
        Node* label = button->GetNode().Find("Text");
        SetActive(label, active);
        if (label && label->ActiveSelf()) {
            // The "Text" child may be a badge with the label text below it.
            SetText(label->GetComponentInChildren<Text>(true),
                    TimeUtils::FormatDurationMS(
                        static_cast<double>(player.GetPropActiveCountdown(id))));
        }
        if (id == AUTO_TAP && active) {
            if (Node* coins = button->GetNode().Find("Coin_Particle")) {
                Play(coins->GetComponent<ParticleSystem>());
            }
            // Read once, so the number that pops up is the amount that is paid.
            const BigNumber tap = player.TapCoins();
            if (_HitText) {
                _HitText->PopUp(fmt::format("+{0}", NumberText::Coins(tap)), glm::vec3(0.0f), true);
            }
            CurrencyDataManager::Instance().CoinsChange(tap, false);
        }
    }
}

void MenuView::PlayBoostVideo(const char* designAction, const char* placement, int32_t propId) {
    // Reported before the ad is asked for, so clicks that end in the "no ads" toast count as well.
    ScreenUtils::DesignEvent(designAction, "Click");
    // The label and the auto-tap payments follow on the menu's next tick.
    VideoLoadingManager::PlayAds(
        placement, [propId](bool) { PlayerDataManager::Instance().ActivateProp(propId); },
        [] { UIManager::Instance().ShowToast(ToastID::NO_ADS); });
}

void MenuView::OnBtnFreeGemsClick() {
    ScreenUtils::DesignEvent("Main_Free_Gems", "Click");
    Ref<MenuView> self(this);
    VideoLoadingManager::PlayAds(
        "Video_MainFreeGems",
        [self](bool) {
            PlayerDataManager& player = PlayerDataManager::Instance();
            // The claim does not depend on the menu still being there; just the effect and the
            // button do. It comes before IsFreeGemsAvailable is read, so the button reflects it.
            player.ClaimFreeGems();
            SoundService().PlayEffect(Effects::COIN_RAIN);
            if (self.Valid()) {
                Play(self->_GemsCollect);
                SetActive(self->_BtnFreeGems, player.IsFreeGemsAvailable());
            }
            // The toast text is not a compile-time constant, so fmt needs runtime() here, and a
            // placeholder that doesn't fit the argument shows up at run time.
            UIManager::Instance().ShowToast(fmt::format(fmt::runtime(ToastID::GEMS_CLAIMED),
                                                        ScreenUtils::FormatN0(Settings().ad_gem_num)));
        },
        [] { UIManager::Instance().ShowToast(ToastID::NO_ADS); });
}

void MenuView::OnBtnFreeCoinsClick() {
    ScreenUtils::DesignEvent("Main_Free_Coins", "Click");
    // Taken before the claim, since claiming may change what the next one is worth and the toast
    // must name this one.
    const BigNumber amount = PlayerDataManager::Instance().FreeCoinsAmount();
    if (!PlayerDataManager::Instance().ClaimFreeCoins()) {
        // A refusal with claims still in store is put down to having no income; with none left it
        // is an invalid operation.
        UIManager::Instance().ShowToast(CommonDataCollection::FreeCoinsCount() > 0
                                            ? ToastID::NO_INCOME_FOR_FREE_COINS
                                            : ToastID::INVALID_OPERATION);
        return;
    }
    SoundService().PlayEffect(Effects::COIN_RAIN);
    Play(_CoinCollect);
    UIManager::Instance().ShowToast(
        fmt::format(fmt::runtime(ToastID::COINS_CLAIMED), NumberText::Coins(amount)));
    // Shows the used claim at once instead of at the next tick.
    UpdateFreeCoins();
}

void MenuView::OnBtnSceneryClick() {
    ScreenUtils::DesignEvent("Main_Scenery", "Click");
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::MergeView);
    // This closes the menu itself, so the lines after it use no member of the view.
    ui.CloseWindow(WindowID::MenuView);
    ui.CloseWindow(WindowID::BuildingView);
    ui.OpenWindow(WindowID::SceneryView, UILayer::OVERLAY);
    MessageBus::Instance().Publish(Messages::PlanetUITapListenerChange{false});
}

}  // namespace bz
