/*
 * Puts the numbers/Timer counting on a node: Load fills in the settings and callbacks, Start
 * begins it, and FixedUpdate steps it.
 */
#include "engine/TimerComponent.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {

void TimerComponent::Start() {
    // Qualified, because a plain Start() would call this override again without end.
    Timer::Start();
}

void TimerComponent::FixedUpdate() {
    FixedStep(GetWorld().GetTime().fixedDeltaTime);
}

void TimerComponent::OnRemoveRequested() {
    Destroy();
}

void TimerComponent::Load(TemplateReader& reader) {
    reader.Read("_Delay", _Delay);
    reader.Read("_Interval", _Interval);
    reader.Read("_RepeatCount", _RepeatCount);
    reader.Read("_AutoStart", _AutoStart);
    reader.Read("_AutoDestory", _AutoDestory);
    for (auto [key, event] : {std::pair{"OnIntervalEvent", &OnIntervalEvent},
                              std::pair{"OnCompleteEvent", &OnCompleteEvent}}) {
        // On the heap, because the callback added below still uses the list after Load has
        // returned.
        auto calls = std::make_shared<std::vector<MethodCall>>();
        reader.Read(key, *calls);
        if (reader.Has(key)) {
            // Node pointers resolve after the template is built, so read them at call time.
            event->push_back([calls] { InvokeMethodCalls(*calls); });
        }
    }
}

}  // namespace bz
