/*
 * Turns taps and timer ticks into coins while the window is open. Both paths ask PlayerDataManager
 * for an amount and hand it to CurrencyDataManager. Opening starts the timer, the tap listener,
 * the island scene and the menu, and closing stops them again. In between, a bus message can
 * switch the tap listener off and on without touching the idle income.
 */
#include "islands/PlanetUIView.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/World.h"
#include "engine/fx/ParticleSystem.h"
#include "numbers/NumberText.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "shell/widgets/FloatingText.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/TouchTrace.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

void PlanetUIView::OnWindowOpen() {
    UIManager& ui = UIManager::Instance();
    ui.SwitchBaseCamera(UILayer::CAMERA_MOTION);
    if (_Timer) {
        _Timer->SwitchOn([this](Timer& timer) { OnTimerUpdate(timer); }, nullptr);
    }
    OnTapListenerChanged(true);
    ui.OpenSceneObjectWindow(WindowID::PlanetView, UILayer::CAMERA_MOTION);
    ui.OpenWindow(WindowID::MenuView, UILayer::OVERLAY);
    tapListenerSub = MessageBus::Instance().Subscribe<Messages::PlanetUITapListenerChange>(
        [this](const Messages::PlanetUITapListenerChange& msg) {
            OnTapListenerChanged(msg.IsActive);
        });
}

void PlanetUIView::OnWindowClose() {
    if (_Timer) {
        _Timer->SwitchOff();
    }
    OnTapListenerChanged(false);
    tapListenerSub.Reset();
    UIManager& ui = UIManager::Instance();
    ui.CloseSceneObjectWindow(WindowID::PlanetView);
    ui.CloseWindow(WindowID::MenuView);
}

// Both callbacks capture this, so neither may stay connected once the window is destroyed, closed
// or not.
void PlanetUIView::OnDestroy() {
    tapSubscription.Reset();
    tapListenerSub.Reset();
}

glm::vec2 PlanetUIView::OffsetScreen(glm::vec2 screenPos, glm::vec2 screenSize) {
    // Integer division drops the half pixel: a width of 1125 gives 562, so a tap at x = 600 lands
    // at 38.
    const int halfWidth = static_cast<int>(screenSize.x) / 2;
    const int halfHeight = static_cast<int>(screenSize.y) / 2;
    return {screenPos.x - static_cast<float>(halfWidth),
            screenPos.y - static_cast<float>(halfHeight)};
}

glm::vec2 PlanetUIView::OffsetScreen(glm::vec2 screenPos) const {
    return OffsetScreen(screenPos, GetWorld().ScreenSize());
}

void PlanetUIView::OnTap(Finger& finger) {
    // A touch on a button or other interface element pays nothing and makes no click sound.
    if (finger.isOverGui) {
        return;
    }
    SoundManager::Instance().PlayEffect(Effects::CLICKER);
    const glm::vec2 offset = OffsetScreen(finger.screenPosition);
    const glm::vec3 local(offset.x, offset.y, 0.0f);
    if (_TouchTrace) {
        _TouchTrace->PopUp(local, true);
    }
    if (_CoinsParticle) {
        // Moved before the restart, so the burst begins at the finger.
        _CoinsParticle->GetNode().SetLocalPosition(local);
        _CoinsParticle->Restart();
    }
    const auto [critical, amount] = PlayerDataManager::Instance().RandomTapCoins();
    // An amount of zero or less still had its sound, trace and particles, but gets no label and
    // changes no balance.
    if (!(BigNumber::Zero() < amount)) {
        return;
    }
    // A missing label does not cost the player the coins; they are paid below regardless.
    if (FloatingText* text = critical ? _CriticalText : _HitText) {
        std::string label = "+";
        label += NumberText::Coins(amount);
        text->PopUp(label, local, true);
    }
    CurrencyDataManager::Instance().CoinsChange(amount, false);
}

void PlanetUIView::OnTimerUpdate(Timer& /*timer*/) {
    const BigNumber idle = PlayerDataManager::Instance().IdleCoins();
    // A tick without idle income causes no currency change at all.
    if (BigNumber::Zero() < idle) {
        CurrencyDataManager::Instance().CoinsChange(idle, false);
    }
}

void PlanetUIView::OnTapListenerChanged(bool isActive) {
    if (!isActive) {
        tapSubscription.Reset();
        return;
    }
    if (tapSubscription.Connected()) {
        return;  // attached at most once
    }
    tapSubscription =
        GetWorld().GetInput().onFingerTap.Connect([this](Finger& finger) { OnTap(finger); });
}

void PlanetUIView::Load(TemplateReader& reader) {
    reader.Bind("_Timer", _Timer);
    reader.Bind("_TouchTrace", _TouchTrace);
    reader.Bind("_HitText", _HitText);
    reader.Bind("_CriticalText", _CriticalText);
    reader.Bind("_CoinsParticle", _CoinsParticle);
}

}  // namespace bz
