// A point of an island's walking graph: its neighbours and how many residents stand there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"

namespace bz {

class NavAnchor final : public Component {
public:
    // Set in the scene; every anchor has at least one.
    std::vector<NavAnchor*> _Neighbours;

    int32_t Count() const { return count; }
    void Enter() { ++count; }
    // Never below zero: a stray Leave must not make an anchor look emptier than empty.
    void Leave() {
        if (count > 0) {
            --count;
        }
    }
    // The neighbour with the fewest residents; the first in the list among equals. Null when
    // the anchor has no neighbours.
    NavAnchor* LeastCountNeighbour() const;

    void Load(TemplateReader& reader) override;

private:
    int32_t count = 0;
};

}  // namespace bz
