// A text-keyed dictionary that keeps its keys in insertion order, as the stored JSON does.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bz {

template <class TValue>
class OrderedDict final {
public:
    using Entry = std::pair<std::string, TValue>;

    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    const TValue* Find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    TValue* Find(std::string_view key) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    TValue& At(std::string_view key) {
        TValue* value = Find(key);
        if (value == nullptr) {
            throw std::out_of_range("no entry for key '" + std::string(key) + "'");
        }
        return *value;
    }

    // A new key goes to the end; an existing key keeps its place.
    void Set(std::string_view key, TValue value) {
        if (TValue* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), std::move(value));
    }
    bool Erase(std::string_view key) {
        auto it = index_.find(std::string(key));
        if (it == index_.end()) {
            return false;
        }
        size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_) {
            if (i > at) {
                --i;
            }
        }
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    bool operator==(const OrderedDict& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace bz
