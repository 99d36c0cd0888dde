#include "ads/MainThreadDispatcher.h"

#include <stdexcept>

#include "engine/World.h"

namespace bz {

MainThreadQueue& MainThreadDispatcher::Instance() {
    World* world = World::Current();
    if (!world) {
        throw std::logic_error("MainThreadDispatcher: no running world");
    }
    return world->MainQueue();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    Instance().Post(std::move(action));
}

}  // namespace bz
