// Walks a world's display layers and records the frame's drawing calls: UI images and texts in
// hierarchy order, world objects between them sorted back to front through their layer's
// camera. Its mesh shapes are in MeshShapes.cpp. Only the renderer's own files include this.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <typeinfo>
#include <vector>

#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/GeometryBatch.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledCache.h"
#include "engine/render/WorldRenderers.h"

namespace bz {

using namespace render;  // NOLINT: the drawer is written in these pieces' terms

// Draws one frame's layers into a DrawList. DrawLayer is called for each layer, then Finish once.
// Walk goes down the hierarchy and draws images and texts at once, while world objects wait in
// run_ until the next image or text, or the end of the root, and are then sorted and drawn by
// FlushRun. UI graphics go from node space straight to target pixels; world objects go through
// proj_, which DrawLayer must have set first.
class Renderer::FrameDrawer {
public:
    // The last batch argument tells whether the renderer owns a cache of scaled copies, the same
    // condition that TexQuad and DrawText test for their copy paths.
    FrameDrawer(Renderer& owner, DrawList& list, Target target, bool worldOnly)
        : owner_(owner),
          target_(target),
          batch_(owner.renderer_, list, owner.stats_, owner.sprites_, owner.scaled_ != nullptr),
          worldOnly_(worldOnly) {}

    // World roots come before the canvases and so end up beneath them. Each root is flushed by
    // itself: its objects are not sorted among those of another root, and nothing queued with this
    // camera's depths is left when the next layer replaces proj_.
    void DrawLayer(World& world, int layer, const std::vector<Node*>& worldRoots,
                   const std::vector<Canvas*>& canvases, const Camera* camera) {
        proj_ = Projector::For(camera, target_.logical);
        if (camera && camera->clearColor) {
            const Rect vp = proj_.vp;
            // Logical y points up and pixel y down, so the rectangle's top left is (min.x,
            // Max().y) and its bottom right (Max().x, min.y).
            const glm::vec2 a = target_.Px(glm::vec2(vp.min.x, vp.Max().y));
            const glm::vec2 b = target_.Px(glm::vec2(vp.Max().x, vp.min.y));
            const SDL_Rect r{static_cast<int>(a.x), static_cast<int>(a.y),
                             static_cast<int>(b.x - a.x + 0.5f),
                             static_cast<int>(b.y - a.y + 0.5f)};
            // Without blending the colour replaces what is there, alpha included.
            batch_.Fill(ToSdl(*camera->clearColor, 1.0f), SDL_BLENDMODE_NONE, r);
        }
        (void)layer;
        (void)world;
        for (Node* root : worldRoots) {
            Walk(*root, 1.0f, Clip{}, true);
            FlushRun();
        }
        for (Canvas* canvas : canvases) {
            Walk(canvas->GetNode(), 1.0f, Clip{}, true);
            FlushRun();
        }
    }
    // Call after the last layer; geometry still held in the batch reaches the list only when it is
    // flushed.
    void Finish() {
        FlushRun();
        batch_.ResetClip();
        batch_.Flush();
    }

private:
    enum class Kind { Sprite, Mesh, Particles };
    // A world object waiting to be drawn. Alpha and clip are copied here because Walk has moved on
    // to other nodes by the time the item is drawn. The component is not owned and must live until
    // the run is flushed.
    struct WorldItem {
        Component* comp;
        Kind kind;
        float depth;
        int order;
        // Position in the run; it settles ties, since std::sort does not keep equal items in
        // order.
        int seq;
        float alpha;
        Clip clip;
    };

    // Alpha and clip are passed by value, so what a node changes reaches its own graphics and its
    // children but not its siblings. Components are gone through twice: first groups and masks,
    // then graphics, so a group or mask applies to the node's graphics wherever it stands in the
    // component list.
    void Walk(Node& node, float alpha, Clip clip, bool isPassRoot) {
        if (!node.ActiveInHierarchy()) {
            return;
        }
        const auto& comps = node.Components();
        for (const auto& c : comps) {
            if (!c->Enabled() || c->IsDestroying()) {
                continue;
            }
            const Component& component = *c;
            // Taken through a reference to get the dynamic type. The comparison is exact, so a
            // class derived from one of these types would not match.
            const std::type_info& t = typeid(component);
            if (t == typeid(CanvasGroup)) {
                auto& g = static_cast<CanvasGroup&>(*c);
                // A group of 0.5 inside a group of 0.5 gives 0.25, or 0.5 if it ignores its
                // parents.
                alpha = g.ignoreParentGroups ? g.alpha : alpha * g.alpha;
            } else if (t == typeid(RectMask) && node.HasRect()) {
                // Nested masks can only narrow the clip.
                clip = Intersect(clip, MaskRect(node));
            } else if (t == typeid(Canvas) && !isPassRoot) {
                return;  // a nested canvas draws in its own pass
            }
        }
        // Practically invisible: the whole subtree is skipped, which also saves resolving its
        // sprites and composing its texts.
        if (alpha <= 0.001f) {
            return;
        }
        for (const auto& c : comps) {
            if (!c->Enabled() || c->IsDestroying()) {
                continue;
            }
            const Component& component = *c;
            const std::type_info& t = typeid(component);
            if (t == typeid(Image)) {
                if (!worldOnly_) {
                    // World objects queued so far come earlier in the hierarchy and must lie under
                    // this image, so they are drawn first. In a world-only pass no image splits
                    // the run, and they are all sorted together up to the end of the root.
                    FlushRun();
                    DrawImage(static_cast<Image&>(*c), node, alpha, clip);
                }
            } else if (t == typeid(Text)) {
                if (!worldOnly_) {
                    FlushRun();
                    DrawText(static_cast<Text&>(*c), node, alpha, clip);
                }
            } else if (t == typeid(SpriteRenderer)) {
                Queue(*c, Kind::Sprite, static_cast<SpriteRenderer&>(*c).sortingOrder, alpha, clip);
            } else if (t == typeid(MeshRenderer)) {
                Queue(*c, Kind::Mesh, static_cast<MeshRenderer&>(*c).sortingOrder, alpha, clip);
            } else if (t == typeid(ParticleSystem)) {
                auto& ps = static_cast<ParticleSystem&>(*c);
                if (ps.ParticleCount() > 0) {
                    Queue(*c, Kind::Particles, ps.sortingOrder, alpha, clip);
                }
            }
        }
        // Children follow their parent's own graphics and so cover them; among siblings the later
        // one is on top.
        for (const auto& child : node.Children()) {
            Walk(*child, alpha, clip, false);
        }
    }

    // The node's world rect as a pixel clip. The corners are swapped in y because pixel rows run
    // downwards, and the size is rounded up to whole pixels.
    Clip MaskRect(const Node& node) const {
        const Rect r = node.WorldRect();
        const glm::vec2 a = target_.Px(glm::vec2(r.min.x, r.Max().y));
        const glm::vec2 b = target_.Px(glm::vec2(r.Max().x, r.min.y));
        Clip c;
        c.on = true;
        c.rect = SDL_Rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                          static_cast<int>(std::ceil(b.x - a.x)),
                          static_cast<int>(std::ceil(b.y - a.y))};
        return c;
    }
    // A clip that is off means no limit, so the other one decides.
    static Clip Intersect(const Clip& a, const Clip& b) {
        if (!a.on)
            return b;
        if (!b.on)
            return a;
        Clip c;
        c.on = true;
        if (!SDL_IntersectRect(&a.rect, &b.rect, &c.rect)) {
            // Masks that do not overlap give a clip that is on but empty. Returning it switched
            // off would show everything instead of nothing.
            c.rect = SDL_Rect{0, 0, 0, 0};
        }
        return c;
    }

    // The depth is that of the node's position alone, so a large object is sorted as a whole by
    // that point.
    void Queue(Component& c, Kind kind, int order, float alpha, const Clip& clip) {
        run_.push_back(WorldItem{&c, kind, proj_.Depth(c.GetNode().Position()), order,
                                 static_cast<int>(run_.size()), alpha, clip});
    }

    // World objects between two UI graphics are drawn together, farthest first.
    void FlushRun() {
        if (run_.empty()) {
            return;
        }
        // Depth comes first and sortingOrder only decides between equal depths: an item at depth
        // 10 is drawn before one at depth 5 whatever their orders, while at the same depth order 0
        // is drawn before order 1.
        std::sort(run_.begin(), run_.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.depth != b.depth)
                return a.depth > b.depth;
            if (a.order != b.order)
                return a.order < b.order;
            return a.seq < b.seq;
        });
        for (const WorldItem& item : run_) {
            ++owner_.stats_.items;
            switch (item.kind) {
                case Kind::Sprite:
                    DrawSprite(static_cast<SpriteRenderer&>(*item.comp), item.alpha, item.clip);
                    break;
                case Kind::Mesh:
                    DrawMesh(static_cast<MeshRenderer&>(*item.comp), item.alpha, item.clip);
                    break;
                case Kind::Particles:
                    DrawParticles(static_cast<ParticleSystem&>(*item.comp), item.alpha, item.clip);
                    break;
            }
        }
        // Leaves the run empty for the next graphic, with its memory kept for reuse.
        run_.clear();
    }

    // UI path: the node's matrix gives a logical screen point, z is dropped and no camera is
    // involved.
    glm::vec2 LocalToPx(const glm::mat4& m, glm::vec2 local) const {
        return target_.Px(glm::vec2(m * glm::vec4(local, 0.0f, 1.0f)));
    }

    // Turns a fraction of the sprite (y up) into texture coordinates (y down), hence 1 - f.y. With
    // a sprite at x = 64, 32 wide in a 256 wide texture, f.x = 0.5 gives 80 / 256 = 0.3125.
    glm::vec2 Uv(const ResolvedSprite& rs, glm::vec2 f) const {
        const AtlasSprite& s = rs.sprite;
        return glm::vec2((static_cast<float>(s.x) + f.x * static_cast<float>(s.w)) /
                             static_cast<float>(rs.textureWidth),
                         (static_cast<float>(s.y) + (1.0f - f.y) * static_cast<float>(s.h)) /
                             static_cast<float>(rs.textureHeight));
    }

    // Positions and texture coordinates are listed in the same corner order, top left first and
    // then clockwise, as TexQuad expects.
    void EmitLocalQuad(const glm::mat4& m, const ResolvedSprite& rs, const LocalQuad& q,
                       SDL_Color col, const Clip& clip) {
        const glm::vec2 px[4] = {LocalToPx(m, {q.lo.x, q.hi.y}), LocalToPx(m, {q.hi.x, q.hi.y}),
                                 LocalToPx(m, {q.hi.x, q.lo.y}), LocalToPx(m, {q.lo.x, q.lo.y})};
        const glm::vec2 uv[4] = {Uv(rs, {q.flo.x, q.fhi.y}), Uv(rs, {q.fhi.x, q.fhi.y}),
                                 Uv(rs, {q.fhi.x, q.flo.y}), Uv(rs, {q.flo.x, q.flo.y})};
        TexQuad(rs, px, uv, col, clip);
    }

    // A textured quad (corners top left, top right, bottom right, bottom left). The software
    // renderer blends unscaled copies much faster than it scales while blending, so there an
    // upright scaled quad draws from a cached copy of the exact size.
    void TexQuad(const ResolvedSprite& rs, const glm::vec2* px, const glm::vec2* uv, SDL_Color col,
                 const Clip& clip) {
        if (owner_.scaled_ && rs.texture) {
            // A copy can neither turn nor mirror, so edges may lean by less than 0.01 pixel and
            // both positions and texture coordinates must grow to the right and downwards. A
            // sprite with flipX fails the uv test and is drawn as triangles.
            const bool upright = std::abs(px[0].y - px[1].y) < 0.01f &&
                                 std::abs(px[1].x - px[2].x) < 0.01f &&
                                 std::abs(px[3].x - px[0].x) < 0.01f && px[1].x > px[0].x &&
                                 px[3].y > px[0].y && uv[1].x > uv[0].x && uv[3].y > uv[0].y;
            if (upright) {
                const int x0 = static_cast<int>(std::lround(px[0].x));
                const int y0 = static_cast<int>(std::lround(px[0].y));
                // The size is the difference of rounded edges, not a rounded size, so neighbours
                // sharing an edge still meet: edges 10.4 and 20.6 give x0 = 10 and w = 11, and the
                // next quad starts at 21.
                const int w = static_cast<int>(std::lround(px[1].x)) - x0;
                const int h = static_cast<int>(std::lround(px[3].y)) - y0;
                const float tw = static_cast<float>(rs.textureWidth);
                const float th = static_cast<float>(rs.textureHeight);
                // Recovers the source rectangle in texels from the texture coordinates; rounding
                // removes the error of the earlier division.
                SDL_Rect src{static_cast<int>(std::lround(uv[0].x * tw)),
                             static_cast<int>(std::lround(uv[0].y * th)), 0, 0};
                src.w = static_cast<int>(std::lround(uv[1].x * tw)) - src.x;
                src.h = static_cast<int>(std::lround(uv[3].y * th)) - src.y;
                // A quad already at the source's size needs no scaled copy and goes on to the
                // triangle path, as does an empty one.
                if (w > 0 && h > 0 && src.w > 0 && src.h > 0 && (w != src.w || h != src.h)) {
                    // Tested before Get, so that no scaled copy is requested in this case.
                    if (batch_.Muted()) {
                        return;
                    }
                    // If the cache yields no copy, the quad is drawn as triangles below.
                    if (SDL_Texture* copy = owner_.scaled_->Get(rs.texture, src, w, h)) {
                        batch_.Copy(copy, clip, col, SDL_Rect{x0, y0, w, h});
                        return;
                    }
                }
            }
        }
        batch_.Use(rs.texture, clip);
        // Read before the four vertices are added, so that the quad's indices refer to them.
        const int base = batch_.Base();
        for (int i = 0; i < 4; ++i) {
            batch_.V(px[i], col, uv[i]);
        }
        batch_.Quad(base);
    }

    // --- UI images ---------------------------------------------------------------------------
    void DrawImage(Image& image, Node& node, float alpha, const Clip& clip) {
        ++owner_.stats_.items;
        const SDL_Color col = ToSdl(image.color, alpha);
        if (col.a == 0) {
            return;
        }
        ResolvedSprite rs;
        // No sprite set means a plain coloured rectangle, whereas a sprite that is set but cannot
        // be resolved draws nothing.
        if (!image.sprite.Empty()) {
            rs = owner_.sprites_.Resolve(image.sprite);
            if (!rs) {
                return;
            }
        }
        Rect r = node.LocalRect();
        if (r.size.x <= 0.0f || r.size.y <= 0.0f) {
            return;
        }
        const bool hasSprite = static_cast<bool>(rs);
        if (!hasSprite) {
            // Uv still needs a sprite rectangle for the plain coloured case, so it gets one of a
            // single pixel.
            rs.sprite = AtlasSprite{0, 0, 1, 1};
        }
        // Shrinks the longer side to the sprite's proportions. A square sprite in a 200 x 100 rect
        // is drawn 100 x 100, and with the pivot at 0.5 the spare 100 is split evenly, moving it
        // right by 50.
        if (image.preserveAspect && hasSprite && image.type != ImageType::Sliced) {
            const float aspect = static_cast<float>(rs.sprite.w) / static_cast<float>(rs.sprite.h);
            glm::vec2 size = r.size;
            if (size.x / size.y > aspect) {
                size.x = size.y * aspect;
            } else {
                size.y = size.x / aspect;
            }
            const glm::vec2 pivot = node.GetRect() ? node.GetRect()->pivot : glm::vec2(0.5f);
            r = Rect{r.min + (r.size - size) * pivot, size};
        }
        const glm::mat4& m = node.WorldMatrix();
        // DrawRadial adds its vertices straight to the batch and takes no clip, so texture and
        // clip must be chosen before it is called.
        batch_.Use(rs.texture, clip);
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        if (image.type == ImageType::Filled && fill <= 0.0f) {
            return;
        }
        const bool radial = image.type == ImageType::Filled &&
                            image.fillMethod != FillMethod::Horizontal &&
                            image.fillMethod != FillMethod::Vertical;
        if (radial) {
            DrawRadial(image, m, rs, r, fill, col);
            return;
        }
        LocalQuad quads[9];
        int n = 0;
        const bool sliced = (image.type == ImageType::Sliced || image.type == ImageType::Tiled) &&
                            hasSprite && rs.sprite.HasBorder();
        if (sliced) {
            const glm::vec4 b = rs.sprite.border;  // l, t, r, b in pixels
            // Borders too big for the rect shrink by one common factor, which keeps the corners'
            // proportions. Borders of 30 + 30 in a width of 40 give k = 2/3, so each is 20 wide
            // and the middle column has no width.
            float k = 1.0f;
            if (b.x + b.z > r.size.x)
                k = std::min(k, r.size.x / (b.x + b.z));
            if (b.y + b.w > r.size.y)
                k = std::min(k, r.size.y / (b.y + b.w));
            const float sw = static_cast<float>(rs.sprite.w), sh = static_cast<float>(rs.sprite.h);
            const float xs[4] = {r.min.x, r.min.x + b.x * k, r.Max().x - b.z * k, r.Max().x};
            // Rows run from bottom to top, so the bottom border b.w comes first and the top border
            // b.y last.
            const float ys[4] = {r.min.y, r.min.y + b.w * k, r.Max().y - b.y * k, r.Max().y};
            // The source fractions use the full border without k: a shrunken corner shows its
            // whole picture, only smaller.
            const float fx[4] = {0.0f, b.x / sw, 1.0f - b.z / sw, 1.0f};
            const float fy[4] = {0.0f, b.w / sh, 1.0f - b.y / sh, 1.0f};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    // Columns or rows left without size are skipped, so n may end below nine.
                    if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) {
                        continue;
                    }
                    quads[n++] = LocalQuad{{xs[i], ys[j]},
                                           {xs[i + 1], ys[j + 1]},
                                           {fx[i], fy[j]},
                                           {fx[i + 1], fy[j + 1]}};
                }
            }
        } else {
            quads[n++] = LocalQuad{r.min, r.Max(), {0.0f, 0.0f}, {1.0f, 1.0f}};
        }
        // A linear fill also cuts sliced images. Each piece is cut against the fill range of the
        // whole rect, so the border at the empty end disappears first.
        const bool clipFill =
            image.type == ImageType::Filled || (image.type == ImageType::Sliced && fill < 1.0f);
        for (int i = 0; i < n; ++i) {
            LocalQuad q = quads[i];
            if (clipFill) {
                const int axis = image.fillMethod == FillMethod::Vertical ? 1 : 0;
                const float lo = r.min[axis], len = r.size[axis];
                const bool fromEnd = image.fillOrigin == 1;
                // With a length of 100 and a fill of 0.3, origin 1 keeps 70 to 100 (the right or
                // top end); any other origin keeps 0 to 30.
                const bool keep = fromEnd ? ClipQuad(q, axis, lo + len * (1.0f - fill), lo + len)
                                          : ClipQuad(q, axis, lo, lo + len * fill);
                if (!keep) {
                    continue;
                }
            }
            EmitLocalQuad(m, rs, q, col, clip);
        }
    }

    // Draws a triangle fan around a pivot point c, its outer points lying on the rect's edge.
    // Angles are in degrees, counterclockwise from +x, in node space. The caller must have set the
    // batch's texture and clip.
    void DrawRadial(const Image& image, const glm::mat4& m, const ResolvedSprite& rs, const Rect& r,
                    float fill, SDL_Color col) {
        glm::vec2 c = r.Center();
        float lo = 0.0f, hi = 360.0f;
        // Masking keeps any stored value within the four-entry tables.
        const int o = image.fillOrigin & 3;
        if (image.fillMethod == FillMethod::Radial90) {
            const glm::vec2 corners[4] = {
                r.min, {r.min.x, r.Max().y}, r.Max(), {r.Max().x, r.min.y}};
            // Quarter fill: the pivot is a corner, and each start angle makes the 90 degrees open
            // into the rect. Origin 0 is the bottom left with 0 to 90, origin 1 the top left with
            // -90 to 0.
            const float los[4] = {0.0f, -90.0f, 180.0f, 90.0f};
            c = corners[o];
            lo = los[o];
            hi = lo + 90.0f;
        } else if (image.fillMethod == FillMethod::Radial180) {
            const glm::vec2 mids[4] = {
                {c.x, r.min.y}, {r.min.x, c.y}, {c.x, r.Max().y}, {r.Max().x, c.y}};
            // Half fill: the pivot is the middle of an edge. Origin 0, the bottom edge, sweeps 0
            // to 180; origin 1, the left edge, sweeps -90 to 90.
            const float los[4] = {0.0f, -90.0f, 180.0f, 90.0f};
            c = mids[o];
            lo = los[o];
            hi = lo + 180.0f;
        } else {
            // Full circle around the centre, starting at the bottom, right, top or left for
            // origins 0 to 3.
            const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
            lo = starts[o];
            hi = lo + 360.0f;
        }
        const float sweep = (hi - lo) * fill;
        // A clockwise quarter or half fill starts from the far end of its range, whereas a full
        // circle starts at the same ray either way and only turns in the other direction. A
        // clockwise quarter from the bottom left at fill 0.5 starts at 90 and ends at 45.
        const float a0 =
            image.fillClockwise ? (image.fillMethod == FillMethod::Radial360 ? lo : hi) : lo;
        const float dir = image.fillClockwise ? -1.0f : 1.0f;
        // Boundary: the start ray, every corner inside the swept angle, the end ray.
        std::vector<std::pair<float, glm::vec2>> points;
        points.emplace_back(0.0f, RayToRect(c, a0, r));
        const glm::vec2 corners[4] = {r.min, {r.min.x, r.Max().y}, r.Max(), {r.Max().x, r.min.y}};
        for (const glm::vec2& k : corners) {
            const glm::vec2 d = k - c;
            // In a quarter fill the pivot is itself a corner, which has no direction from c.
            if (glm::length(d) < 1e-4f) {
                continue;
            }
            float rel = (glm::degrees(std::atan2(d.y, d.x)) - a0) * dir;
            // Brings the angle travelled from the start ray into 0 to 360. fmod keeps the sign, so
            // 360 is added in between: -90 becomes 270.
            rel = std::fmod(std::fmod(rel, 360.0f) + 360.0f, 360.0f);
            // Corners on the start or end ray are left out, because those points are added
            // separately and would give empty triangles.
            if (rel > 1e-3f && rel < sweep - 1e-3f) {
                points.emplace_back(rel, k);
            }
        }
        points.emplace_back(sweep, RayToRect(c, a0 + dir * sweep, r));
        // The corners were tested in a fixed order, but the fan needs its outer points in order of
        // sweep.
        std::sort(points.begin(), points.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        // Texture coordinates follow a point's place in the rect, so the fill uncovers the picture
        // without distorting it.
        auto frac = [&](glm::vec2 p) { return (p - r.min) / r.size; };
        const int base = batch_.Base();
        batch_.V(LocalToPx(m, c), col, Uv(rs, frac(c)));
        for (const auto& [rel, p] : points) {
            batch_.V(LocalToPx(m, p), col, Uv(rs, frac(p)));
        }
        for (size_t i = 1; i < points.size(); ++i) {
            // The pivot is vertex base and points[0] is base + 1, so triangle i joins the pivot
            // with points[i - 1] and points[i].
            batch_.Tri(base, base + static_cast<int>(i), base + static_cast<int>(i) + 1);
        }
    }

    // --- texts -------------------------------------------------------------------------------
    void DrawText(Text& text, Node& node, float alpha, const Clip& clip) {
        ++owner_.stats_.items;
        if (text.text.empty()) {
            return;
        }
        const SDL_Color col = ToSdl(text.color, alpha);
        if (col.a == 0) {
            return;
        }
        const Rect r = node.LocalRect();
        const int a = static_cast<int>(text.alignment);
        // The alignment counts along rows of three, from the top left: 5 gives h = 2 and v = 1,
        // which is right and middle.
        const int h = a % 3, v = a / 3;
        const TextStyleKey key = TextStyleKey::For(text, r);
        TextLook look;
        look.color = text.color;
        look.outline = text.outline;
        look.shadow = text.shadow;
        // The composed picture includes outline and shadow, so it can be larger than the glyph
        // fill used for alignment.
        const TextImage& img = owner_.texts_.Compose(key, look);
        if (!img.texture) {
            return;
        }
        // Lay out by the fill glyphs; the effects' margins hang outside the text's box.
        const float w = static_cast<float>(img.fillWidth), hh = static_cast<float>(img.fillHeight);
        const float x0 = h == 0 ? r.min.x : h == 1 ? r.Center().x - w * 0.5f : r.Max().x - w;
        const float yTop = v == 0 ? r.Max().y : v == 1 ? r.Center().y + hh * 0.5f : r.min.y + hh;
        // Top left of the whole picture, moved out so that the fill lands on the aligned spot. The
        // fill offset counts downwards from the picture's top, so it is added to the upward y: x0
        // = 100 with fillX = 4 puts the picture at 96.
        const glm::vec2 o(x0 - static_cast<float>(img.fillX), yTop + static_cast<float>(img.fillY));
        const float iw = static_cast<float>(img.width), ih = static_cast<float>(img.height);
        // A picture marked for tinting takes the text colour here; otherwise white leaves its
        // colours alone and only the inherited alpha is applied.
        const SDL_Color c = img.tint ? col : SDL_Color{255, 255, 255, Channel(alpha)};
        const glm::mat4& m = node.WorldMatrix();
        // Unrotated, unscaled text lands on whole pixels so that it stays sharp.
        const bool plain = m[0][0] == 1.0f && m[1][1] == 1.0f && m[0][1] == 0.0f &&
                           m[1][0] == 0.0f && target_.pixels == target_.logical;
        if (plain && owner_.scaled_) {
            // The software renderer copies an unscaled picture much faster than it draws
            // triangles.
            if (batch_.Muted()) {
                return;
            }
            const glm::vec2 p = glm::round(LocalToPx(m, o));
            batch_.Copy(
                img.texture, clip, c,
                SDL_Rect{static_cast<int>(p.x), static_cast<int>(p.y), img.width, img.height});
            return;
        }
        glm::vec2 snap(0.0f);
        if (plain) {
            const glm::vec2 p = LocalToPx(m, o);
            // One shift for all four corners keeps the size unchanged: a corner at (10.3, 5.6)
            // moves by (-0.3, 0.4).
            snap = glm::round(p) - p;
        }
        batch_.Use(img.texture, clip);
        const int base = batch_.Base();
        batch_.V(LocalToPx(m, o) + snap, c, {0.0f, 0.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(iw, 0.0f)) + snap, c, {1.0f, 0.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(iw, -ih)) + snap, c, {1.0f, 1.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(0.0f, -ih)) + snap, c, {0.0f, 1.0f});
        batch_.Quad(base);
        // A later look of the same text may reuse this texture within the frame.
        batch_.Flush();
    }

    // --- world sprites -----------------------------------------------------------------------
    void DrawSprite(SpriteRenderer& sr, float alpha, const Clip& clip) {
        const ResolvedSprite rs = owner_.sprites_.Resolve(sr.sprite);
        if (!rs) {
            return;
        }
        const SDL_Color col = ToSdl(sr.color, alpha);
        const Node& node = sr.GetNode();
        glm::vec2 size = sr.size;
        // If either side is not set, both come from the sprite, one world unit per pixel.
        if (size.x <= 0.0f || size.y <= 0.0f) {
            size = glm::vec2(static_cast<float>(rs.sprite.w), static_cast<float>(rs.sprite.h));
        }
        const glm::vec2 pivot = rs.sprite.pivot;
        // Flipping swaps only the texture fractions; the corners, and with them the pivot, stay
        // where they are.
        const float u0 = sr.flipX ? 1.0f : 0.0f, u1 = sr.flipX ? 0.0f : 1.0f;
        const glm::vec2 fr[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const glm::vec2 uvf[4] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
        glm::vec2 px[4];
        if (sr.billboard) {
            glm::vec2 s;
            float depth;
            if (!proj_.Project(node.Position(), s, depth)) {
                return;
            }
            const glm::vec3 scale = node.LossyScale();
            const float ppu = proj_.Ppu(depth);
            const glm::vec3 right = node.Right();
            // Of the node's rotation a billboard keeps only the turn in the screen plane: a right
            // axis of (0, 1, 0) gives a roll of 90 degrees.
            const float roll = std::atan2(right.y, right.x);
            const float cr = std::cos(roll), sn = std::sin(roll);
            for (int i = 0; i < 4; ++i) {
                // Corner offset from the pivot in screen pixels, using the scale at the node's own
                // depth for all four corners.
                const glm::vec2 l = (fr[i] - pivot) * size * glm::vec2(scale) * ppu;
                px[i] = target_.Px(s + glm::vec2(l.x * cr - l.y * sn, l.x * sn + l.y * cr));
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 l = (fr[i] - pivot) * size;
                glm::vec2 s;
                float depth;
                // One corner that cannot be projected drops the whole sprite.
                if (!proj_.Project(node.TransformPoint(glm::vec3(l, 0.0f)), s, depth)) {
                    return;
                }
                px[i] = target_.Px(s);
            }
        }
        glm::vec2 uv[4];
        for (int i = 0; i < 4; ++i) {
            uv[i] = Uv(rs, uvf[i]);
        }
        TexQuad(rs, px, uv, col, clip);
    }

    // --- particles ---------------------------------------------------------------------------
    void DrawParticles(ParticleSystem& ps, float alpha, const Clip& clip) {
        std::vector<ResolvedSprite> sprites;
        for (const SpriteRef& ref : ps.sprites) {
            // Unresolved sprites stay in the list so that spriteIndex still points at the right
            // entry; their particles are skipped below.
            sprites.push_back(owner_.sprites_.Resolve(ref));
        }
        if (sprites.empty()) {
            sprites.push_back(owner_.sprites_.Resolve(SpriteRef{kDotAtlas, "dot"}));
        }
        const glm::vec3 scale = ps.GetNode().LossyScale();
        // One factor for both axes, so a node stretched unevenly does not distort its particles.
        const float nodeScale = std::max(std::abs(scale.x), std::abs(scale.y));
        const glm::vec2 fr[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const Particle& p : ps.Particles()) {
            // An index outside the list takes the nearest valid sprite.
            const ResolvedSprite& rs = sprites[static_cast<size_t>(
                std::clamp(p.spriteIndex, 0, static_cast<int>(sprites.size()) - 1))];
            if (!rs) {
                continue;
            }
            glm::vec2 s;
            float depth;
            if (!proj_.Project(ps.WorldPosition(p), s, depth)) {
                continue;
            }
            // AlphaOf is divided by the colour's own alpha before being passed with that colour:
            // 0.4 with a colour alpha of 0.8 gives a factor of 0.5. The lower limit avoids
            // dividing by zero.
            const SDL_Color col =
                ToSdl(p.color, alpha * ps.AlphaOf(p) / std::max(p.color.a, 1e-3f));
            if (col.a == 0) {
                continue;
            }
            const float size = ps.SizeOf(p) * nodeScale * proj_.Ppu(depth);
            const float aspect = static_cast<float>(rs.sprite.w) / static_cast<float>(rs.sprite.h);
            // The size is that of the longer side: 40 gives 40 x 20 at aspect 2 and 20 x 40 at
            // aspect 0.5.
            const glm::vec2 ext =
                aspect >= 1.0f ? glm::vec2(size, size / aspect) : glm::vec2(size * aspect, size);
            const float rad = glm::radians(p.rotation);
            const float cr = std::cos(rad), sn = std::sin(rad);
            // Chosen per particle, since the sprites of one system may lie in different textures.
            batch_.Use(rs.texture, clip);
            const int base = batch_.Base();
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 l = (fr[i] - 0.5f) * ext;
                batch_.V(target_.Px(s + glm::vec2(l.x * cr - l.y * sn, l.x * sn + l.y * cr)), col,
                         Uv(rs, fr[i]));
            }
            batch_.Quad(base);
        }
    }

    // --- meshes ------------------------------------------------------------------------------
    // Light from the upper left, in front: screen space (x right, y up, z to the viewer).
    static glm::vec3 ScreenLight();
    SDL_Color Shade(const Color& base, glm::vec3 n, float shininess, float alpha) const;
    void DrawMesh(MeshRenderer& mesh, float alpha, const Clip& clip);
    void DrawSphere(const MeshRenderer& mesh, float alpha);
    void Ball(glm::vec2 c, float r, const Color& color, float shininess, float alpha);
    void DrawCapsule(const MeshRenderer& mesh, float alpha);
    // A tube with round ends: bands across the width, each running from one dome tip to the
    // other, shaded by the normal across the tube.
    void Tube(glm::vec2 a, glm::vec2 b, float ra, float rb, glm::vec2 axis, glm::vec2 perp,
              const Color& color, float shininess, float alpha);
    // Flat-shaded convex polygon faces (world space), back faces culled.
    void Face(const glm::vec3* pts, int n, glm::vec3 normal, const Color& color, float alpha);
    void DrawCylinder(const MeshRenderer& mesh, float alpha);
    void DrawBox(const MeshRenderer& mesh, float alpha);

    // Supplies the sprites, texts, scaled copies and statistics used while drawing, so it must
    // outlive the drawer.
    Renderer& owner_;
    Target target_;
    render::GeometryBatch batch_;
    // Holds the current layer's camera; depths in run_ are valid only together with it.
    Projector proj_;
    // World objects waiting for FlushRun; empty whenever DrawLayer returns.
    std::vector<WorldItem> run_;
    // Leaves out images and texts, while groups, masks and nested canvases still have their effect
    // in Walk.
    bool worldOnly_;
};

}  // namespace bz
