// The island's view: puts the island camera of layer 2 under this node, the orbit pivot, at
// the pose and lens the island template sets.
#pragma once

#include <glm/vec3.hpp>
#include <optional>

#include "engine/Component.h"
#include "numbers/Color.h"

namespace bz {

class Camera;

class IslandCameraRig final : public Component {
public:
    glm::vec3 _CameraPosition{0.0f, 40.0f, -70.0f};  // local to the pivot
    glm::vec3 _CameraRotation{30.0f, 0.0f, 0.0f};    // Euler degrees
    float _FieldOfView = 40.0f;
    // The sea behind the island.
    std::optional<Color> _ClearColor;

    // Moves the camera under the pivot once; later calls leave it where it is (the scenery
    // screen may be turning it).
    void Adopt(Camera& camera);

    void Load(TemplateReader& reader) override;
};

}  // namespace bz
