#include "numbers/ProcessState.h"

#include <mutex>
#include <utility>
#include <vector>

namespace bz {
namespace {

struct Entry {
    const void* key;
    std::function<void()> reset;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void AddProcessReset(const void* key, std::function<void()> reset) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase_if(registry.entries, [key](const Entry& e) { return e.key == key; });
    registry.entries.push_back(Entry{key, std::move(reset)});
}

void ResetProcessState() {
    std::vector<Entry> entries;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        entries = registry.entries;
    }
    // Outside the lock: a destructor may touch another singleton, which then registers anew.
    // Entries stay: a singleton destroyed twice is a no-op, a slot is emptied again.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        it->reset();
    }
}

}  // namespace bz
