/*
 * Serves the store interface from one sorted map, so nothing outlives the object and no write is
 * refused for a disk's sake.
 */
#include "persistence/store/PrefsStore.h"

namespace bz {

std::optional<std::string> MemoryPrefsStore::GetString(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool MemoryPrefsStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

bool MemoryPrefsStore::DeleteKey(std::string_view key) {
    // A key that is not there counts as deleted.
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
    }
    return true;
}

bool MemoryPrefsStore::Apply(std::span<const PrefsWrite> writes) {
    // Applied in order, so the later change to a key wins: x=1 followed by a delete of x leaves no
    // x.
    for (const PrefsWrite& w : writes) {
        if (w.value) {
            SetString(w.key, *w.value);
        } else {
            DeleteKey(w.key);
        }
    }
    return true;
}

std::vector<std::string> MemoryPrefsStore::Keys() {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace bz
