/*
 * Picks the camera that draws a layer and converts between world points, screen points and rays.
 * Enabled cameras sit in one shared list with a rising stamp, which decides between cameras on the
 * same layer. World to screen goes through the view and projection matrices; the way back is
 * worked out from the field of view or orthographic size, and rays and rectangle hits build on it.
 * In both directions the z of a screen point is the depth along the camera's forward axis, so a
 * point can go there and back.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {
namespace {

// Enabled cameras of every world; few, so a flat list beats a component scan per frame.
std::vector<Camera*>& EnabledCameras() {
    // The list holds bare pointers, so a camera must leave it through OnDisable before it is
    // destroyed.
    static std::vector<Camera*> cameras;
    return cameras;
}
uint64_t gEnableCounter = 0;

}  // namespace

// The camera enabled last wins: of stamps 3 and 7 on one layer, 7 is chosen, and 3 again once 7 is
// disabled. Null when no camera fits.
Camera* Camera::ForLayer(World& world, int layer) {
    Camera* best = nullptr;
    for (Camera* c : EnabledCameras()) {
        if (c->layer == layer && &c->GetWorld() == &world && c->IsActiveAndEnabled() &&
            (!best || c->enableStamp_ > best->enableStamp_)) {
            best = c;
        }
    }
    return best;
}

void Camera::OnEnable() {
    // Renewed on each enable, so enabling a camera again puts it ahead of the others on its layer.
    enableStamp_ = ++gEnableCounter;
    auto& list = EnabledCameras();
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

glm::vec2 Camera::Screen(glm::vec2 screenSize) const {
    // A size without two positive sides stands for the world's own screen size.
    if (screenSize.x > 0.0f && screenSize.y > 0.0f) {
        return screenSize;
    }
    return GetWorld().ScreenSize();
}

Rect Camera::PixelViewport(glm::vec2 screenSize) const {
    const glm::vec2 s = Screen(screenSize);
    // The viewport is in fractions of the screen: min (0.5, 0) and size (0.5, 1) on 800 x 600 give
    // a 400 x 600 area starting at x 400.
    return Rect{viewport.min * s, viewport.size * s};
}

glm::mat4 Camera::ViewMatrix() const {
    const Node& n = GetNode();
    const glm::vec3 eye = n.Position();
    return glm::lookAtLH(eye, eye + n.Forward(), n.Up());
}

glm::mat4 Camera::ProjectionMatrix(glm::vec2 screenSize) const {
    const Rect vp = PixelViewport(screenSize);
    const float aspect = vp.size.y > 0.0f ? vp.size.x / vp.size.y : 1.0f;
    if (orthographic) {
        // This is half the visible height: size 5 at aspect 2 shows 20 by 10 units.
        const float h = orthographicSize;
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const {
    const Rect vp = PixelViewport(screenSize);
    const glm::vec4 v = ViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(screenSize) * v;
    // In perspective, w is the depth, which is zero in the camera's own plane. Behind the camera
    // it is negative and the point comes out mirrored; the negative z of the result shows this.
    const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return glm::vec3(vp.min + (ndc * 0.5f + 0.5f) * vp.size, v.z);
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen, glm::vec2 screenSize) const {
    const Rect vp = PixelViewport(screenSize);
    const float aspect = vp.size.y > 0.0f ? vp.size.x / vp.size.y : 1.0f;
    const glm::vec2 ndc = (glm::vec2(screen) - vp.min) / vp.size * 2.0f - 1.0f;
    float halfH = orthographicSize;
    if (!orthographic) {
        // Half the visible height grows with depth: at 90 degrees and z 10 it is 10 units. At z 0
        // it is 0, so any pixel gives the camera's position.
        halfH = screen.z * std::tan(glm::radians(fieldOfView) * 0.5f);
    }
    const glm::vec3 viewPoint(ndc.x * halfH * aspect, ndc.y * halfH, screen.z);
    return glm::vec3(glm::inverse(ViewMatrix()) * glm::vec4(viewPoint, 1.0f));
}

// Orthographic rays are parallel and start in the camera's plane under the pixel. Perspective rays
// start at the eye and aim at the pixel's point at depth 1, since depth 0 would give no direction.
Camera::Ray Camera::ScreenPointToRay(glm::vec2 screen, glm::vec2 screenSize) const {
    if (orthographic) {
        const glm::vec3 origin = ScreenToWorldPoint(glm::vec3(screen, 0.0f), screenSize);
        return Ray{origin, glm::normalize(GetNode().Forward())};
    }
    const glm::vec3 origin = GetNode().Position();
    const glm::vec3 far = ScreenToWorldPoint(glm::vec3(screen, 1.0f), screenSize);
    return Ray{origin, glm::normalize(far - origin)};
}

float Camera::PixelsPerUnit(float depth, glm::vec2 screenSize) const {
    const Rect vp = PixelViewport(screenSize);
    if (orthographic) {
        // A viewport 600 pixels high at size 5 shows 10 units, so 60 pixels each; depth does not
        // matter here.
        return orthographicSize > 0.0f ? vp.size.y / (2.0f * orthographicSize) : 1.0f;
    }
    const float d = std::max(depth, nearClip);
    return vp.size.y / (2.0f * d * std::tan(glm::radians(fieldOfView) * 0.5f));
}

void Camera::Load(TemplateReader& reader) {
    reader.Read("layer", layer);
    reader.Read("orthographic", orthographic);
    reader.Read("fieldOfView", fieldOfView);
    reader.Read("orthographicSize", orthographicSize);
    reader.Read("nearClip", nearClip);
    reader.Read("farClip", farClip);
    if (reader.Has("clearColor")) {
        Color c;
        reader.Read("clearColor", c);
        clearColor = c;
    }
}

// Meets the pixel's ray with the node's endless plane; the rectangle's edges are not tested.
// Without a camera, pixels count as world units and the ray runs along +z. On false, `worldPoint`
// is left as it was.
bool ScreenPointToWorldPointInRectangle(const Node& rectNode, glm::vec2 screenPoint,
                                        const Camera* camera, glm::vec3& worldPoint) {
    const glm::vec3 planePoint = rectNode.Position();
    const glm::vec3 normal = rectNode.Forward();
    glm::vec3 origin(screenPoint, -1.0f);
    glm::vec3 dir(0.0f, 0.0f, 1.0f);
    if (camera) {
        const Camera::Ray ray = camera->ScreenPointToRay(screenPoint);
        origin = ray.origin;
        dir = ray.direction;
    }
    const float denom = glm::dot(normal, dir);
    // The ray runs along the plane, and dividing would give a huge or infinite distance.
    if (std::abs(denom) < 1e-6f) {
        return false;
    }
    const float t = glm::dot(planePoint - origin, normal) / denom;
    // Planes behind a camera are no hit. Without one, the start at z -1 is arbitrary, so a
    // negative t is accepted.
    if (camera && t < 0.0f) {
        return false;
    }
    worldPoint = origin + dir * t;
    return true;
}

// With no camera, world x and y are already pixels, matching the rule in
// ScreenPointToWorldPointInRectangle.
glm::vec2 WorldToScreen(const Camera* camera, glm::vec3 world) {
    return camera ? glm::vec2(camera->WorldToScreenPoint(world)) : glm::vec2(world);
}

void RenderLayer::Load(TemplateReader& reader) {
    reader.Read("layer", layer);
}

}  // namespace bz
