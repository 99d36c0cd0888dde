// Exact-size copies of scaled upright pictures for the software renderer, which blends an
// unscaled copy much faster than it scales while blending. Only the renderer's own files
// include this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <tuple>

#include "engine/render/Renderer.h"

namespace bz {

// Maps a source texture, a rectangle in it and a target size to a texture already stretched to
// that size. Get returns a stored copy or builds one, stamping it with the frame counter, and
// EndFrame advances that counter and evicts by idle age and total area. The cache owns the
// textures, so a returned pointer is good only until EndFrame or Clear drops it. The key
// identifies the source by address, not by its pixels.
class Renderer::ScaledCache {
public:
    explicit ScaledCache(SDL_Renderer* r) : r_(r) {}
    ~ScaledCache() { Clear(); }
    void Clear() {
        for (auto& [k, e] : entries_) {
            SDL_DestroyTexture(e.texture);
        }
        entries_.clear();
        pixels_ = 0;
    }
    SDL_Texture* Get(SDL_Texture* source, const SDL_Rect& src, int w, int h) {
        const Key key{source, src.x, src.y, src.w, src.h, w, h};
        if (auto it = entries_.find(key); it != entries_.end()) {
            it->second.lastUsed = frame_;
            return it->second.texture;
        }
        // Widened to 64 bits before multiplying so the product cannot overflow; exactly 1024 x
        // 1024 is still cached.
        if (static_cast<int64_t>(w) * h > 1024 * 1024) {
            return nullptr;  // big pictures scale on the fly
        }

        void* pixels = nullptr;
        int pitch = 0;
        int tw = 0, th = 0;
        Uint32 format = 0;
        // Locking comes last in the chain, so none of these early returns leaves the source
        // locked.
        if (SDL_QueryTexture(source, &format, nullptr, &tw, &th) != 0 ||
            format != SDL_PIXELFORMAT_ARGB8888 ||
            SDL_LockTexture(source, nullptr, &pixels, &pitch) != 0) {
            return nullptr;
        }
        // Wraps the locked pixels without copying them, so the source stays locked until the
        // stretch is done.
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, tw, th, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* out = nullptr;
        if (from && to && SDL_SoftStretchLinear(from, &src, to, nullptr) == 0) {
            out = SDL_CreateTextureFromSurface(r_, to);
        }
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
        SDL_UnlockTexture(source);
        if (!out) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
        entries_.emplace(key, Entry{out, frame_, static_cast<int64_t>(w) * h});
        pixels_ += static_cast<int64_t>(w) * h;
        return out;
    }
    // Drops copies unused for a while, and everything unused this frame when over budget.
    void EndFrame() {
        ++frame_;
        // Measured once before the sweep: over budget, every idle copy goes, even after the total
        // has dropped below the limit.
        const bool over = pixels_ > kBudgetPixels;
        for (auto it = entries_.begin(); it != entries_.end();) {
            // The counter has already advanced, so a copy used in the frame just ended has idle 1
            // and survives, while one last used a frame earlier has 2.
            const int64_t idle = frame_ - it->second.lastUsed;
            if (idle > 120 || (over && idle > 1)) {
                pixels_ -= it->second.pixels;
                SDL_DestroyTexture(it->second.texture);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    static constexpr int64_t kBudgetPixels = 4 * 1024 * 1024;  // 16 MB of copies
    using Key = std::tuple<SDL_Texture*, int, int, int, int, int, int>;
    struct Entry {
        SDL_Texture* texture;
        int64_t lastUsed;
        int64_t pixels;
    };
    SDL_Renderer* r_;
    std::map<Key, Entry> entries_;
    int64_t frame_ = 0;
    int64_t pixels_ = 0;
};

}  // namespace bz
