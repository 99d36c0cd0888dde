// Small pieces every part of the frame drawing shares: colours to SDL, logical screen to target
// pixels, world to screen through a camera, and cutting quads. Only the renderer's own files
// include this.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Node.h"
#include "engine/RectTransform.h"
#include "engine/ScreenSize.h"
#include "engine/render/Camera.h"
#include "numbers/Color.h"

namespace bz::render {

inline constexpr const char* kDotAtlas = "<dot>";

inline Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline SDL_Color ToSdl(const Color& c, float alpha) {
    return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alpha)};
}

inline SDL_Color Scaled(const Color& c, float k, float specular, float alpha) {
    return SDL_Color{Channel(c.r * k + specular), Channel(c.g * k + specular), Channel(c.b * k + specular),
                     Channel(c.a * alpha)};
}

// Logical UI space (y up) to target pixels (y down): the screen is `pixels` big with its top
// left at `offset` (bars around it when the target's shape differs).
struct Target {
    glm::vec2 logical = kLogicalScreenSizeF;
    glm::vec2 pixels = kLogicalScreenSizeF;
    glm::vec2 offset{0.0f, 0.0f};
    glm::vec2 Px(glm::vec2 ui) const {
        return offset +
               glm::vec2(ui.x * pixels.x / logical.x, (logical.y - ui.y) * pixels.y / logical.y);
    }
};

// World point to UI-space screen point and depth, through a camera or straight (no camera).
struct Projector {
    const Camera* cam = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 viewProj{1.0f};
    Rect vp;
    glm::vec2 screen = kLogicalScreenSizeF;
    float nearClip = 0.0f;
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};

    static Projector For(const Camera* cam, glm::vec2 screen) {
        Projector p;
        p.screen = screen;
        p.vp = Rect{{0.0f, 0.0f}, screen};
        if (cam) {
            p.cam = cam;
            p.view = cam->ViewMatrix();
            p.viewProj = cam->ProjectionMatrix(screen) * p.view;
            p.vp = cam->PixelViewport(screen);
            p.nearClip = cam->nearClip;
            p.eye = cam->GetNode().Position();
            p.forward = cam->GetNode().Forward();
        }
        return p;
    }
    float Depth(glm::vec3 w) const { return cam ? (view * glm::vec4(w, 1.0f)).z : w.z; }
    bool Project(glm::vec3 w, glm::vec2& s, float& depth) const {
        if (!cam) {
            s = glm::vec2(w);
            depth = w.z;
            return true;
        }
        const glm::vec4 clip = viewProj * glm::vec4(w, 1.0f);
        depth = (view * glm::vec4(w, 1.0f)).z;
        if (!cam->orthographic && depth < nearClip) {
            return false;
        }
        const float iw = std::abs(clip.w) > 1e-6f ? 1.0f / clip.w : 1e6f;
        s = vp.min + (glm::vec2(clip) * iw * 0.5f + 0.5f) * vp.size;
        return true;
    }
    float Ppu(float depth) const { return cam ? cam->PixelsPerUnit(depth, screen) : 1.0f; }
    // True when a face with this world normal at this point faces the viewer.
    bool Facing(glm::vec3 point, glm::vec3 normal) const {
        if (!cam || cam->orthographic) {
            return glm::dot(normal, cam ? -forward : glm::vec3(0, 0, -1)) > 0.0f;
        }
        return glm::dot(normal, eye - point) > 0.0f;
    }
};

// Ray from c (inside or on the rectangle) along angle `deg` to the rectangle's edge.
inline glm::vec2 RayToRect(glm::vec2 c, float deg, const Rect& r) {
    const glm::vec2 d(std::cos(glm::radians(deg)), std::sin(glm::radians(deg)));
    float t = 1e30f;
    if (d.x > 1e-6f)
        t = std::min(t, (r.Max().x - c.x) / d.x);
    if (d.x < -1e-6f)
        t = std::min(t, (r.min.x - c.x) / d.x);
    if (d.y > 1e-6f)
        t = std::min(t, (r.Max().y - c.y) / d.y);
    if (d.y < -1e-6f)
        t = std::min(t, (r.min.y - c.y) / d.y);
    return c + d * std::max(0.0f, t);
}

struct LocalQuad {
    glm::vec2 lo, hi;    // local corners
    glm::vec2 flo, fhi;  // sprite fractions (y up)
};

// Cuts a quad to [lo, hi] on one axis, interpolating the sprite fractions.
inline bool ClipQuad(LocalQuad& q, int axis, float lo, float hi) {
    const float a = q.lo[axis], b = q.hi[axis];
    const float na = std::max(a, lo), nb = std::min(b, hi);
    if (nb <= na) {
        return false;
    }
    const float span = b - a;
    if (span > 0.0f) {
        const float fa = q.flo[axis], fb = q.fhi[axis];
        q.flo[axis] = fa + (fb - fa) * (na - a) / span;
        q.fhi[axis] = fa + (fb - fa) * (nb - a) / span;
    }
    q.lo[axis] = na;
    q.hi[axis] = nb;
    return true;
}

}  // namespace bz::render
