/*
 * Handles a component's switching on and off, its shutdown after a hook throws, its queued
 * destruction and its methods called by name. enabledCalled_ pairs each OnEnable with one
 * OnDisable; it changes before the hook runs, so a hook that throws or toggles the component again
 * meets the new state. Destroy only marks and queues the component with the world.
 */
#include "engine/Component.h"

#include <cxxabi.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>

#include "engine/Node.h"
#include "engine/World.h"

namespace bz {

std::string TypeNameOf(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop namespaces and template arguments' qualifiers: "bz::Image" -> "Image".
    const size_t angle = name.find('<');
    // The search for "::" ends at the first '<', so "bz::Box<bz::Image>" is cut before "Box" and
    // not inside its argument.
    const size_t colon = name.rfind("::", angle == std::string::npos ? name.size() : angle);
    if (colon != std::string::npos) {
        name = name.substr(colon + 2);
    }
    return name;
}

Component::~Component() = default;

void Component::HookFailed(const char* hook, const char* what) {
    spdlog::error("{}: {}.{} failed: {}; the component is disabled",
                  node_ ? node_->Path() : std::string("(no node)"), TypeName(), hook, what);
    enabled_ = false;
    // An OnEnable that throws arrives here with the flag already set, so it still gets its
    // OnDisable. Clearing the flag first ends the recursion if OnDisable throws too.
    if (enabledCalled_) {
        enabledCalled_ = false;
        CallHook("OnDisable", [this] { OnDisable(); });
    }
}

// Needs an attached component, since the world is reached through the node.
World& Component::GetWorld() const {
    return node_->GetWorld();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && node_ && node_->ActiveInHierarchy() && !IsDestroying();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (!node_ || !node_->ActiveInHierarchy() || IsDestroying()) {
        return;
    }
    // Before Awake, only the enabled_ value is stored and no hook runs.
    if (enabled && awoken_ && !enabledCalled_) {
        enabledCalled_ = true;
        CallHook("OnEnable", [this] { OnEnable(); });
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        CallHook("OnDisable", [this] { OnDisable(); });
    }
}

void Component::Destroy() {
    if (IsDestroying() || !node_) {
        return;
    }
    // Marking before queuing makes a second Destroy return early, so the component is queued once.
    MarkDestroying();
    node_->GetWorld().QueueDestroy(*this);
}

void Component::DefineMethod(std::string name, std::function<void()> method) {
    if (!methods_) {
        methods_ = std::make_unique<std::map<std::string, std::function<void()>, std::less<>>>();
    }
    (*methods_)[std::move(name)] = std::move(method);
}

bool Component::CallMethod(std::string_view name) {
    if (!methods_) {
        return false;
    }
    auto it = methods_->find(name);
    // An empty std::function counts as missing, because calling it would throw.
    if (it == methods_->end() || !it->second) {
        return false;
    }
    auto method = it->second;  // the method may redefine itself
    method();
    return true;
}

bool Component::HasMethod(std::string_view name) const {
    return methods_ && methods_->find(name) != methods_->end();
}

}  // namespace bz
