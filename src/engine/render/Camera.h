// World cameras: perspective or orthographic projection of 3D nodes onto the logical screen,
// and the conversions between screen and world points.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "numbers/Color.h"

namespace bz {

class Node;
class World;

// A camera looks along its node's forward axis (+Z) with the node's up (+Y) as up; a point at
// a smaller z is nearer the viewer. Screen points are logical pixels in UI space (origin bottom
// left, y up). A camera draws the display layer whose number equals `layer`: the canvas with
// that sorting order and the RenderLayer roots of that layer.
class Camera final : public Component {
public:
    int layer = 1;
    bool orthographic = false;
    float fieldOfView = 60.0f;        // vertical, degrees
    float orthographicSize = 960.0f;  // half the view height in world units
    float nearClip = 0.3f;
    float farClip = 100000.0f;
    Rect viewport{{0.0f, 0.0f}, {1.0f, 1.0f}};  // fraction of the screen
    std::optional<Color> clearColor;  // filled behind the layer (render to texture: background)

    // The enabled camera of a layer (the most recently enabled wins); null if none.
    static Camera* ForLayer(World& world, int layer);

    // Projection for a target of `screenSize` logical pixels (the world's screen size if zero).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(glm::vec2 screenSize = glm::vec2(0.0f)) const;
    Rect PixelViewport(glm::vec2 screenSize = glm::vec2(0.0f)) const;

    // x, y: screen point; z: distance in front of the camera (negative: behind it).
    glm::vec3 WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize = glm::vec2(0.0f)) const;
    // Inverse of WorldToScreenPoint: z is the distance in front of the camera.
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen, glm::vec2 screenSize = glm::vec2(0.0f)) const;
    struct Ray {
        glm::vec3 origin;
        glm::vec3 direction;  // unit length
    };
    Ray ScreenPointToRay(glm::vec2 screen, glm::vec2 screenSize = glm::vec2(0.0f)) const;
    // Screen pixels per world unit at a distance in front of the camera.
    float PixelsPerUnit(float depth, glm::vec2 screenSize = glm::vec2(0.0f)) const;

    void OnEnable() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    glm::vec2 Screen(glm::vec2 screenSize) const;
    uint64_t enableStamp_ = 0;
};

// World point on the plane of a node's rect under a screen point, seen through camera (null:
// the screen itself, as for overlay canvases). False when the ray misses the plane.
bool ScreenPointToWorldPointInRectangle(const Node& rectNode, glm::vec2 screenPoint,
                                        const Camera* camera, glm::vec3& worldPoint);
// World point to screen through camera; null camera: the point itself (UI space).
glm::vec2 WorldToScreen(const Camera* camera, glm::vec3 world);

// Puts a subtree that is not under a canvas into a display layer (drawn by that layer's camera,
// below the layer's canvas).
class RenderLayer final : public Component {
public:
    int layer = 1;
    void Load(TemplateReader& reader) override;
};

}  // namespace bz
