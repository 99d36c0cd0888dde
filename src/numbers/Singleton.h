// Base for plain process-wide objects created on first use.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "numbers/ProcessState.h"

namespace bz {

// Derive as `class FooManager final : public Singleton<FooManager>`. T needs a default
// constructor reachable from Singleton<T> (public, or private with `friend class Singleton<T>`).
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // Safe from any thread: the check and the creation run under _lock, so T is built once.
    static T& Instance() {
        if (T* existing = _published.load(std::memory_order_acquire)) {
            return *existing;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (!_instance) {
            // Not make_unique: T's constructor is usually private with Singleton<T> a friend.
            _instance.reset(new T());
            _published.store(_instance.get(), std::memory_order_release);
            // ResetProcessState drops it with the rest, newest first.
            AddProcessReset(&_instance, &Singleton<T>::DestroyInstance);
        }
        return *_instance;
    }

    // Hook for derived types; Instance does not call it.
    virtual void OnStart() {}

    // Drops the instance so the next Instance() builds a fresh one. For tests and shutdown
    // only: references taken earlier dangle afterwards.
    static void DestroyInstance() {
        std::lock_guard<std::mutex> guard(_lock);
        _published.store(nullptr, std::memory_order_release);
        _instance.reset();
    }

protected:
    Singleton() = default;

private:
    static inline std::unique_ptr<T> _instance;
    static inline std::atomic<T*> _published{nullptr};
    static inline std::mutex _lock;
};

}  // namespace bz
