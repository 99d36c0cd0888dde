// Draws a world's frame onto an SDL_Renderer (a window, or a software surface when headless):
// display layers in order, canvases in hierarchy order, world objects through their layer's
// camera sorted back to front. Drawing reads the scene and never changes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/SpriteCache.h"
#include "engine/render/TextCache.h"
#include "numbers/Color.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;

namespace bz {

class World;
class Camera;
struct SpriteRef;
class DrawList;

struct RenderStats final {
    int drawCalls = 0;  // geometry submissions and copies
    int triangles = 0;
    int items = 0;              // images, texts, sprites, meshes, particle systems
    bool unchanged = false;     // the frame was the last one again: nothing drawn
    int regions = 0;            // rectangles drawn again (1 for the whole target)
    int64_t redrawnPixels = 0;  // their area
};

class Renderer final {
public:
    // Draws into `renderer`, whose output is `logicalSize` logical pixels (the window's
    // logical size, or the software surface).
    Renderer(SDL_Renderer* renderer, glm::vec2 logicalSize);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Color clearColor{0.53f, 0.80f, 0.96f, 1.0f};

    // The frame: clear, then every display layer. It is recorded first; when `incremental`
    // is on and the last frame went to the same target, only what changed is drawn (on the
    // software renderer, which keeps its pixels; elsewhere all of it), and nothing when
    // nothing did. Returns false when nothing was drawn, so there is nothing to present.
    bool DrawFrame(World& world);
    // Off (the default), every frame is drawn whole, for callers that draw over it.
    bool incremental = false;
    // The next frame is drawn whole (the target lost or changed its pixels).
    void Invalidate() { invalidated_ = true; }
    // Only what one camera sees (its layer), into a size x size off-screen target, read back.
    // With fourBitChannels each channel keeps only its top 4 bits (a 16-bit RGBA picture).
    // Returns an RGBA32 surface the caller frees, or null.
    SDL_Surface* RenderCamera(World& world, Camera& camera, int width, int height,
                              bool fourBitChannels);
    // As RenderCamera, written as PNG; false with a log line on failure.
    bool RenderCameraToPng(World& world, Camera& camera, const std::string& file, int width = 512,
                           int height = 512, bool fourBitChannels = true);

    SDL_Renderer* Sdl() const { return renderer_; }
    SpriteCache& Sprites() { return sprites_; }
    TextCache& Texts() { return texts_; }
    const RenderStats& Stats() const { return stats_; }
    glm::vec2 LogicalSize() const { return logicalSize_; }
    void SetLogicalSize(glm::vec2 size) { logicalSize_ = size; }

private:
    class FrameDrawer;
    class ScaledCache;
    void RecordFrame(World& world);
    void ClearLogicalScreen();
    // True when the frame texture was made anew (its pixels are not last frame's).
    bool EnsureCanvas(int width, int height);
    SDL_Renderer* renderer_;
    glm::vec2 logicalSize_;
    SpriteCache sprites_;
    TextCache texts_;
    RenderStats stats_;
    std::unique_ptr<ScaledCache> scaled_;  // software renderer only
    std::unique_ptr<DrawList> current_;    // this frame's calls
    std::unique_ptr<DrawList> previous_;   // what the target shows
    SDL_Texture* canvas_ = nullptr;        // the frame, on renderers that do not keep their pixels
    glm::ivec2 lastOutput_{0, 0};
    bool invalidated_ = false;
};

// Keeps the top 4 bits of every channel (x -> (x >> 4) * 17), as a 16-bit RGBA texture would.
void QuantiseTo4BitChannels(SDL_Surface* rgba32);
// Writes a surface as PNG; false on failure.
bool SavePng(SDL_Surface* surface, const std::string& file);

}  // namespace bz
