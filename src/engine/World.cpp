/*
 * Owns the scene graph and drives it frame by frame. Nodes hang under two hidden roots, one for
 * the scene and one for what survives scene changes, while components are also kept in a flat list
 * that the update passes walk. Destruction is queued and carried out by FlushDestroyed, which runs
 * the hooks before freeing anything. Hooks may add or destroy objects in the middle of a pass, so
 * the lists are walked by index and removed components leave null slots that are compacted later.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/Ui.h"

namespace bz {
namespace {
World* gCurrent = nullptr;
}

World::World() : input_(std::make_unique<Input>(*this)), tweens_(std::make_unique<TweenManager>()) {
    sceneRoot_ = std::make_unique<Node>(*this, "<scene>");
    sceneRoot_->isHiddenRoot_ = true;
    persistentRoot_ = std::make_unique<Node>(*this, "<persistent>");
    persistentRoot_->isHiddenRoot_ = true;
    gCurrent = this;
}

World::~World() {
    // Every node goes through OnDisable / OnDestroy, as at the end of a frame.
    for (Node* root : Roots()) {
        root->Destroy();
    }
    // Runs the hooks while input, tweens and scheduler still exist for them to use.
    FlushDestroyed();
    tweens_->KillAll();
    // A newer world may have taken over: after making A and then B, destroying A leaves B current.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

World* World::Current() {
    return gCurrent;
}

Node& World::CreateNode(std::string name) {
    return sceneRoot_->CreateChild(std::move(name));
}

// Returns a fresh list, so callers can create or destroy roots while looping over it.
std::vector<Node*> World::Roots() const {
    std::vector<Node*> roots;
    roots.reserve(sceneRoot_->children_.size() + persistentRoot_->children_.size());
    for (auto& n : sceneRoot_->children_) {
        roots.push_back(n.get());
    }
    for (auto& n : persistentRoot_->children_) {
        roots.push_back(n.get());
    }
    return roots;
}

Node* World::Find(std::string_view path) const {
    // "Root/Child/Leaf" splits into "Root" and "Child/Leaf". The first live root of that name
    // decides the result; a later one with the same name is not tried.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (Node* root : Roots()) {
        if (root->Name() == first && !root->IsDestroying()) {
            return slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
        }
    }
    return nullptr;
}

Node* World::FindDeep(std::string_view name) const {
    for (Node* root : Roots()) {
        if (Node* n = root->FindDeep(name); n && !n->IsDestroying()) {
            return n;
        }
    }
    return nullptr;
}

std::vector<Node*> World::FindWithTag(std::string_view tag) const {
    std::vector<Node*> out;
    std::vector<Node*> stack = Roots();
    // Reversed here, and children pushed in reverse below, so that popping yields nodes depth
    // first in creation order.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->Tag() == tag && n->ActiveInHierarchy() && !n->IsDestroying()) {
            out.push_back(n);
        }
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return out;
}

void World::ClearScene() {
    // Walks children_ itself, so it relies on Destroy leaving the node in place until the flush.
    for (auto& root : sceneRoot_->children_) {
        root->Destroy();
    }
}

// --- registration ------------------------------------------------------------------------

void World::Register(Component& c) {
    // Remembering the index lets Unregister find the entry without a search.
    c.slot_ = components_.size();
    components_.push_back(&c);
}

void World::Unregister(Component& c) {
    // The identity check makes a repeated call harmless and keeps nullSlots_ from counting a slot
    // twice.
    if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
        // Nulled, not erased, so the other slot_ values and any pass in progress stay valid.
        components_[c.slot_] = nullptr;
        ++nullSlots_;
    }
    std::erase(startQueue_, &c);
}

void World::QueueDestroy(Object& object) {
    destroyQueue_.emplace_back(&object);
}

const std::vector<Canvas*>& World::Canvases() {
    // A handful of canvases; their order may change at any time.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases_;
}

// --- destruction -------------------------------------------------------------------------

void World::DestroyComponentNow(Component& c) {
    if (c.enabledCalled_) {
        // Cleared before the hook so that OnDisable cannot be run twice.
        c.enabledCalled_ = false;
        c.CallHook("OnDisable", [&c] { c.OnDisable(); });
    }
    if (c.awoken_) {
        c.CallHook("OnDestroy", [&c] { c.OnDestroy(); });
    }
    // Has to come before the erase below, which frees c.
    Unregister(c);
    auto& list = c.node_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&c](const auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        list.erase(it);  // frees c
    }
}

void World::DestroyNodeNow(Node& node) {
    // OnDisable down the subtree, then OnDestroy, then free.
    std::vector<Node*> order;
    std::vector<Node*> stack{&node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    for (Node* n : order) {
        // Indexed because a hook may add components and reallocate the vector.
        for (size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->CallHook("OnDisable", [c] { c->OnDisable(); });
            }
        }
        // Parents come first in order, so a child's OnDisable already sees its parent inactive.
        n->activeInHierarchy_ = false;
    }
    // A separate pass, so no OnDestroy runs until the whole subtree has been disabled, with all
    // its nodes still in memory.
    for (Node* n : order) {
        for (size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (c->awoken_) {
                c->awoken_ = false;  // once only
                c->CallHook("OnDestroy", [c] { c->OnDestroy(); });
            }
        }
    }
    for (Node* n : order) {
        for (auto& c : n->components_) {
            Unregister(*c);
        }
    }
    std::unique_ptr<Node> owned;
    node.DetachFromParent(owned);
    owned.reset();
}

void World::FlushDestroyed() {
    // Destruction hooks may destroy more; loop until quiet.
    while (!destroyQueue_.empty()) {
        // Taking the batch out lets hooks queue more objects without disturbing this loop; the
        // outer loop picks those up.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            Object* object = ref.Get();
            if (!object) {
                continue;  // went with a destroyed ancestor
            }
            if (auto* node = dynamic_cast<Node*>(object)) {
                DestroyNodeNow(*node);
            } else if (auto* component = dynamic_cast<Component*>(object)) {
                DestroyComponentNow(*component);
            }
        }
    }
    // Compacts only when over a quarter of the list is empty: 100 nulls in 300 slots qualify, 100
    // in 500 do not. Never during a pass, whose index would then skip components.
    if (nullSlots_ > 64 && nullSlots_ * 4 > components_.size() && updateDepth_ == 0) {
        std::erase(components_, nullptr);
        for (size_t i = 0; i < components_.size(); ++i) {
            components_[i]->slot_ = i;
        }
        nullSlots_ = 0;
    }
}

// --- stepping ----------------------------------------------------------------------------

void World::RunStarts() {
    // Starts may add components whose Start runs in this pass too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c->started_ && c->IsActiveAndEnabled()) {
            // Set before the hook, so a nested pass cannot start it again.
            c->started_ = true;
            c->CallHook("Start", [c] { c->Start(); });
        }
    }
    // What stays is a component skipped above that has become active since; it starts in the next
    // pass.
    std::erase_if(startQueue_,
                  [](Component* c) { return c->started_ || !c->IsActiveAndEnabled(); });
}

template <class F>
void World::ForEachUpdatable(F&& f) {
    ++updateDepth_;
    // Components added during the pass wait for the next frame (they have not started).
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        // Each slot is checked when reached, so a component disabled or destroyed earlier in the
        // pass is skipped.
        if (c && c->started_ && c->enabledCalled_ && !c->IsDestroying()) {
            f(*c);
        }
    }
    --updateDepth_;
}

void World::Step(float realDt) {
    if (realDt < 0.0f) {
        realDt = 0.0f;
    }
    // With a maximum of 0.1 and a timeScale of 0.5, a realDt of 2 gives 0.1 unscaled and 0.05
    // scaled.
    const float unscaled = std::min(realDt, time_.maximumDeltaTime);
    const float dt = unscaled * time_.timeScale;
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = dt;
    time_.unscaledTime += unscaled;
    time_.time += dt;

    mainQueue_.Drain();
    input_->Process(unscaled);
    RunStarts();

    // Time short of a full step carries over: 0.05 with steps of 0.02 runs two and keeps 0.01. It
    // grows by scaled time, so a timeScale of 0 adds no fixed steps.
    fixedAccumulator_ += dt;
    time_.fixedStepsThisFrame = 0;
    // The small tolerance keeps rounding error from pushing a due step into the next frame.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime &&
           time_.fixedStepsThisFrame < time_.maxFixedStepsPerFrame) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        ++time_.fixedStepsThisFrame;
        time_.inFixedStep = true;
        ForEachUpdatable(
            [](Component& c) { c.CallHook("FixedUpdate", [&c] { c.FixedUpdate(); }); });
        time_.inFixedStep = false;
    }
    if (time_.fixedStepsThisFrame == time_.maxFixedStepsPerFrame &&
        fixedAccumulator_ >= time_.fixedDeltaTime) {
        fixedAccumulator_ = 0.0;  // a stall: drop the backlog instead of spiralling
    }

    ForEachUpdatable([](Component& c) { c.CallHook("Update", [&c] { c.Update(); }); });
    scheduler_.Step(dt, unscaled);
    // Before LateUpdate, so that LateUpdate sees the values tweens wrote this frame.
    tweens_->Step(dt, unscaled);
    ForEachUpdatable([](Component& c) { c.CallHook("LateUpdate", [&c] { c.LateUpdate(); }); });
    FlushDestroyed();
    ++time_.frameCount;
    onFrameEnd.Emit();
}

void World::NotifyPause(bool paused) {
    // Only records the state and informs started, enabled components; Step does not consult it.
    paused_ = paused;
    ForEachUpdatable([paused](Component& c) {
        c.CallHook("OnApplicationPause", [&c, paused] { c.OnApplicationPause(paused); });
    });
}

void World::NotifyQuit() {
    ForEachUpdatable(
        [](Component& c) { c.CallHook("OnApplicationQuit", [&c] { c.OnApplicationQuit(); }); });
}

}  // namespace bz
