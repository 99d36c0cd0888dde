// Hands work from any thread to the game's main thread. SDK events go through the process-wide
// queue here, which the ad host drains every frame; the running world's own queue serves
// the main thread's "on the next frame".
#pragma once

#include <functional>

namespace bz {

class MainThreadQueue;

class MainThreadDispatcher final {
public:
    MainThreadDispatcher() = delete;

    // The running world's queue (main thread); std::logic_error when no world runs.
    static MainThreadQueue& Instance();
    // Any thread: the action runs on the main thread, in order of arrival, at the next
    // Dispatch (once per frame).
    static void Enqueue(std::function<void()> action);
    // Main thread: runs everything enqueued before the call.
    static size_t Dispatch();
    static size_t Pending();
    // Drops what is queued (a new world, tests).
    static void Clear();
};

}  // namespace bz
