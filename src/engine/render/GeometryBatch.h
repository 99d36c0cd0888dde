// Triangles of a frame gathered into as few geometry calls as texture and clip changes allow,
// cut where SDL's software filler would overflow, and handed to the frame's list of calls.
// Only the renderer's own files include this.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

namespace bz::render {

// Collects triangles into as few geometry calls of the frame's list as the texture and clip
// changes allow.
class GeometryBatch {
public:
    // Once a picture of the frame is still decoding, the frame will be drawn again: from then
    // on nothing is recorded, the pass only finds what else is missing.
    GeometryBatch(SDL_Renderer* r, DrawList& list, RenderStats& stats, const SpriteCache& sprites,
                  bool software)
        : r_(r), list_(list), stats_(stats), sprites_(sprites), software_(software) {
        verts_.reserve(8192);
        idx_.reserve(12288);
    }
    void Use(SDL_Texture* tex, const Clip& clip) {
        if (tex != tex_ || !(clip == clip_)) {
            Flush();
            tex_ = tex;
            clip_ = clip;
        }
    }
    int Base() const { return static_cast<int>(verts_.size()); }
    void V(glm::vec2 px, SDL_Color c, glm::vec2 uv = glm::vec2(0.0f)) {
        verts_.push_back(SDL_Vertex{SDL_FPoint{px.x, px.y}, c, SDL_FPoint{uv.x, uv.y}});
    }
    void Tri(int a, int b, int c) {
        idx_.push_back(a);
        idx_.push_back(b);
        idx_.push_back(c);
    }
    // Four vertices already added at base, in order around the quad.
    void Quad(int base) {
        Tri(base, base + 1, base + 2);
        Tri(base, base + 2, base + 3);
    }
    bool Muted() const { return sprites_.HasPendingLoads(); }
    void Flush() {
        if (!idx_.empty() && !Muted()) {
            if (software_ && tex_) {
                SplitLargeTriangles();
            }
            if (software_ && tex_) {
                SubmitSeparatingRects();
            } else {
                list_.AddGeometry(tex_, clip_, verts_, idx_.data(), idx_.size(), false);
            }
            ++stats_.drawCalls;
            stats_.triangles += static_cast<int>(idx_.size() / 3);
        }
        verts_.clear();
        idx_.clear();
    }
    void ResetClip() {
        Flush();
        clip_ = Clip{};
    }
    // A copy or fill between triangles keeps the order of drawing.
    void Copy(SDL_Texture* tex, const Clip& clip, SDL_Color mod, const SDL_Rect& dst) {
        Flush();
        list_.AddCopy(tex, clip, mod, dst);
        ++stats_.drawCalls;
    }
    void Fill(SDL_Color color, SDL_BlendMode blend, const SDL_Rect& rect) {
        Flush();
        list_.AddFill(Clip{}, color, blend, rect);
    }

private:
    // SDL's software triangle filler multiplies a texel coordinate by twice the triangle's area
    // in 32 bits and reads far outside the texture once that overflows (about 5.4e8). We cut
    // every textured triangle well under that into an n x n grid of smaller ones; for affine
    // mapping the points of the grid get exact texture coordinates and colours, so the picture
    // does not change. SDL snaps corners to whole pixels, so the two halves of a quad share one
    // n and compute their common edge alike, or the seam would show.
    static constexpr double kMaxAreaTimesTexel = 1e8;

    void SplitLargeTriangles() {
        int texW = 0, texH = 0;
        if (SDL_QueryTexture(tex_, nullptr, nullptr, &texW, &texH) != 0) {
            return;
        }
        float scaleX = 1.0f, scaleY = 1.0f;
        SDL_RenderGetScale(r_, &scaleX, &scaleY);
        const double pxArea = static_cast<double>(scaleX) * scaleY;
        auto pieces = [&](int a, int b, int c) {
            double texel = 1.0;
            for (int v : {a, b, c}) {
                const SDL_FPoint& uv = verts_[v].tex_coord;
                texel = std::max({texel, std::abs(static_cast<double>(uv.x)) * texW,
                                  std::abs(static_cast<double>(uv.y)) * texH});
            }
            const double over = TwiceArea(a, b, c) * pxArea * texel / kMaxAreaTimesTexel;
            return over <= 1.0 ? 1 : static_cast<int>(std::ceil(std::sqrt(over)));
        };
        const size_t count = idx_.size();
        bool split = false;
        auto keep = [&](size_t from, size_t to) {
            if (split) {
                out_.insert(out_.end(), idx_.begin() + static_cast<std::ptrdiff_t>(from),
                            idx_.begin() + static_cast<std::ptrdiff_t>(to));
            }
        };
        auto startSplit = [&](size_t at) {
            if (!split) {
                split = true;
                out_.assign(idx_.begin(), idx_.begin() + static_cast<std::ptrdiff_t>(at));
            }
        };
        for (size_t t = 0; t < count;) {
            const int* i = &idx_[t];
            const bool quad = t + 6 <= count && i[3] == i[0] && i[4] == i[2];
            if (quad) {
                // Axis-aligned pictures are copied, not filled as triangles: those stay whole.
                const int n = IsUprightRect(t)
                                  ? 1
                                  : std::max(pieces(i[0], i[1], i[2]), pieces(i[0], i[2], i[5]));
                if (n == 1) {
                    keep(t, t + 6);
                } else {
                    startSplit(t);
                    const int a = i[0], b = i[1], c = i[2], d = i[5];
                    Grid(a, b, c, n);
                    Grid(a, c, d, n);
                }
                t += 6;
                continue;
            }
            const int n = pieces(i[0], i[1], i[2]);
            if (n == 1) {
                keep(t, t + 3);
            } else {
                startSplit(t);
                Grid(i[0], i[1], i[2], n);
            }
            t += 3;
        }
        if (split) {
            idx_.swap(out_);
            out_.clear();
        }
    }

    // SDL's software renderer draws an upright rectangle as a copy, scaled when the sizes it
    // rounds to differ, and a scaled copy samples from where a clip starts: each goes in the
    // list alone, marked to be drawn whole. Other triangles come out the same under any clip.
    void SubmitSeparatingRects() {
        size_t runStart = 0;
        for (size_t t = 0; t + 6 <= idx_.size();) {
            const int* i = &idx_[t];
            if (!(i[3] == i[0] && i[4] == i[2] && IsUprightRect(t))) {
                t += 3;
                continue;
            }
            if (t > runStart) {
                list_.AddGeometry(tex_, clip_, verts_, &idx_[runStart], t - runStart, false);
            }
            list_.AddGeometry(tex_, clip_, verts_, &idx_[t], 6, true);
            t += 6;
            runStart = t;
        }
        if (runStart < idx_.size()) {
            list_.AddGeometry(tex_, clip_, verts_, &idx_[runStart], idx_.size() - runStart, false);
        }
    }

    double TwiceArea(int a, int b, int c) const {
        const SDL_FPoint& p = verts_[a].position;
        const SDL_FPoint& q = verts_[b].position;
        const SDL_FPoint& r = verts_[c].position;
        return std::abs(static_cast<double>(q.x - p.x) * (r.y - p.y) -
                        static_cast<double>(q.y - p.y) * (r.x - p.x));
    }

    // Two triangles a b c, a c d of one colour over an axis-aligned rectangle whose texture
    // coordinates are axis-aligned too, with a at the top left: the shape SDL draws as a copy.
    bool IsUprightRect(size_t t) const {
        const int* i = &idx_[t];
        const SDL_Vertex& a = verts_[i[0]];
        const SDL_Vertex& b = verts_[i[1]];
        const SDL_Vertex& c = verts_[i[2]];
        const SDL_Vertex& d = verts_[i[5]];
        auto same = [](const SDL_Color& x, const SDL_Color& y) {
            return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
        };
        return a.position.y == b.position.y && b.position.x == c.position.x &&
               c.position.y == d.position.y && d.position.x == a.position.x &&
               a.position.x < b.position.x && a.position.y < d.position.y &&
               a.tex_coord.y == b.tex_coord.y && b.tex_coord.x == c.tex_coord.x &&
               c.tex_coord.y == d.tex_coord.y && d.tex_coord.x == a.tex_coord.x &&
               same(a.color, b.color) && same(a.color, c.color) && same(a.color, d.color);
    }

    // The point a + (b - a) s + (c - a) t. A term that is zero is left out, so that a point on
    // an edge comes out the same from either triangle along it.
    SDL_Vertex Blend(int a, int b, int c, float s, float t) const {
        const SDL_Vertex& va = verts_[a];
        const SDL_Vertex& vb = verts_[b];
        const SDL_Vertex& vc = verts_[c];
        SDL_FPoint pos = va.position, uv = va.tex_coord;
        float col[4] = {static_cast<float>(va.color.r), static_cast<float>(va.color.g),
                        static_cast<float>(va.color.b), static_cast<float>(va.color.a)};
        auto add = [&](const SDL_Vertex& v, float k) {
            pos.x += (v.position.x - va.position.x) * k;
            pos.y += (v.position.y - va.position.y) * k;
            uv.x += (v.tex_coord.x - va.tex_coord.x) * k;
            uv.y += (v.tex_coord.y - va.tex_coord.y) * k;
            col[0] += (static_cast<float>(v.color.r) - va.color.r) * k;
            col[1] += (static_cast<float>(v.color.g) - va.color.g) * k;
            col[2] += (static_cast<float>(v.color.b) - va.color.b) * k;
            col[3] += (static_cast<float>(v.color.a) - va.color.a) * k;
        };
        if (s != 0.0f) {
            add(vb, s);
        }
        if (t != 0.0f) {
            add(vc, t);
        }
        // Rounding must not take a coordinate past the corners' (SDL refuses uv outside 0..1).
        uv.x = std::clamp(uv.x, std::min({va.tex_coord.x, vb.tex_coord.x, vc.tex_coord.x}),
                          std::max({va.tex_coord.x, vb.tex_coord.x, vc.tex_coord.x}));
        uv.y = std::clamp(uv.y, std::min({va.tex_coord.y, vb.tex_coord.y, vc.tex_coord.y}),
                          std::max({va.tex_coord.y, vb.tex_coord.y, vc.tex_coord.y}));
        auto ch = [](float x) { return static_cast<Uint8>(std::clamp(x + 0.5f, 0.0f, 255.0f)); };
        return SDL_Vertex{pos, SDL_Color{ch(col[0]), ch(col[1]), ch(col[2]), ch(col[3])}, uv};
    }

    // Cuts a b c into n x n triangles of the same winding.
    void Grid(int a, int b, int c, int n) {
        // row j holds the points a + (b - a) i / n + (c - a) j / n for i = 0 .. n - j
        grid_.clear();
        const float inv = 1.0f / static_cast<float>(n);
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n - j; ++i) {
                int v;
                if (i == 0 && j == 0) {
                    v = a;
                } else if (i == n) {
                    v = b;
                } else if (j == n) {
                    v = c;
                } else {
                    verts_.push_back(
                        Blend(a, b, c, static_cast<float>(i) * inv, static_cast<float>(j) * inv));
                    v = static_cast<int>(verts_.size()) - 1;
                }
                grid_.push_back(v);
            }
        }
        auto at = [&](int i, int j) {
            // rows before j hold (n + 1) + n + ... + (n + 2 - j) points
            const int rowStart = j * (n + 1) - j * (j - 1) / 2;
            return grid_[static_cast<size_t>(rowStart + i)];
        };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n - j; ++i) {
                out_.insert(out_.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + 1 < n - j) {
                    out_.insert(out_.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                }
            }
        }
    }

    SDL_Renderer* r_;
    DrawList& list_;
    RenderStats& stats_;
    const SpriteCache& sprites_;
    bool software_;
    std::vector<int> out_;
    std::vector<int> grid_;
    SDL_Texture* tex_ = nullptr;
    Clip clip_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> idx_;
};

}  // namespace bz::render
