/*
 * Draws a World by recording it into a DrawList, comparing that with the list of the frame before
 * and, where the old pixels survive, replaying only the changed regions. Recording groups nodes
 * and canvases by layer number and hands them to a FrameDrawer from the lowest layer up.
 * RecordFrame resets stats_ and refills current_, DrawFrame reads both, and the two lists swap
 * roles once the frame is done. RenderCamera draws a single camera's layer through a list of its
 * own, so the screen's comparison is not disturbed, and reads the result back as a surface that
 * can be saved as PNG.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/FrameDrawer.h"
#include "engine/render/RenderMath.h"
#include "engine/render/ScaledCache.h"

namespace bz {

using namespace render;  // NOLINT: the frame is set up in the drawing pieces' terms

// --- renderer ----------------------------------------------------------------------------------

namespace {

// A soft round dot for particles that name no sprite.
SDL_Surface* MakeDot() {
    // White throughout, with only alpha falling off from the centre to the rim. Returns null when
    // SDL cannot make the surface; otherwise the caller frees it.
    constexpr int kSize = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        return nullptr;
    }
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres mapped to -1..1: column 0 gives -0.96875 and column 31 gives 0.96875,
            // so the dot is symmetric.
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The corners lie farther than 1 from the centre; the clamp makes them fully
            // transparent and keeps pow away from a negative base.
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<Uint8>(std::pow(a, 0.8f) * 255.0f);
        }
    }
    return s;
}

// Keyed by layer number, and a std::map iterates in ascending order, which is what puts lower
// layers underneath. Each entry holds the layer's nodes first, then its canvases.
struct Passes {
    std::map<int, std::pair<std::vector<Node*>, std::vector<Canvas*>>> layers;
};

Passes CollectPasses(World& world) {
    Passes passes;
    std::vector<Canvas*> canvases = world.Canvases();
    // Stable, so canvases with equal sortingOrder keep the order in which the World lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        if (c->IsActiveAndEnabled()) {
            // A canvas's sortingOrder serves as its layer key, so canvases and RenderLayer nodes
            // share one numbering.
            passes.layers[c->sortingOrder].second.push_back(c);
        }
    }
    for (RenderLayer* rl : world.FindComponents<RenderLayer>()) {
        // Nodes with a Canvas among the parents searched are not listed separately as layer nodes.
        if (!rl->Enabled() || rl->GetNode().GetComponentInParent<Canvas>()) {
            continue;
        }
        passes.layers[rl->layer].first.push_back(&rl->GetNode());
    }
    return passes;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, glm::vec2 logicalSize)
    : renderer_(renderer),
      logicalSize_(logicalSize),
      sprites_(renderer),
      texts_(renderer),
      current_(std::make_unique<DrawList>()),
      previous_(std::make_unique<DrawList>()) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        // Made for SDL's software renderer alone; DrawFrame also takes a non-null scaled_ as the
        // sign that it runs on that renderer.
        scaled_ = std::make_unique<ScaledCache>(renderer);
    }
    if (SDL_Surface* dot = MakeDot()) {
        sprites_.AddImage(kDotAtlas, dot);
        // The surface is freed at once, so AddImage must be finished with it on return.
        SDL_FreeSurface(dot);
    }
}

// The SDL renderer is not destroyed here. It has to outlive this object, because destroying it
// would free canvas_ as well.
Renderer::~Renderer() {
    if (canvas_) {
        SDL_DestroyTexture(canvas_);
    }
}

// Returns false when nothing changed and the output was left alone, true when something was drawn.
bool Renderer::DrawFrame(World& world) {
    // Atlases the frame needs start decoding side by side on workers during a first pass; the
    // frame is recorded again once they are in (only on a frame that was missing some).
    sprites_.SetDeferring(true);
    RecordFrame(world);
    sprites_.SetDeferring(false);
    if (sprites_.FinishLoads()) {
        // Recording again is harmless because RecordFrame clears the list and the statistics
        // first.
        RecordFrame(world);
    }
    // Runs once a frame, after the last recording but ahead of the replay, so it must not drop
    // what the new list is about to draw.
    texts_.EndFrame();
    if (scaled_) {
        scaled_->EndFrame();
    }

    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const SDL_Rect screen{0, 0, outW, outH};
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalW, &logicalH);
    // The software renderer's own surface keeps last frame's pixels for us to draw over; other
    // renderers lose them when presenting, so there the frame is drawn on a texture of ours
    // that is copied to the screen.
    const bool onScreen = logicalW == 0 && SDL_GetRenderTarget(renderer_) == nullptr;
    const bool software = scaled_ != nullptr;
    bool canvasNew = false;
    if (incremental && onScreen && !software) {
        // A new canvas holds no earlier frame, so canvasNew rules out the comparison below and
        // forces a full redraw.
        canvasNew = EnsureCanvas(outW, outH);
    }
    const bool onCanvas = incremental && onScreen && !software && canvas_ != nullptr;
    const bool keepsPixels = onScreen && (software || onCanvas);
    // Regions mean something only against a previous list recorded for the same output size, with
    // no invalidation since.
    const bool comparable = incremental && !invalidated_ && !canvasNew && !previous_->Empty() &&
                            outW == lastOutput_.x && outH == lastOutput_.y;
    std::vector<SDL_Rect> regions;
    bool full = !comparable;
    if (comparable) {
        regions = current_->Changes(*previous_, screen);
        if (keepsPixels && software) {
            current_->Widen(regions, screen);
        }
        if (regions.empty()) {
            stats_.unchanged = true;
            // The lists match, but the roles still swap so that the newest recording is the one
            // kept for the next comparison.
            std::swap(previous_, current_);
            current_->Clear();
            return false;
        }
        int64_t area = 0;
        for (const SDL_Rect& r : regions) {
            area += static_cast<int64_t>(r.w) * r.h;
        }
        // Past half the screen, one pass over all of it costs less than passes over parts.
        full = !keepsPixels || area * 2 > static_cast<int64_t>(outW) * outH;
    }
    if (onCanvas) {
        SDL_SetRenderTarget(renderer_, canvas_);
    }
    if (full) {
        // Without an SDL logical size no clear is needed, as the first fills recorded by
        // RecordFrame cover the whole output.
        if (logicalW != 0) {
            ClearLogicalScreen();
        }
        current_->Replay(renderer_, nullptr);
        stats_.redrawnPixels = static_cast<int64_t>(outW) * outH;
        stats_.regions = 1;
    } else {
        for (const SDL_Rect& r : regions) {
            current_->Replay(renderer_, &r);
            stats_.redrawnPixels += static_cast<int64_t>(r.w) * r.h;
        }
        stats_.regions = static_cast<int>(regions.size());
    }
    if (onCanvas) {
        // onCanvas implies that no target was bound on entry, so null restores the earlier state.
        // The copy has to wait until the canvas is no longer the target.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
    }
    lastOutput_ = glm::ivec2(outW, outH);
    invalidated_ = false;
    std::swap(previous_, current_);
    current_->Clear();
    return true;
}

// Returns true when the canvas does not hold the last frame: newly made, resized, or impossible to
// create. In the last case canvas_ stays null, and the next frame tries again.
bool Renderer::EnsureCanvas(int width, int height) {
    int w = 0, h = 0;
    if (canvas_ && SDL_QueryTexture(canvas_, nullptr, nullptr, &w, &h) == 0 && w == width &&
        h == height) {
        return false;
    }
    if (canvas_) {
        SDL_DestroyTexture(canvas_);
    }
    canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                width, height);
    if (!canvas_) {
        spdlog::warn("renderer: no frame texture ({}); drawing every frame whole", SDL_GetError());
        return true;
    }
    // The copy to the screen must replace pixels, not blend by whatever alpha the canvas has
    // gathered.
    SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
    return true;
}

// With an SDL logical size (the editor's window), SDL places and scales the screen, and a clear
// must reach the bars outside it.
void Renderer::ClearLogicalScreen() {
    const SDL_Color c = ToSdl(clearColor, 1.0f);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &viewport);
    float scaleX = 1.0f, scaleY = 1.0f;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    // A viewport that is offset, or that does not span the output once scaled, means bars. An 800
    // x 600 logical size on 1920 x 1080 has scale 1.8 and covers 1440 of 1920 columns, so the
    // clear is black and the recorded sky fill colours the screen area.
    const bool letterboxed = viewport.x != 0 || viewport.y != 0 ||
                             std::lround(static_cast<float>(viewport.w) * scaleX) != outW ||
                             std::lround(static_cast<float>(viewport.h) * scaleY) != outH;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, letterboxed ? 0 : c.r, letterboxed ? 0 : c.g,
                           letterboxed ? 0 : c.b, 255);
    SDL_RenderClear(renderer_);
}

void Renderer::RecordFrame(World& world) {
    stats_ = RenderStats{};
    current_->Clear();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalW, &logicalH);
    Target target{logicalSize_, logicalSize_, glm::vec2(0.0f)};
    const SDL_Color sky = ToSdl(clearColor, 1.0f);
    // Opaque whatever alpha clearColor has.
    const SDL_Color sdlSky{sky.r, sky.g, sky.b, 255};
    const SDL_Rect whole{0, 0, static_cast<int>(logicalSize_.x), static_cast<int>(logicalSize_.y)};
    if (logicalW == 0 && outW > 0 && outH > 0) {
        // Drawn at the target's own pixels: the screen fitted and centred, bars around it.
        const float k = std::min(static_cast<float>(outW) / logicalSize_.x,
                                 static_cast<float>(outH) / logicalSize_.y);
        target.pixels = glm::round(logicalSize_ * k);
        target.offset = glm::floor(
            (glm::vec2(static_cast<float>(outW), static_cast<float>(outH)) - target.pixels) * 0.5f);
        const SDL_Rect out{0, 0, outW, outH};
        const SDL_Rect shown{static_cast<int>(target.offset.x), static_cast<int>(target.offset.y),
                             static_cast<int>(target.pixels.x), static_cast<int>(target.pixels.y)};
        const bool bars = shown.x != 0 || shown.y != 0 || shown.w != outW || shown.h != outH;
        if (bars) {
            // Black goes down first over everything, then the sky over the shown part; the order
            // of the two fills leaves the bars black.
            current_->AddFill(Clip{}, SDL_Color{0, 0, 0, 255}, SDL_BLENDMODE_NONE, out);
        }
        current_->AddFill(Clip{}, sdlSky, SDL_BLENDMODE_NONE, bars ? shown : out);
    } else {
        // The clear of the whole output is made before the replay; the screen gets the sky.
        current_->AddFill(Clip{}, sdlSky, SDL_BLENDMODE_NONE, whole);
    }
    FrameDrawer drawer(*this, *current_, target, false);
    const Passes passes = CollectPasses(world);
    for (const auto& [layer, pass] : passes.layers) {
        drawer.DrawLayer(world, layer, pass.first, pass.second, Camera::ForLayer(world, layer));
    }
    drawer.Finish();
}

// The caller owns the returned surface and must free it. Null means that the texture, the surface
// or the read-back failed.
SDL_Surface* Renderer::RenderCamera(World& world, Camera& camera, int width, int height,
                                    bool fourBitChannels) {
    SDL_Texture* rt = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
    if (!rt) {
        spdlog::warn("render to texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, rt);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // A camera without a clear colour gets a transparent background.
    const Color bg = camera.clearColor.value_or(Color{0.0f, 0.0f, 0.0f, 0.0f});
    const SDL_Color c = ToSdl(bg, 1.0f);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    {
        const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
        DrawList list;
        FrameDrawer drawer(*this, list, Target{size, size, glm::vec2(0.0f)}, true);
        const Passes passes = CollectPasses(world);
        auto it = passes.layers.find(camera.layer);
        if (it != passes.layers.end()) {
            std::optional<Color> keep = camera.clearColor;
            // The camera is changed for the length of DrawLayer and put back straight after; an
            // early exit in between would leave it without its clear colour.
            camera.clearColor.reset();  // already cleared above
            drawer.DrawLayer(world, camera.layer, it->second.first, it->second.second, &camera);
            camera.clearColor = keep;
        }
        drawer.Finish();
        list.Replay(renderer_, nullptr);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    // SDL reads from the current target, so this has to come before the previous target is
    // restored.
    if (out && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels,
                                    out->pitch) != 0) {
        spdlog::warn("render to texture: cannot read pixels: {}", SDL_GetError());
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_SetRenderTarget(renderer_, previous);
    SDL_DestroyTexture(rt);
    if (out && fourBitChannels) {
        QuantiseTo4BitChannels(out);
    }
    return out;
}

bool Renderer::RenderCameraToPng(World& world, Camera& camera, const std::string& file, int width,
                                 int height, bool fourBitChannels) {
    SDL_Surface* s = RenderCamera(world, camera, width, height, fourBitChannels);
    if (!s) {
        return false;
    }
    const bool ok = SavePng(s, file);
    SDL_FreeSurface(s);
    return ok;
}

// Rounds each byte, alpha included, down to 4 bits and spreads it back over 0..255: 123 becomes 7
// * 17 = 119, and 255 stays 255. Surfaces without four bytes a pixel are left as they are.
void QuantiseTo4BitChannels(SDL_Surface* s) {
    if (!s || s->format->BytesPerPixel != 4) {
        return;
    }
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w * 4; ++x) {
            row[x] = static_cast<Uint8>((row[x] >> 4) * 17);
        }
    }
}

bool SavePng(SDL_Surface* surface, const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path(file);
    if (path.has_parent_path()) {
        // With the error code given, a failure here does not throw; a directory that is still
        // absent makes the save below fail and log.
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (IMG_SavePNG(surface, file.c_str()) != 0) {
        spdlog::warn("cannot write {}: {}", file, IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace bz
