// A frame as the list of drawing calls it makes, recorded before anything is drawn. Two frames'
// lists side by side tell which pixels can differ: on a target that keeps its pixels (the
// software renderer) only those are drawn again, and a frame whose list did not change is not
// drawn at all.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace bz {

// Pixel clip rectangle of a drawing call (off: the whole target).
struct Clip {
    bool on = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool operator==(const Clip& o) const {
        return on == o.on && (!on || (rect.x == o.rect.x && rect.y == o.rect.y &&
                                      rect.w == o.rect.w && rect.h == o.rect.h));
    }
};

// A number for a texture's present pixels: a new texture, or one whose pixels were written
// again (TextureChanged), gets a new number, so that a texture freed and another made at the
// same address never pass for each other.
uint64_t TextureSerial(SDL_Texture* texture);
void TextureChanged(SDL_Texture* texture);

class DrawList final {
public:
    enum class Kind : uint8_t { Geometry, Copy, Fill };
    struct Op {
        Kind kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        Clip clip;
        SDL_Color color{255, 255, 255, 255};       // copy: colour and alpha mod; fill: the colour
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;  // fills
        SDL_Rect rect{0, 0, 0, 0};                 // copy: destination; fill: the rectangle
        int firstVertex = 0;
        int vertexCount = 0;
        int firstIndex = 0;
        int indexCount = 0;
        SDL_Rect bounds{0, 0, 0, 0};  // every pixel the call may touch
        // SDL draws it differently when a region's clip cuts it (a scaled copy samples from
        // where the clip starts): regions grow to hold all of it.
        bool wholeOnly = false;
        uint64_t key = 0;  // all of the above that changes pixels, hashed
    };

    void Clear();
    bool Empty() const { return ops_.empty(); }
    size_t Size() const { return ops_.size(); }

    // The triangles of `count` indices into `vertices` (only the vertices they use are kept).
    void AddGeometry(SDL_Texture* texture, const Clip& clip,
                     const std::vector<SDL_Vertex>& vertices, const int* indices, size_t count,
                     bool wholeOnly);
    void AddCopy(SDL_Texture* texture, const Clip& clip, SDL_Color mod, const SDL_Rect& dst);
    void AddFill(const Clip& clip, SDL_Color color, SDL_BlendMode blend, const SDL_Rect& rect);

    // Every call, or only what falls in `region` (clipped to it).
    void Replay(SDL_Renderer* renderer, const SDL_Rect* region) const;

    // Rectangles (inside `screen`) holding every pixel that can differ between the frame drawn
    // from `before` and this one; empty when none can. Calls kept in the same order and with the
    // same key draw the same pixels, so only the others' bounds count.
    std::vector<SDL_Rect> Changes(const DrawList& before, const SDL_Rect& screen) const;
    // Grows the regions over every whole-only call they cut, until none is cut.
    void Widen(std::vector<SDL_Rect>& regions, const SDL_Rect& screen) const;

private:
    void Finish(Op& op, SDL_Rect bounds);

    std::vector<Op> ops_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// Merges overlapping or nearby rectangles so that a region is drawn in a few passes; at most
// `maxCount` remain.
void MergeRegions(std::vector<SDL_Rect>& rects, size_t maxCount);

}  // namespace bz
