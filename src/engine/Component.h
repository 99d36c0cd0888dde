// Behaviour attached to a node, with the engine's lifecycle hooks.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/Object.h"

namespace bz {

class Node;
class World;
class TemplateReader;

// Readable name of a type, without namespace: "Image" for bz::Image.
std::string TypeNameOf(const std::type_info& type);
template <class T>
std::string TypeNameOf() {
    return TypeNameOf(typeid(T));
}

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node& GetNode() const { return *node_; }
    World& GetWorld() const;

    bool Enabled() const { return enabled_; }
    // Calls OnEnable / OnDisable when the node is active in the hierarchy.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Removes this component at the end of the frame (OnDisable, OnDestroy, then freed).
    void Destroy();

    // Hooks. Awake runs once, when the node is first active in the hierarchy; Start runs once
    // before the first Update; FixedUpdate runs on each fixed step (0.02 s by default).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Reads this component's properties from a template (see docs/templates.md). Runs
    // before Awake; references to other nodes resolve once the whole template is built.
    virtual void Load(TemplateReader& /*reader*/) {}

    // The name the template registry and MonoSingleton know this type by.
    virtual std::string TypeName() const { return TypeNameOf(typeid(*this)); }

    // Methods callable by name (templates' event lists, Scheduler::Invoke, Node::SendMessage).
    void DefineMethod(std::string name, std::function<void()> method);
    // False when no method of that name is defined.
    bool CallMethod(std::string_view name);
    bool HasMethod(std::string_view name) const;

    // Runs one of this component's hooks. The world, its nodes and the input system call every
    // hook through here: one that throws logs one line (the node's path, the component, the
    // hook and the message) and disables its component; the game goes on.
    template <class F>
    void CallHook(const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            HookFailed(hook, e.what());
        } catch (...) {
            HookFailed(hook, "unknown exception");
        }
    }

    bool Awoken() const { return awoken_; }
    bool Started() const { return started_; }

private:
    friend class Node;
    friend class World;

    void HookFailed(const char* hook, const char* what);

    Node* node_ = nullptr;
    std::unique_ptr<std::map<std::string, std::function<void()>, std::less<>>> methods_;
    size_t slot_ = 0;  // index in the world's update list
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace bz
