// The island screen: the whole screen is a tap area that pays tap coins, a timer pays the idle
// coins, and opening it shows the island scene and the main menu.
#pragma once

#include <glm/vec2.hpp>

#include "engine/Signal.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class FloatingText;
class ParticleSystem;
class Timer;
class TimerComponent;
class TouchTrace;
struct Finger;

class PlanetUIView final : public GuiWindow {
public:
    TimerComponent* _Timer = nullptr;
    TouchTrace* _TouchTrace = nullptr;
    FloatingText* _HitText = nullptr;
    FloatingText* _CriticalText = nullptr;
    ParticleSystem* _CoinsParticle = nullptr;

    void OnWindowOpen() override;
    void OnWindowClose() override;

    void OnTap(Finger& finger);
    // The tap position relative to the screen centre (each half truncated first).
    static glm::vec2 OffsetScreen(glm::vec2 screenPos, glm::vec2 screenSize);
    glm::vec2 OffsetScreen(glm::vec2 screenPos) const;
    void OnTimerUpdate(Timer& timer);
    void OnTapListenerChanged(bool isActive);

    bool TapListening() const { return tapSubscription.Connected(); }

    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    BusSubscription tapListenerSub;
    Subscription tapSubscription;
};

}  // namespace bz
