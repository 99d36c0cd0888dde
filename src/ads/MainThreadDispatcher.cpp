/*
 * Collects actions from any thread in one locked, process-wide list and runs them in batches on
 * the thread that calls Dispatch. Enqueue, Dispatch, Pending and Clear share that list; Instance
 * leads to the running world's separate queue.
 */
#include "ads/MainThreadDispatcher.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "engine/World.h"

namespace bz {
namespace {

// Lives as long as the process, so a late SDK event never posts into a dead world.
struct PendingActions {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
};

PendingActions& Queue() {
    static PendingActions queue;
    return queue;
}

}  // namespace

MainThreadQueue& MainThreadDispatcher::Instance() {
    World* world = World::Current();
    if (!world) {
        throw std::logic_error("MainThreadDispatcher: no running world");
    }
    return world->MainQueue();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    PendingActions& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.actions.push_back(std::move(action));
}

size_t MainThreadDispatcher::Dispatch() {
    std::vector<std::function<void()>> batch;
    {
        PendingActions& q = Queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        // Taking the whole list lets the actions run without the lock. An action may therefore
        // call Enqueue without deadlock, and what it adds waits for the next Dispatch.
        batch.swap(q.actions);
    }
    for (auto& action : batch) {
        if (action) {
            action();
        }
    }
    return batch.size();
}

size_t MainThreadDispatcher::Pending() {
    PendingActions& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.actions.size();
}

void MainThreadDispatcher::Clear() {
    // Declared before the lock, so it is destroyed after the unlock and the destructors of
    // captured objects run outside the mutex.
    std::vector<std::function<void()>> dropped;
    PendingActions& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    dropped.swap(q.actions);
}

}  // namespace bz
