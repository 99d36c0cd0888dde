// The main menu over the island: balances, income, level, free rewards, the four boosts, and
// the way to settings, map, scenery and upgrades. Pays the auto-tap boost while open.
#pragma once

#include <cstdint>

#include "engine/Tween.h"
#include "numbers/BigNumber.h"
#include "rules/MessageBus.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class FloatingText;
class Image;
class ParticleSystem;
class Text;
class Timer;
class TimerComponent;

class MenuView final : public GuiWindow {
public:
    Text* _PlayerLv = nullptr;
    Text* _CoinsPerTap = nullptr;
    Text* _CoinsNum = nullptr;
    Text* _CoinsPerSec = nullptr;
    Text* _GemsNum = nullptr;
    Text* _FreeCoinsNum = nullptr;
    Text* _FreeCoinsCountdown = nullptr;
    // The badge the countdown sits on; shown and hidden with it (optional).
    Node* _FreeCoinsCountdownBadge = nullptr;
    Image* _PlayerExpProgress = nullptr;
    Button* _BtnSetting = nullptr;
    Button* _BtnFreeGems = nullptr;
    Button* _BtnFreeCoins = nullptr;
    Button* _BtnMap = nullptr;
    Button* _BtnAutoMerge = nullptr;
    Button* _BtnAutoTap = nullptr;
    Button* _BtnTapRevenue = nullptr;
    Button* _BtnIdleRevenue = nullptr;
    Button* _BtnScenery = nullptr;
    // The upgrade screen has no other way in.
    Button* _BtnUpgrade = nullptr;
    FloatingText* _HitText = nullptr;
    ParticleSystem* _CoinCollect = nullptr;
    ParticleSystem* _GemsCollect = nullptr;
    TimerComponent* _Timer = nullptr;

    void UpdateView();
    void UpdatePlayerLv();
    void UpdateFreeCoins();
    void UpdateProps();
    void OnTimerUpdate(Timer& timer);

    void OnBtnFreeGemsClick();
    void OnBtnFreeCoinsClick();
    void OnBtnSceneryClick();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnWindowOpen() override;
    void OnWindowClose() override;
    void Load(TemplateReader& reader) override;

    // Gems won elsewhere (a level-up) fly from a world point into the gem counter.
    void FlyGems(glm::vec3 from, int32_t gems);

    // How long a balance takes to roll up (or down) to its new value.
    static constexpr float kRollSeconds = 0.4f;

private:
    BusSubscription currencySub;
    BusSubscription expSub;
    void PlayBoostVideo(const char* designAction, const char* placement, int32_t propId);
    // Rolls the shown coins and gems from what they show now to the stored balances.
    void RollBalances();

    BigNumber shownCoins;
    BigNumber coinsTo;
    int64_t shownGems = 0;
    int64_t gemsTo = 0;
    bool balancesShown = false;
    Tween roll;
};

}  // namespace bz
