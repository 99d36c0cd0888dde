// An ordered set of distinct items that serves as a queue (fifo) or a stack (lifo).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace bz {

// Items are kept in insertion order in mQueue and in a hash set for the membership test.
// Every item is in both exactly once.
template <class T, class Hash = std::hash<T>, class KeyEqual = std::equal_to<T>>
class UniqueQueue final {
public:
    explicit UniqueQueue(bool fifo = true) : mFifo(fifo) {}

    bool IsFifo() const { return mFifo; }
    std::size_t Count() const { return mQueue.size(); }
    bool Empty() const { return mQueue.empty(); }
    bool Contains(const T& item) const { return mSet.contains(item); }

    bool Add(const T& item) {
        if (!mSet.insert(item).second) {
            return false;
        }
        mQueue.push_back(item);
        return true;
    }
    bool Enqueue(const T& item) { return Add(item); }

    // All or nothing: if one of items is already present nothing is added. An item repeated
    // within items goes in once, at its first place, so the list never holds a copy twice.
    template <class Range>
    bool UnionWith(const Range& items) {
        for (const auto& item : items) {
            if (mSet.contains(item)) {
                return false;
            }
        }
        for (const auto& item : items) {
            if (mSet.insert(item).second) {
                mQueue.push_back(item);
            }
        }
        return true;
    }
    bool UnionWith(std::initializer_list<T> items) {
        return UnionWith<std::initializer_list<T>>(items);
    }

    bool Remove(const T& item) {
        if (mSet.erase(item) == 0) {
            return false;
        }
        KeyEqual eq;
        auto it = std::find_if(mQueue.begin(), mQueue.end(),
                               [&](const T& queued) { return eq(queued, item); });
        mQueue.erase(it);
        return true;
    }

    std::optional<T> GetAt(std::size_t i) const {
        if (i >= mQueue.size()) {
            return std::nullopt;
        }
        return mQueue[i];
    }

    void RemoveAt(std::size_t i) {
        if (i >= mQueue.size()) {
            return;
        }
        mSet.erase(mQueue[i]);
        mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Throws std::out_of_range when empty.
    const T& Peek() const {
        if (mQueue.empty()) {
            throw std::out_of_range("UniqueQueue is empty");
        }
        return mFifo ? mQueue.front() : mQueue.back();
    }

    // Throws std::out_of_range when empty.
    T Dequeue() {
        T item = Peek();
        Remove(item);
        return item;
    }

    // Up to limit items from the serving end, always in insertion order.
    std::vector<T> PeekX(std::size_t limit) const {
        std::size_t n = std::min(limit, mQueue.size());
        if (mFifo) {
            return std::vector<T>(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(n));
        }
        return std::vector<T>(mQueue.end() - static_cast<std::ptrdiff_t>(n), mQueue.end());
    }

    // Insertion order for fifo, reverse order for lifo: the order items would be served in.
    std::vector<T> ToList() const {
        if (mFifo) {
            return mQueue;
        }
        return std::vector<T>(mQueue.rbegin(), mQueue.rend());
    }
    std::vector<T> ToArray() const { return ToList(); }

    void Clear() {
        mSet.clear();
        mQueue.clear();
    }

    // Iteration in insertion order.
    auto begin() const { return mQueue.begin(); }
    auto end() const { return mQueue.end(); }

private:
    std::unordered_set<T, Hash, KeyEqual> mSet;
    std::vector<T> mQueue;
    bool mFifo;
};

}  // namespace bz
