/*
 * Finds the least crowded neighbour among the anchors bound from the template.
 */
#include "islands/NavAnchor.h"

#include "engine/Template.h"

namespace bz {

NavAnchor* NavAnchor::LeastCountNeighbour() const {
    NavAnchor* best = nullptr;
    for (NavAnchor* n : _Neighbours) {
        // Null entries are skipped. Counts 2, 1, 1 pick the second anchor, as an equal count does
        // not replace it.
        if (n && (!best || n->Count() < best->Count())) {
            best = n;
        }
    }
    return best;
}

void NavAnchor::Load(TemplateReader& reader) {
    reader.Bind("_Neighbours", _Neighbours);
}

}  // namespace bz
