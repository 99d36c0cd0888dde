/*
 * Records drawing calls and works out which pixels two recorded frames can differ in. Each Add
 * method builds one call, copies what it needs into the shared vertex and index arrays, and passes
 * it to Finish, which sets its pixel bounds and a hash key before storing it. Changes compares two
 * lists by those keys and returns merged rectangles, Widen enlarges them around calls that must
 * not be cut, and Replay issues the calls for one rectangle or for the whole target. The keys rely
 * on texture serials, so TextureChanged has to be called after a texture's pixels are rewritten
 * and before the next frame is recorded.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace bz {
namespace {

// Starts at 1 because a null user pointer, read back as 0, means that no serial has been given
// yet.
uint64_t gNextSerial = 1;

// Order-sensitive running hash: each Add mixes the value with the state so far, so the same values
// in another order give another key.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ULL;
    void Add(uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0x100000001b3ULL;
    }
    // Hashes the exact bits, so the smallest move of a vertex changes the key. 0.0 and -0.0 count
    // as different, which costs only a redraw.
    void Add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Add(static_cast<uint64_t>(bits));
    }
    void Add(const SDL_Rect& r) {
        // The casts to 32 bits keep a negative y from spreading its sign bits over the half that
        // holds x: x = 1, y = -1 packs to 0x00000001FFFFFFFF.
        Add((static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32) | static_cast<uint32_t>(r.y));
        Add((static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32) | static_cast<uint32_t>(r.h));
    }
    void Add(SDL_Color c) {
        Add(static_cast<uint64_t>(c.r) | (static_cast<uint64_t>(c.g) << 8) |
            (static_cast<uint64_t>(c.b) << 16) | (static_cast<uint64_t>(c.a) << 24));
    }
};

// False when the rectangles share no pixel; edges that merely touch do not count. Callers also
// pass one rectangle as both input and output.
bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    return SDL_IntersectRect(&a, &b, &out) == SDL_TRUE;
}

// Widened before multiplying, since 65536 x 65536 would overflow an int.
int64_t Area(const SDL_Rect& r) {
    return static_cast<int64_t>(r.w) * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

}  // namespace

// The serial is kept in the texture's SDL user pointer, so nothing else may use that pointer. A
// fresh texture has a null one and gets the next number on first use; a null texture is 0.
uint64_t TextureSerial(SDL_Texture* texture) {
    if (!texture) {
        return 0;
    }
    auto serial = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture));
    if (serial == 0) {
        serial = static_cast<uintptr_t>(gNextSerial++);
        SDL_SetTextureUserData(texture, reinterpret_cast<void*>(serial));
    }
    return serial;
}

// Only drops the old number; the next TextureSerial call hands out a new one, which changes the
// key of every call recorded with this texture from then on.
void TextureChanged(SDL_Texture* texture) {
    if (texture) {
        SDL_SetTextureUserData(texture, nullptr);
    }
}

void DrawList::Clear() {
    ops_.clear();
    vertices_.clear();
    indices_.clear();
}

// Completes a call: bounds are cut to its clip, then everything that decides its pixels goes into
// the key. Geometry must already be in the shared arrays, because its vertices are read back from
// there.
void DrawList::Finish(Op& op, SDL_Rect bounds) {
    if (op.clip.on && !Intersect(bounds, op.clip.rect, bounds)) {
        // A call clipped away entirely stays in the list, but its empty bounds meet no region, so
        // it neither causes a redraw nor is replayed for one.
        bounds = SDL_Rect{0, 0, 0, 0};
    }
    op.bounds = bounds;
    Hash h;
    h.Add(static_cast<uint64_t>(op.kind) | (static_cast<uint64_t>(op.blend) << 8) |
          (static_cast<uint64_t>(op.clip.on) << 16));
    h.Add(TextureSerial(op.texture));
    if (op.clip.on) {
        h.Add(op.clip.rect);
    }
    h.Add(op.color);
    h.Add(op.rect);
    // Vertices are hashed by value and firstVertex is left out, so an unchanged call keeps its key
    // when earlier calls grow or shrink and shift its place in the array.
    for (int i = 0; i < op.vertexCount; ++i) {
        const SDL_Vertex& v = vertices_[static_cast<size_t>(op.firstVertex + i)];
        h.Add(v.position.x);
        h.Add(v.position.y);
        h.Add(v.tex_coord.x);
        h.Add(v.tex_coord.y);
        h.Add(v.color);
    }
    for (int i = 0; i < op.indexCount; ++i) {
        // The cast picks the integer overload; a plain int would be ambiguous between the uint64_t
        // and float versions.
        h.Add(static_cast<uint64_t>(indices_[static_cast<size_t>(op.firstIndex + i)]));
    }
    op.key = h.h;
    ops_.push_back(op);
}

void DrawList::AddGeometry(SDL_Texture* texture, const Clip& clip,
                           const std::vector<SDL_Vertex>& vertices, const int* indices,
                           size_t count, bool wholeOnly) {
    if (vertices.empty() || count == 0) {
        return;
    }
    // Only the span from the lowest to the highest index is copied, and the indices are rebased to
    // it. Indices 4, 5, 6, 4, 6, 7 keep vertices 4 to 7 and become 0, 1, 2, 0, 2, 3, so the key
    // does not depend on where the caller's batch held them.
    int lo = indices[0], hi = indices[0];
    for (size_t i = 0; i < count; ++i) {
        lo = std::min(lo, indices[i]);
        hi = std::max(hi, indices[i]);
    }
    Op op;
    op.kind = Kind::Geometry;
    op.wholeOnly = wholeOnly;
    op.texture = texture;
    op.clip = clip;
    op.firstVertex = static_cast<int>(vertices_.size());
    op.vertexCount = hi - lo + 1;
    op.firstIndex = static_cast<int>(indices_.size());
    op.indexCount = static_cast<int>(count);
    vertices_.insert(vertices_.end(), vertices.begin() + lo, vertices.begin() + hi + 1);
    for (size_t i = 0; i < count; ++i) {
        indices_.push_back(indices[i] - lo);
    }
    float x0 = vertices_[static_cast<size_t>(op.firstVertex)].position.x, x1 = x0;
    float y0 = vertices_[static_cast<size_t>(op.firstVertex)].position.y, y1 = y0;
    for (int i = 0; i < op.vertexCount; ++i) {
        const SDL_Vertex& v = vertices_[static_cast<size_t>(op.firstVertex + i)];
        x0 = std::min(x0, v.position.x);
        x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y);
        y1 = std::max(y1, v.position.y);
    }
    // A pixel of margin for the rasteriser's rounding.
    const int left = static_cast<int>(std::floor(x0)) - 1;
    const int top = static_cast<int>(std::floor(y0)) - 1;
    // For x from 10.2 to 20.5, left is 9 and the width is 21 + 2 - 9 = 14, covering pixels 9 to
    // 22.
    const SDL_Rect bounds{left, top, static_cast<int>(std::ceil(x1)) + 2 - left,
                          static_cast<int>(std::ceil(y1)) + 2 - top};
    Finish(op, bounds);
}

void DrawList::AddCopy(SDL_Texture* texture, const Clip& clip, SDL_Color mod, const SDL_Rect& dst) {
    Op op;
    op.kind = Kind::Copy;
    op.texture = texture;
    op.clip = clip;
    op.color = mod;
    op.rect = dst;
    Finish(op, dst);
}

void DrawList::AddFill(const Clip& clip, SDL_Color color, SDL_BlendMode blend,
                       const SDL_Rect& rect) {
    Op op;
    op.kind = Kind::Fill;
    op.clip = clip;
    op.color = color;
    op.blend = blend;
    op.rect = rect;
    Finish(op, rect);
}

void DrawList::Replay(SDL_Renderer* r, const SDL_Rect* region) const {
    // Forces the first call to set the clip even when it is off, as the renderer may still hold
    // one from earlier drawing.
    bool clipSet = false;
    Clip current;
    for (const Op& op : ops_) {
        Clip clip = op.clip;
        if (region) {
            SDL_Rect inside;
            if (!Intersect(op.bounds, *region, inside)) {
                continue;
            }
            // Within a region each call is clipped at least to the region, so pixels outside it
            // stay as they are.
            if (!clip.on) {
                clip.on = true;
                clip.rect = *region;
            } else if (!Intersect(clip.rect, *region, clip.rect)) {
                continue;
            }
        }
        if (!clipSet || !(clip == current)) {
            SDL_RenderSetClipRect(r, clip.on ? &clip.rect : nullptr);
            current = clip;
            clipSet = true;
        }
        switch (op.kind) {
            case Kind::Geometry:
                SDL_RenderGeometry(r, op.texture, &vertices_[static_cast<size_t>(op.firstVertex)],
                                   op.vertexCount, &indices_[static_cast<size_t>(op.firstIndex)],
                                   op.indexCount);
                break;
            case Kind::Copy:
                SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
                SDL_SetTextureAlphaMod(op.texture, op.color.a);
                SDL_RenderCopy(r, op.texture, nullptr, &op.rect);
                // The mods stay on the texture itself, so they go back to neutral to leave no tint
                // for its next use.
                SDL_SetTextureColorMod(op.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(op.texture, 255);
                break;
            case Kind::Fill:
                SDL_SetRenderDrawBlendMode(r, op.blend);
                SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
                SDL_RenderFillRect(r, &op.rect);
                break;
        }
    }
    SDL_RenderSetClipRect(r, nullptr);
}

// Example: before holds A, B, C and this list A, C, B. A and C match, but B now lies before the
// last match, so its old and new bounds are both reported. An early match far down the old list
// can leave more calls unmatched, which enlarges the redraw but never misses a change.
std::vector<SDL_Rect> DrawList::Changes(const DrawList& before, const SDL_Rect& screen) const {
    std::vector<SDL_Rect> out;
    auto add = [&](const SDL_Rect& bounds) {
        SDL_Rect r;
        if (Intersect(bounds, screen, r)) {
            out.push_back(r);
        }
    };
    // Each call is matched with the first unmatched call of the same key after the last match,
    // so the matched ones keep their order.
    std::unordered_map<uint64_t, std::vector<int>> where;
    where.reserve(before.ops_.size());
    for (size_t i = 0; i < before.ops_.size(); ++i) {
        where[before.ops_[i].key].push_back(static_cast<int>(i));
    }
    std::unordered_map<uint64_t, size_t> cursor;
    std::vector<char> matched(before.ops_.size(), 0);
    int last = -1;
    for (const Op& op : ops_) {
        auto it = where.find(op.key);
        bool found = false;
        if (it != where.end()) {
            const std::vector<int>& at = it->second;
            // The cursor of a key only moves forward, so repeated identical calls each take their
            // own partner and no entry is scanned twice.
            size_t& c = cursor[op.key];
            while (c < at.size() && at[c] <= last) {
                ++c;
            }
            if (c < at.size()) {
                last = at[c];
                matched[static_cast<size_t>(last)] = 1;
                ++c;
                found = true;
            }
        }
        if (!found) {
            add(op.bounds);
        }
    }
    for (size_t i = 0; i < before.ops_.size(); ++i) {
        if (!matched[i]) {
            // A call that is gone or has moved must also be erased where it used to be.
            add(before.ops_[i].bounds);
        }
    }
    MergeRegions(out, 8);
    return out;
}

void DrawList::Widen(std::vector<SDL_Rect>& regions, const SDL_Rect& screen) const {
    bool grew = true;
    while (grew) {
        grew = false;
        for (SDL_Rect& region : regions) {
            for (const Op& op : ops_) {
                SDL_Rect inside, whole;
                // The call is compared as far as it is visible, since a region need not grow past
                // the screen to hold it.
                if (!op.wholeOnly || !Intersect(op.bounds, region, inside) ||
                    !Intersect(op.bounds, screen, whole)) {
                    continue;
                }
                if (inside.x != whole.x || inside.y != whole.y || inside.w != whole.w ||
                    inside.h != whole.h) {
                    region = Union(region, whole);
                    grew = true;
                }
            }
        }
        if (grew) {
            // Joining grown regions can make a union that cuts yet another call; grew is still
            // true, so the loop checks once more.
            MergeRegions(regions, 8);
        }
    }
}

void MergeRegions(std::vector<SDL_Rect>& rects, size_t maxCount) {
    // Too many rectangles would make the repeated pair search below slow, so they collapse into
    // their common bounds.
    if (rects.size() > 64) {
        SDL_Rect all = rects[0];
        for (const SDL_Rect& r : rects) {
            all = Union(all, r);
        }
        rects.assign(1, all);
        return;
    }
    // Rectangles whose union costs little more than the two apart become one: a pass per
    // rectangle replays every call over it, so few larger passes beat many small ones.
    constexpr int64_t kSlack = 64 * 64;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const SDL_Rect u = Union(rects[i], rects[j]);
                // Two 10 x 10 squares 50 apart in a row merge: 600 <= 200 + 4096. Two 100 x 100
                // squares 200 apart do not: 30000 > 20000 + 4096.
                if (Area(u) <= Area(rects[i]) + Area(rects[j]) + kSlack) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    // Erasing shifts the later indices and the union may now reach others, so the
                    // search starts over.
                    merged = true;
                    break;
                }
            }
        }
    }
    // Still too many: join the pair whose union adds the least area until the limit holds. This
    // needs at least two rectangles, so maxCount must be 1 or more.
    while (rects.size() > maxCount) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const int64_t grow =
                    Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        }
        rects[bi] = Union(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

}  // namespace bz
