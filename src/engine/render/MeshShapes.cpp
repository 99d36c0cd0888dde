// The frame drawer's mesh shapes: spheres and capsules shaded in screen space as if lit, and
// cylinders and boxes as flat-shaded faces in world space.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/render/FrameDrawer.h"

namespace bz {
namespace shading {

// Round shapes (spheres, capsules) are shaded in screen space: x right, y up, z to the viewer,
// the light from the upper left in front.
constexpr glm::vec3 kScreenLight{-0.35f, 0.6f, 0.72f};
constexpr float kAmbient = 0.42f;        // brightness where the light does not reach
constexpr float kDiffuse = 0.7f;         // added where the surface faces the light
constexpr float kSpecularPower = 28.0f;  // tightness of the highlight
// Flat faces (cylinders, boxes) are lit in world space from above, a little from the left and
// from the camera's side.
constexpr glm::vec3 kFaceLight{-0.3f, 0.85f, -0.45f};
// A face turned away from the light keeps half its colour, and one squarely towards it gets 0.5 +
// 0.55 = 1.05 times its colour.
constexpr float kFaceAmbient = 0.5f;
constexpr float kFaceDiffuse = 0.55f;

}  // namespace shading

// Light from the upper left, in front: screen space (x right, y up, z to the viewer).
glm::vec3 Renderer::FrameDrawer::ScreenLight() {
    return glm::normalize(shading::kScreenLight);
}

// Expects n of unit length in screen space. A normal straight at the viewer, (0, 0, 1), has a
// diffuse term of about 0.72, so the base colour is scaled by 0.42 + 0.7 * 0.72 = 0.92, and about
// 0.12 of the shininess goes in as highlight.
SDL_Color Renderer::FrameDrawer::Shade(const Color& base, glm::vec3 n, float shininess,
                                       float alpha) const {
    const glm::vec3 l = ScreenLight();
    const float diffuse = std::max(0.0f, glm::dot(n, l));
    // Halfway between the light and the viewer: the highlight peaks where the normal points along
    // it.
    const glm::vec3 half = glm::normalize(l + glm::vec3(0.0f, 0.0f, 1.0f));
    // The dot product is clamped before the power, because a negative value raised to the even
    // power 28 would come out positive and light the side turned away.
    const float specular =
        shininess * std::pow(std::max(0.0f, glm::dot(n, half)), shading::kSpecularPower);
    return Scaled(base, shading::kAmbient + shading::kDiffuse * diffuse, specular, alpha);
}

void Renderer::FrameDrawer::DrawMesh(MeshRenderer& mesh, float alpha, const Clip& clip) {
    // Meshes have no texture, so neighbours under one clip share a geometry call. This must come
    // before a shape asks for Base(), since a change of texture or clip flushes the batch and
    // vertex numbers start again at 0.
    batch_.Use(nullptr, clip);
    switch (mesh.shape) {
        case MeshShape::Capsule:
            DrawCapsule(mesh, alpha);
            break;
        case MeshShape::Sphere:
            DrawSphere(mesh, alpha);
            break;
        case MeshShape::Cylinder:
            DrawCylinder(mesh, alpha);
            break;
        case MeshShape::Box:
            DrawBox(mesh, alpha);
            break;
    }
}

void Renderer::FrameDrawer::DrawSphere(const MeshRenderer& mesh, float alpha) {
    const Node& node = mesh.GetNode();
    glm::vec2 c;
    float depth;
    if (!proj_.Project(node.Position(), c, depth)) {
        return;
    }
    // A sphere stays round under uneven scale and takes the largest axis: radius 0.5 under scale
    // (1, 2, 1) gives a world radius of 1. Mirrored, negative scales count by their size.
    const glm::vec3 s = node.LossyScale();
    const float r =
        mesh.radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}) * proj_.Ppu(depth);
    Ball(c, r, mesh.color, mesh.shininess, alpha);
}

// A disc of one centre vertex and 6 rings of 28, coloured per vertex with the normal a sphere has
// there, so the shading alone makes it look round.
void Renderer::FrameDrawer::Ball(glm::vec2 c, float r, const Color& color, float shininess,
                                 float alpha) {
    constexpr int kRings = 6, kSeg = 28;
    const int base = batch_.Base();
    batch_.V(target_.Px(c), Shade(color, {0, 0, 1}, shininess, alpha));
    for (int ring = 1; ring <= kRings; ++ring) {
        // Rings are spaced by equal angles on the sphere, not equal radii: ring 1 lies at sin 15°
        // = 0.26 of the radius, ring 3 at 0.71 and ring 6 at 1. They crowd towards the rim, where
        // the normal turns fastest.
        const float rr = std::sin(static_cast<float>(ring) / kRings * 1.5707963f);
        for (int i = 0; i < kSeg; ++i) {
            const float a = static_cast<float>(i) / kSeg * 6.2831853f;
            const glm::vec2 d(std::cos(a) * rr, std::sin(a) * rr);
            // x and y have length rr, so this z makes the normal unit length; the clamp keeps
            // rounding at the rim from giving a negative root.
            const glm::vec3 n(d, std::sqrt(std::max(0.0f, 1.0f - rr * rr)));
            batch_.V(target_.Px(c + d * r), Shade(color, n, shininess, alpha));
        }
    }
    for (int i = 0; i < kSeg; ++i) {
        // The wrap joins the last segment to the first, so the seam needs no duplicate vertices.
        const int j = (i + 1) % kSeg;
        batch_.Tri(base, base + 1 + i, base + 1 + j);
    }
    for (int ring = 1; ring < kRings; ++ring) {
        // Ring 1 starts at base + 1, just after the centre, and each further ring 28 vertices
        // later.
        const int in = base + 1 + (ring - 1) * kSeg, out = base + 1 + ring * kSeg;
        for (int i = 0; i < kSeg; ++i) {
            const int j = (i + 1) % kSeg;
            batch_.Tri(in + i, out + i, out + j);
            batch_.Tri(in + i, out + j, in + j);
        }
    }
}

void Renderer::FrameDrawer::DrawCapsule(const MeshRenderer& mesh, float alpha) {
    const Node& node = mesh.GetNode();
    // length is the distance between the centres of the round ends; Tube adds the domes beyond it.
    const glm::vec3 wa = node.TransformPoint(glm::vec3(0.0f, -mesh.length * 0.5f, 0.0f));
    const glm::vec3 wb = node.TransformPoint(glm::vec3(0.0f, mesh.length * 0.5f, 0.0f));
    glm::vec2 sa, sb;
    float da, db;
    if (!proj_.Project(wa, sa, da) || !proj_.Project(wb, sb, db)) {
        return;
    }
    const glm::vec3 s = node.LossyScale();
    // Scale along y already lengthens the capsule through the two end points, so only x and z
    // widen it.
    const float rw = mesh.radius * std::max(std::abs(s.x), std::abs(s.z));
    const float ra = rw * proj_.Ppu(da), rb = rw * proj_.Ppu(db);
    glm::vec2 axis = sb - sa;
    const float len = glm::length(axis);
    // Seen end on, the two ends fall together and the axis has no direction to divide out; the
    // nearer, larger end is drawn as a ball instead.
    if (len < 1e-3f) {
        Ball(sa, std::max(ra, rb), mesh.color, mesh.shininess, alpha);
        return;
    }
    axis /= len;
    const glm::vec2 perp(-axis.y, axis.x);
    const int strands = std::clamp(mesh.strands, 1, 4);
    // Strands get thinner as they grow in number. With two, k = 1 / 1.55 = 0.645 and the offsets
    // are -0.5 and 0.5 radii. Centres lie 1.55 strand radii apart, less than a full width, so
    // neighbours overlap without a gap.
    const float k = 1.0f / (1.0f + 0.55f * static_cast<float>(strands - 1));
    for (int i = 0; i < strands; ++i) {
        const float offset =
            (static_cast<float>(i) - 0.5f * static_cast<float>(strands - 1)) * 1.55f * k;
        // The offset is scaled by each end's own radius, so the strands draw together towards the
        // farther end.
        Tube(sa + perp * offset * ra, sb + perp * offset * rb, ra * k, rb * k, axis, perp,
             mesh.color, mesh.shininess, alpha);
    }
}

// A tube with round ends: bands across the width, each running from one dome tip to the
// other, shaded by the normal across the tube.
void Renderer::FrameDrawer::Tube(glm::vec2 a, glm::vec2 b, float ra, float rb, glm::vec2 axis,
                                 glm::vec2 perp, const Color& color, float shininess, float alpha) {
    constexpr int kBands = 14;
    const int base = batch_.Base();
    for (int i = 0; i <= kBands; ++i) {
        // u runs from -1 to 1 across the width. e is the height of a half circle there: it serves
        // both as the normal's z and as the dome's reach, so at u = 0 the tip lies a full radius
        // out and at the edges the dome closes to nothing.
        const float u = -1.0f + 2.0f * static_cast<float>(i) / kBands;
        const float e = std::sqrt(std::max(0.0f, 1.0f - u * u));
        const glm::vec3 n(perp * u, e);
        const SDL_Color body = Shade(color, n, shininess, alpha);
        // Tip normals lean outwards along the axis; n is perpendicular to the axis, so weights 0.6
        // and 0.8 keep the length at 1.
        const SDL_Color tipA =
            Shade(color, glm::normalize(n * 0.6f + glm::vec3(-axis, 0.0f) * 0.8f), shininess * 0.5f,
                  alpha);
        const SDL_Color tipB = Shade(color, glm::normalize(n * 0.6f + glm::vec3(axis, 0.0f) * 0.8f),
                                     shininess * 0.5f, alpha);
        batch_.V(target_.Px(a - axis * ra * e + perp * u * ra), tipA);
        // The body colour reaches 0.55 of the way into the dome, and the blend to the tip's colour
        // takes the rest.
        batch_.V(target_.Px(a - axis * ra * e * 0.55f + perp * u * ra), body);
        batch_.V(target_.Px(b + axis * rb * e * 0.55f + perp * u * rb), body);
        batch_.V(target_.Px(b + axis * rb * e + perp * u * rb), tipB);
    }
    for (int i = 0; i < kBands; ++i) {
        // Each line across the tube holds four vertices, from tip a to tip b, so neighbouring
        // lines are joined by three quads.
        const int l0 = base + i * 4, l1 = base + (i + 1) * 4;
        for (int j = 0; j < 3; ++j) {
            batch_.Tri(l0 + j, l1 + j, l1 + j + 1);
            batch_.Tri(l0 + j, l1 + j + 1, l0 + j + 1);
        }
    }
}

// Flat-shaded convex polygon faces (world space), back faces culled.
void Renderer::FrameDrawer::Face(const glm::vec3* pts, int n, glm::vec3 normal, const Color& color,
                                 float alpha) {
    glm::vec3 centre(0.0f);
    for (int i = 0; i < n; ++i)
        centre += pts[i];
    centre /= static_cast<float>(n);
    // Culling goes by the normal passed in, not by the order of the points, so the normal must
    // point out of the solid.
    if (!proj_.Facing(centre, normal)) {
        return;
    }
    const glm::vec3 light = glm::normalize(shading::kFaceLight);
    const float k =
        shading::kFaceAmbient + shading::kFaceDiffuse * std::max(0.0f, glm::dot(normal, light));
    const SDL_Color c = Scaled(color, k, 0.0f, alpha);
    const int base = batch_.Base();
    for (int i = 0; i < n; ++i) {
        glm::vec2 s;
        float depth;
        if (!proj_.Project(pts[i], s, depth)) {
            // Drop the vertices added so far for this face.
            return;
        }
        batch_.V(target_.Px(s), c);
    }
    // Triangles are added only once all corners have projected, so a face given up halfway leaves
    // vertices no index refers to. The fan from the first corner needs a convex outline; four
    // points give 0 1 2 and 0 2 3.
    for (int i = 1; i + 1 < n; ++i) {
        batch_.Tri(base, base + i, base + i + 1);
    }
}

void Renderer::FrameDrawer::DrawCylinder(const MeshRenderer& mesh, float alpha) {
    const Node& node = mesh.GetNode();
    // Fewer than three sides would enclose no area.
    const int seg = std::clamp(mesh.segments, 3, 96);
    const float h = mesh.length * 0.5f;
    std::vector<glm::vec3> top(static_cast<size_t>(seg)), bottom(static_cast<size_t>(seg));
    for (int i = 0; i < seg; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(seg) * 6.2831853f;
        const float x = std::cos(a) * mesh.radius, z = std::sin(a) * mesh.radius;
        top[static_cast<size_t>(i)] = node.TransformPoint({x, h, z});
        bottom[static_cast<size_t>(i)] = node.TransformPoint({x, -h, z});
    }
    const glm::vec3 up = glm::normalize(node.TransformDirection({0, 1, 0}));
    // Sides first: with culling they never cover the cap that faces the viewer.
    for (int i = 0; i < seg; ++i) {
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % seg);
        const glm::vec3 quad[4] = {bottom[a], bottom[b], top[b], top[a]};
        // A side is lit by the direction of its middle: with 4 segments, side 0 spans 0° to 90°
        // and faces 45°.
        const float mid = (static_cast<float>(i) + 0.5f) / static_cast<float>(seg) * 6.2831853f;
        const glm::vec3 n =
            glm::normalize(node.TransformDirection({std::cos(mid), 0.0f, std::sin(mid)}));
        Face(quad, 4, n, mesh.color, alpha);
    }
    // Reversed, the bottom runs the same way round seen from below as the top does seen from
    // above.
    std::vector<glm::vec3> rev(bottom.rbegin(), bottom.rend());
    Face(rev.data(), seg, -up, mesh.color, alpha);
    Face(top.data(), seg, up, mesh.color, alpha);
}

void Renderer::FrameDrawer::DrawBox(const MeshRenderer& mesh, float alpha) {
    const Node& node = mesh.GetNode();
    const glm::vec3 e = mesh.size * 0.5f;
    auto p = [&](float x, float y, float z) {
        return node.TransformPoint({x * e.x, y * e.y, z * e.z});
    };
    auto n = [&](float x, float y, float z) {
        return glm::normalize(node.TransformDirection({x, y, z}));
    };
    // Row i here must match normals[i] below, which decides both culling and light. The order of
    // the rows does not affect the picture, since the visible faces of a box do not overlap.
    const glm::vec3 faces[6][4] = {
        {p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1)},
        {p(1, -1, 1), p(-1, -1, 1), p(-1, 1, 1), p(1, 1, 1)},
        {p(-1, -1, 1), p(-1, -1, -1), p(-1, 1, -1), p(-1, 1, 1)},
        {p(1, -1, -1), p(1, -1, 1), p(1, 1, 1), p(1, 1, -1)},
        {p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1)},
        {p(-1, -1, 1), p(1, -1, 1), p(1, -1, -1), p(-1, -1, -1)},
    };
    const glm::vec3 normals[6] = {n(0, 0, -1), n(0, 0, 1), n(-1, 0, 0),
                                  n(1, 0, 0),  n(0, 1, 0), n(0, -1, 0)};
    for (int i = 0; i < 6; ++i) {
        Face(faces[i], 4, normals[i], mesh.color, alpha);
    }
}

}  // namespace bz
