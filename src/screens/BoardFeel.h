// Small bits of board feedback: rising number pops, punches and wobbles, drag highlights.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/Ui.h"
#include "numbers/Color.h"
#include "rules/GameServices.h"

namespace bz {

class Node;
class PetItem;

namespace BoardFeel {

// A short text ("+12 exp") that pops at a world point under parent, rises and fades.
// Returns the pop's node (destroyed when it ends).
Node* PopText(Node& parent, glm::vec3 worldPosition, std::string text, Color color,
              int fontSize = 46);
// A white flash over a rect of the given world size and place, fading in half a second.
Node* Flash(Node& parent, glm::vec3 worldPosition, glm::vec2 size);
// `count` copies of a sprite burst out around `from` and fly one after another along a curve
// to `to` (world points), each shrinking into the target; onArrive runs as the first lands.
void FlyTo(Node& parent, glm::vec3 from, glm::vec3 to, const SpriteRef& sprite,
           int count, std::function<void()> onArrive);
// A quick grow-and-settle on the node's current scale.
void Punch(Node& node, float overshoot = 1.3f, float seconds = 0.3f);
// A side-to-side shake about the node's z axis that ends where it began.
void Wobble(Node& node);
// Pets a drag can merge with light up; the others dim. Normal restores both.
enum class Highlight { Normal, Target, Dimmed };
void SetHighlight(PetItem& pet, Highlight look);

// Merges close together sound a step higher each, up to an octave; a pause starts over.
class MergeStreak final {
public:
    static constexpr float kWindowSeconds = 1.5f;
    // The merge sound for a merge at this time (seconds of game time).
    Effects Next(double now);

private:
    double last_ = -1e9;
    int step_ = 0;
};

}  // namespace BoardFeel
}  // namespace bz
