// Scene components that exist once and survive scene changes.
#pragma once

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/World.h"

namespace bz {

// Derive as `class GameManager final : public MonoSingleton<GameManager>`.
template <class T>
class MonoSingleton : public Component {
public:
    // The remembered instance; else the one in the scene ("More than one MonoSingleton
    // occurred." if several); else a new T on the node named after T (found or made), kept
    // through scene changes. Uses World::Current().
    static T& Instance() {
        if (T* existing = instance.Get(); existing && !existing->IsDestroying()) {
            return *existing;
        }
        World* current = World::Current();
        if (!current) {
            throw std::logic_error("MonoSingleton: no world to look in");
        }
        World& world = *current;
        std::vector<T*> found = world.FindComponents<T>(true);
        if (!found.empty()) {
            instance = found.front();
            if (found.size() > 1) {
                spdlog::error("More than one MonoSingleton occurred.");
            }
            return *found.front();
        }
        const std::string name = TypeNameOf<T>();
        Node* node = world.FindDeep(name);
        if (!node) {
            node = &world.CreateNode(name);
        }
        T& created = node->AddComponent<T>();
        instance = &created;
        node->DontDestroyOnLoad();
        return created;
    }
    static bool HasInstance() { return instance.Valid(); }

protected:
    MonoSingleton() = default;

private:
    static inline Ref<T> instance;
};

}  // namespace bz
