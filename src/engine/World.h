// The engine instance: scene graph, frame stepping and the per-world services.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/Node.h"
#include "engine/ScreenSize.h"
#include "engine/Scheduler.h"
#include "engine/Signal.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace bz {

class Canvas;

// One per process in the game; tests make their own. Main thread only, apart from
// MainQueue().Post.
class World final {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The most recently constructed live world (MonoSingleton, asset helpers).
    static World* Current();

    // --- nodes --------------------------------------------------------------------------
    // A new scene root.
    Node& CreateNode(std::string name);
    // Scene roots then the roots that survive scene changes, in creation order.
    std::vector<Node*> Roots() const;
    // A root (or, with a path "Root/Child", a node below it) by name; null if none.
    Node* Find(std::string_view path) const;
    // First node of that name anywhere (depth first through the roots).
    Node* FindDeep(std::string_view name) const;
    std::vector<Node*> FindWithTag(std::string_view tag) const;
    // Every live component of type T (active or not).
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_) {
            if (!c || c->IsDestroying()) {
                continue;
            }
            if (!includeInactive && !c->GetNode().ActiveInHierarchy()) {
                continue;
            }
            if (T* t = dynamic_cast<T*>(c)) {
                out.push_back(t);
            }
        }
        return out;
    }
    // Destroys every scene root except those kept with DontDestroyOnLoad.
    void ClearScene();
    // Frees everything marked for destruction now (the end of the frame does this).
    void FlushDestroyed();

    // --- stepping -----------------------------------------------------------------------
    // One frame of realDt seconds: main-thread queue, input, Start, fixed steps, Update,
    // scheduler, tweens, LateUpdate, end-of-frame destruction.
    void Step(float realDt);
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }

    // App lifecycle: forwarded to every component (OnApplicationPause / OnApplicationQuit).
    void NotifyPause(bool paused);
    void NotifyQuit();
    bool Paused() const { return paused_; }
    // Asks the loop to stop after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // --- services -----------------------------------------------------------------------
    Input& GetInput() { return *input_; }
    TweenManager& Tweens() { return *tweens_; }
    Scheduler& GetScheduler() { return scheduler_; }
    MainThreadQueue& MainQueue() { return mainQueue_; }
    glm::vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(glm::vec2 size) { screenSize_ = size; }
    // Canvases enabled now, in draw order (lowest sortingOrder first, then creation order).
    const std::vector<Canvas*>& Canvases();

    // Fired at the end of each Step, after destruction (the back end draws after this).
    Signal<> onFrameEnd;

private:
    friend class Node;
    friend class Component;
    friend class Canvas;

    void Register(Component& c);
    void Unregister(Component& c);
    void QueueDestroy(Object& object);
    void RunStarts();
    template <class F>
    void ForEachUpdatable(F&& f);
    void DestroyNodeNow(Node& node);
    void DestroyComponentNow(Component& component);

    // Declared first so they outlive the nodes that hold subscriptions to them.
    std::unique_ptr<Input> input_;
    std::unique_ptr<TweenManager> tweens_;
    Scheduler scheduler_;
    MainThreadQueue mainQueue_;
    Time time_;
    glm::vec2 screenSize_ = kLogicalScreenSizeF;

    std::vector<Component*> components_;  // update list; null slots are compacted
    size_t nullSlots_ = 0;
    std::vector<Component*> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<Canvas*> canvases_;
    double fixedAccumulator_ = 0.0;
    bool paused_ = false;
    bool quitRequested_ = false;
    int updateDepth_ = 0;  // no compaction of components_ while a pass walks it

    // Last: destroyed first.
    std::unique_ptr<Node> sceneRoot_;
    std::unique_ptr<Node> persistentRoot_;
};

}  // namespace bz
