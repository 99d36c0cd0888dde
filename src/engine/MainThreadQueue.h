// Work handed to the main thread by other threads; drained once per frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace bz {

class MainThreadQueue final {
public:
    // Any thread.
    void Post(std::function<void()> work);
    // Main thread: runs everything posted before the call, in order. Work posted while
    // draining waits for the next frame.
    size_t Drain();
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace bz
