// Drawable world objects: sprites (billboards or flat quads) and simple shaded meshes.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Ui.h"
#include "numbers/Color.h"

namespace bz {

// A sprite at the node's position. Sizes are world units; with no size the sprite's pixel size
// is used. Billboards face the camera and turn only with the node's roll (z rotation).
class SpriteRenderer final : public Component {
public:
    SpriteRef sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 size{0.0f};
    bool billboard = true;
    bool flipX = false;
    int sortingOrder = 0;  // breaks depth ties, higher on top

    void Load(TemplateReader& reader) override;
};

enum class MeshShape {
    Capsule,   // along local Y: `length` between the dome centres, `radius`
    Sphere,    // `radius`
    Cylinder,  // along local Y, flat caps: `length`, `radius` (a short one is a disc)
    Box,       // `size`
};

// A shaded mesh in local space, scaled and turned by the node. Capsules and spheres are shaded
// as smooth tubes and balls; cylinders and boxes have flat faces lit from above.
class MeshRenderer final : public Component {
public:
    MeshShape shape = MeshShape::Capsule;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float radius = 0.5f;
    float length = 1.0f;
    glm::vec3 size{1.0f};
    int segments = 24;  // around cylinders
    // Capsules: how many strands lie side by side (a piece walked twice looks doubled).
    int strands = 1;
    float shininess = 0.45f;  // strength of the highlight on tubes and balls
    int sortingOrder = 0;

    void Load(TemplateReader& reader) override;
};

}  // namespace bz
