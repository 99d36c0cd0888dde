// Drawing without a display: the same renderer on an SDL software surface, so a frame can be
// saved as PNG (the driver's screenshot command, tests).
#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/ScreenSize.h"
#include "engine/render/Renderer.h"
#include "numbers/Color.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace bz {

class World;
class Driver;

class HeadlessRenderer final {
public:
    // A software surface of `size` pixels showing the world's logical screen.
    explicit HeadlessRenderer(glm::ivec2 size = kLogicalScreenSize);
    ~HeadlessRenderer();
    HeadlessRenderer(const HeadlessRenderer&) = delete;
    HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

    bool Ok() const { return renderer_ != nullptr; }
    Renderer& GetRenderer() { return *renderer_; }
    SDL_Surface* Surface() const { return surface_; }
    glm::ivec2 Size() const { return size_; }

    void Draw(World& world);
    // Draws the current frame and writes it as PNG.
    bool Screenshot(World& world, const std::string& file);
    // Pixel of the last drawn frame, top-left coordinates.
    Color Pixel(int x, int y) const;

private:
    glm::ivec2 size_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

// Registers "screenshot FILE" on the driver.
void RegisterScreenshotCommand(Driver& driver, World& world, HeadlessRenderer& renderer);

}  // namespace bz
