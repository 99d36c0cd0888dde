// Hands work from any thread to the game's main thread: the engine's main-thread queue of the
// running world, drained at the start of every frame.
#pragma once

#include <functional>

namespace bz {

class MainThreadQueue;

class MainThreadDispatcher final {
public:
    MainThreadDispatcher() = delete;

    // The queue of the running world; std::logic_error when no world runs.
    static MainThreadQueue& Instance();
    // Main thread only (it looks the world up); the action runs on the next frame.
    static void Enqueue(std::function<void()> action);
};

}  // namespace bz
