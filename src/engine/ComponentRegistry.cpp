/*
 * Maps type names to factories so that components can be made from text. The one registry fills
 * itself with the engine's types when Instance is first called, and later Register calls add to
 * the same map. Create runs the stored factory and passes ownership of the new component to the
 * caller.
 */
#include "engine/ComponentRegistry.h"

#include "engine/Layout.h"
#include "engine/TimerComponent.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"

namespace bz {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::ComponentRegistry() {
    // The typed null pointer only lets the compiler deduce T, and it is never dereferenced.
    auto add = [this]<class T>(T*) {
        Register(TypeNameOf<T>(), [] { return std::make_unique<T>(); });
    };
    add(static_cast<Canvas*>(nullptr));
    add(static_cast<CanvasGroup*>(nullptr));
    add(static_cast<Image*>(nullptr));
    add(static_cast<Text*>(nullptr));
    add(static_cast<Button*>(nullptr));
    add(static_cast<RectMask*>(nullptr));
    add(static_cast<VerticalLayoutGroup*>(nullptr));
    add(static_cast<ScrollRect*>(nullptr));
    // Templates know the timer by its short name, as its TypeName says.
    Register(TimerComponent().TypeName(), [] { return std::make_unique<TimerComponent>(); });
    add(static_cast<TweenAnimation*>(nullptr));
    add(static_cast<WindowToggle*>(nullptr));
    add(static_cast<ClickListener*>(nullptr));
    add(static_cast<DragListener*>(nullptr));
    add(static_cast<DropListener*>(nullptr));
}

void ComponentRegistry::Register(std::string name, Factory factory) {
    // Registering a known name replaces its factory, so a later registration wins over an engine
    // type.
    factories_[std::move(name)] = std::move(factory);
}

bool ComponentRegistry::Has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    // An unknown name gives null, which the caller has to check.
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted.
    for (const auto& [name, factory] : factories_) {
        names.push_back(name);
    }
    return names;
}

}  // namespace bz
