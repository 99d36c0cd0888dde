// Layout rectangle of a UI node: size, pivot and anchors in the parent's rectangle.
#pragma once

#include <glm/vec2.hpp>

namespace bz {

// UI space is logical pixels, x to the right and y up, like world space. For a node whose parent
// also has a rect, the node's local position is measured from its anchor point in the parent's
// rect (the anchored position); otherwise from the parent's origin.
// Size = parent size * (anchorMax - anchorMin) + sizeDelta; with equal anchors it is sizeDelta.
struct RectTransform final {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
};

// Axis-aligned rectangle, min corner and size.
struct Rect final {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 Max() const { return min + size; }
    glm::vec2 Center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

}  // namespace bz
