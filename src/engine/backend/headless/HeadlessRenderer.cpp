/*
 * Renders a world into an SDL surface in memory, from which frames are saved as PNG or read pixel
 * by pixel. The constructor builds surface, SDL renderer and Renderer in that order and stops at
 * the first failure, so a non-null renderer_ means all three exist. Draw and Screenshot do nothing
 * without it.
 */
#include "engine/backend/headless/HeadlessRenderer.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/World.h"
#include "engine/driver/Driver.h"

namespace bz {

HeadlessRenderer::HeadlessRenderer(glm::ivec2 size) : size_(size) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        spdlog::error("headless renderer: no surface: {}", SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        spdlog::error("headless renderer: {}", SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_, kLogicalScreenSizeF);
    renderer_->incremental = true;
}

HeadlessRenderer::~HeadlessRenderer() {
    // Torn down in reverse order of creation: Renderer uses the SDL renderer, which in turn draws
    // into the surface.
    renderer_.reset();
    if (sdl_) {
        SDL_DestroyRenderer(sdl_);
    }
    if (surface_) {
        SDL_FreeSurface(surface_);
    }
}

void HeadlessRenderer::Draw(World& world) {
    if (!renderer_) {
        return;
    }
    renderer_->SetLogicalSize(world.ScreenSize());
    renderer_->DrawFrame(world);
    // SDL may batch drawing commands; presenting flushes them, so the surface holds the finished
    // frame before Screenshot or Pixel reads it.
    SDL_RenderPresent(sdl_);
}

bool HeadlessRenderer::Screenshot(World& world, const std::string& file) {
    if (!renderer_) {
        return false;
    }
    Draw(world);
    return SavePng(surface_, file);
}

Color HeadlessRenderer::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) {
        return Color{0, 0, 0, 0};
    }
    // Rows are pitch bytes apart, which may exceed width * 4. Pixel (3, 2) starts at byte 2 *
    // pitch + 12.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 v;
    SDL_memcpy(&v, row + x * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, surface_->format, &r, &g, &b, &a);
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void RegisterScreenshotCommand(Driver& driver, World& world, HeadlessRenderer& renderer) {
    driver.Register("screenshot", "screenshot FILE",
                    [&world, &renderer](const std::vector<std::string>& args, std::string& answer) {
                        // The first argument is the command's own name, hence two for one file.
                        // The handler keeps references, so world and renderer must outlive its use
                        // by the driver.
                        if (args.size() != 2) {
                            answer = "usage: screenshot FILE";
                            return false;
                        }
                        if (!renderer.Screenshot(world, args[1])) {
                            answer = "cannot write " + args[1];
                            return false;
                        }
                        answer = "screenshot " + args[1];
                        return true;
                    });
}

}  // namespace bz
