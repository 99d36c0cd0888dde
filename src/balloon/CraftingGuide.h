// What the tutorial points at in the balloon window: the marker to bend the balloon to next and
// the point it stands on, given to the guide as named screen places.
#pragma once

#include <cstdint>
#include <optional>

namespace bz {

class CraftingView;

// The point the player should snap to next: the next point of the solution while the path so
// far follows it; after a wrong turn, a neighbour whose edge still wants walking. Empty while
// the level is not in play.
std::optional<int32_t> GuideNextPoint(const CraftingView& view);

// Gives the guide "BalloonNext" and "BalloonAnchor" for as long as the program runs; both are
// empty while the balloon window is closed.
void RegisterCraftingGuideTargets();

}  // namespace bz
