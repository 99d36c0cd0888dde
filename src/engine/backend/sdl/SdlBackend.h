// SDL2 window back end: a resizable portrait window showing the logical screen
// letterboxed, vsync, and the one place where SDL events become fingers and app lifecycle.
// A frame that did not change is not presented again.
#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/DeviceInfo.h"
#include "engine/Loop.h"
#include "engine/ScreenSize.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace bz {

class Renderer;
class World;

struct SdlWindowOptions final {
    std::string title = "Balloon Zoo";
    glm::ivec2 windowSize{540, 960};
    glm::ivec2 logicalSize = kLogicalScreenSize;
    bool vsync = true;
    // Draw at the window's own pixels (screen fitted, bars around) and only what changed; off,
    // SDL scales a logical-size frame into the window, for callers that draw over the frame.
    bool drawAtWindowPixels = true;
};

// The system clipboard through SDL.
class SdlClipboard final : public IClipboard {
public:
    std::string GetText() const override;
    void SetText(const std::string& text) override;
};

class SdlBackend final : public IBackend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window; false (with the reason logged) when there is no display.
    bool Open(World& world, const SdlWindowOptions& options = {});
    bool PollEvents(World& world) override;
    void Present(World& world) override;

    Renderer* GetRenderer() { return renderer_.get(); }
    SDL_Window* Window() const { return window_; }

    // Turns one SDL event into engine input or lifecycle calls; false on quit.
    bool Handle(World& world, const SDL_Event& event);

private:
    glm::vec2 WindowToLogical(glm::vec2 windowPoint) const;
    glm::vec2 MouseToLogical(int x, int y) const;
    int FingerSlot(long long touchFinger, bool allocate);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SdlClipboard clipboard_;
    glm::ivec2 logical_ = kLogicalScreenSize;
    bool windowPixels_ = true;
    std::map<long long, int> touchSlots_;  // SDL finger id -> engine finger index
    bool mouseDown_ = false;
    bool minimised_ = false;
    bool exposed_ = false;
};

}  // namespace bz
