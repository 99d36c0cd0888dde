// Atlas textures of one SDL renderer: loaded on first use, big pictures decoded on worker
// threads, sprites looked up by name.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Atlas.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace bz {

struct SpriteRef;

// A sprite ready to draw: its atlas texture and its place in it.
struct ResolvedSprite final {
    SDL_Texture* texture = nullptr;
    AtlasSprite sprite;
    int textureWidth = 1;
    int textureHeight = 1;
    explicit operator bool() const { return texture != nullptr; }
};

// Atlas textures of one renderer, loaded on first use.
class SpriteCache final {
public:
    explicit SpriteCache(SDL_Renderer* renderer);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // An empty result (and one warning per name) when the atlas or the sprite is missing.
    ResolvedSprite Resolve(const SpriteRef& ref);
    // Adds a picture under an atlas path (a render-to-texture result, a snapshot); takes the
    // surface's pixels, not the surface.
    bool AddImage(const std::string& atlasPath, SDL_Surface* surface);
    void Clear();

    // While deferring, a picture not yet loaded starts decoding on a worker thread and
    // Resolve answers empty for it; FinishLoads waits for those decodes and puts the pictures
    // in (true when there were any). The renderer defers during a frame, so that every atlas
    // the frame needs decodes at once. Outside deferring, Resolve loads before it answers.
    void SetDeferring(bool on) { deferring_ = on; }
    bool FinishLoads();
    bool HasPendingLoads() const { return !pending_.empty(); }

private:
    struct Page {
        SDL_Texture* texture = nullptr;
        AtlasIndex index;
        bool wholeImage = false;  // a plain PNG: every name is the whole picture
        bool loaded = false;
        bool pending = false;   // decoding on a worker
        int pictureHeight = 0;  // the texture may have spare rows below the picture
    };
    struct PendingLoad;
    Page* Load(const std::string& atlasPath);
    // Starts decoding `image` for `page` on a worker; false when this file needs SDL_image.
    bool StartDecode(const std::string& atlasPath, const std::filesystem::path& image, Page& page);
    const std::string* FindAtlasOf(std::string_view spriteName);

    SDL_Renderer* renderer_;
    std::map<std::string, Page, std::less<>> pages_;
    std::map<std::string, std::string, std::less<>> nameToAtlas_;  // for refs without atlas
    bool scannedAll_ = false;
    std::map<std::string, bool, std::less<>> warned_;
    bool software_ = false;
    bool deferring_ = false;
    std::vector<std::unique_ptr<PendingLoad>> pending_;
};

}  // namespace bz
