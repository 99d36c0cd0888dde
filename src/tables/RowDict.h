// A table dictionary by key column that keeps the rows in the file's order.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bz {

// Reads like the std::map it replaces (find, contains, at, iteration over key-value pairs),
// but iterates in the order the rows were added: a designer who reorders a table file
// reorders every list built from it.
template <class Key, class T>
class RowDict final {
public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<Key, T>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    // A key seen again replaces the value and keeps the first row's place.
    void insert_or_assign(const Key& key, T value) {
        if (auto it = index_.find(key); it != index_.end()) {
            rows_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(key, rows_.size());
        rows_.emplace_back(key, std::move(value));
    }

    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    const_iterator find(const Key& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? rows_.end()
                                  : rows_.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    bool contains(const Key& key) const { return index_.contains(key); }
    std::size_t count(const Key& key) const { return contains(key) ? 1 : 0; }
    const T& at(const Key& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) {
            throw std::out_of_range("table has no row " + std::to_string(key));
        }
        return rows_[it->second].second;
    }

private:
    std::vector<value_type> rows_;
    std::unordered_map<Key, std::size_t> index_;
};

}  // namespace bz
