// Find-or-null lookups in the balance tables: a missing row is logged once per table and id,
// and the caller carries on without it. Rules that cannot go on without the row throw instead.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace bz {

template <class Dict>
const typename Dict::mapped_type* FindRow(const Dict& dict, int32_t id) {
    auto found = dict.find(id);
    return found == dict.end() ? nullptr : &found->second;
}

// Remembers which misses were reported; one per manager, so a fresh process reports again.
class MissingRows final {
public:
    template <class Dict>
    const typename Dict::mapped_type* Find(const Dict& dict, std::string_view table, int32_t id) {
        const auto* row = FindRow(dict, id);
        if (!row) {
            std::lock_guard<std::mutex> guard(lock);
            if (reported.emplace(table, id).second) {
                spdlog::error("the {} table has no row {}", table, id);
            }
        }
        return row;
    }

private:
    std::mutex lock;
    std::set<std::pair<std::string_view, int32_t>> reported;
};

}  // namespace bz
