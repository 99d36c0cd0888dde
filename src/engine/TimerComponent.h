// The repeating Timer as a component, stepped at the world's fixed rate.
#pragma once

#include "engine/Component.h"
#include "numbers/Timer.h"

namespace bz {

// The counting is numbers/Timer's; this adds the scene part: it starts with the scene, steps
// on every FixedUpdate by the fixed step and removes itself after its last tick when
// _AutoDestory is set (not when a callback switched it on again). Template type name "Timer".
class TimerComponent final : public Component, public Timer {
public:
    void Start() override;
    void FixedUpdate() override;
    void Load(TemplateReader& reader) override;
    std::string TypeName() const override { return "Timer"; }

protected:
    void OnRemoveRequested() override;
};

}  // namespace bz
