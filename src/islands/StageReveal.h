// The full-screen moment when the building reaches a new stage: the new building rises on
// turning rays under falling confetti; a tap (or a few seconds) ends it.
#pragma once

#include <string>

#include "engine/Ui.h"

namespace bz {

class Node;

namespace StageReveal {

// Seconds the reveal stays when nobody taps it.
inline constexpr float kSeconds = 3.2f;

// Builds the reveal as the last child of parent (a full-screen rect) and plays it.
Node* Show(Node& parent, const SpriteRef& building, std::string title, std::string subtitle);

}  // namespace StageReveal
}  // namespace bz
