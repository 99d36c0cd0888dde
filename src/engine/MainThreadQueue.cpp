/*
 * Collects callables under a mutex and runs them in batches on the draining thread.
 */
#include "engine/MainThreadQueue.h"

#include <utility>

namespace bz {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping lets the work run without the lock held, so it may call Post without
        // deadlocking.
        batch.swap(queue_);
    }
    for (auto& work : batch) {
        if (work) {
            work();
        }
    }
    return batch.size();
}

size_t MainThreadQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace bz
