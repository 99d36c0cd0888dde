// Small helpers over sequences.
#pragma once

#include <utility>

namespace bz {

class Extensions final {
public:
    Extensions() = delete;

    // Calls action on each element in order.
    template <class Range, class Action>
    static void ForEach(Range&& ie, Action&& action) {
        for (auto&& element : ie) {
            action(std::forward<decltype(element)>(element));
        }
    }
};

}  // namespace bz
