// Makes components by the type names templates use.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace bz {

// Makes components by the type names templates use. The engine's own types are registered
// from the start; game code registers its own (RegisterComponent<MenuView>()).
class ComponentRegistry final {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& Instance();
    void Register(std::string name, Factory factory);
    bool Has(std::string_view name) const;
    std::unique_ptr<Component> Create(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    ComponentRegistry();
    std::map<std::string, Factory, std::less<>> factories_;
};

template <class T>
void RegisterComponent(std::string name) {
    ComponentRegistry::Instance().Register(std::move(name), [] { return std::make_unique<T>(); });
}
// Under its class name, the one TypeName() and MonoSingleton use.
template <class T>
void RegisterComponent() {
    RegisterComponent<T>(TypeNameOf<T>());
}

}  // namespace bz
