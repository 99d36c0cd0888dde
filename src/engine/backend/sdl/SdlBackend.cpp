/*
 * Runs the game in an SDL window: Open creates the window and renderer, PollEvents turns SDL
 * events into pointer events and pause notices for the world, and Present draws when there is
 * something to show. Screen positions pass through one of two paths, chosen by windowPixels_:
 * either SDL scales a fixed logical size, or WindowToLogical does the mapping itself. Mouse and
 * touches share one set of small finger ids, with the mouse as finger 0. The flags minimised_ and
 * exposed_ carry window state from event handling to drawing.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>
#include <glm/common.hpp>

#include "engine/Input.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"

namespace bz {

std::string SdlClipboard::GetText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL hands over ownership of the text, so it is copied first and then released with SDL's own
    // allocator.
    SDL_free(text);
    return out;
}

void SdlClipboard::SetText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

namespace {

// True when the renderer is OpenGL drawn by a software rasteriser (Mesa's llvmpipe, softpipe).
bool IsSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // The driver name is checked first because glGetString makes sense only when SDL draws through
    // OpenGL. Whenever the answer cannot be had, the renderer is kept as if it were hardware.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time through SDL, so the program need not link against an OpenGL library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) {
        return false;
    }
    const std::string_view n(reinterpret_cast<const char*>(name));
    return n.find("llvmpipe") != std::string_view::npos ||
           n.find("softpipe") != std::string_view::npos ||
           n.find("Software Rasterizer") != std::string_view::npos;
}

}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    // The installed clipboard points at a member of this object, so it must be removed before the
    // object goes. Another clipboard installed in the meantime is left alone.
    if (&GetClipboard() == &clipboard_) {
        SetClipboard(nullptr);
    }
    // Each layer is released before the one it draws on: Renderer, SDL renderer, window.
    renderer_.reset();
    if (sdl_) {
        SDL_DestroyRenderer(sdl_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlBackend::Open(World& world, const SdlWindowOptions& options) {
    // Set before any texture exists, because SDL reads the scale quality when a texture is
    // created.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches come as touches, not as a mouse
    // Nor does the mouse come as touches; either translation would deliver one press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        spdlog::error("window: {}", SDL_GetError());
        return false;
    }
    logical_ = options.logicalSize;
    // When a later step fails, Open returns false and leaves what it has created in the members,
    // for the destructor to release.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.windowSize.x, options.windowSize.y,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        spdlog::error("window: {}", SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdl_ = SDL_CreateRenderer(window_, -1, flags);
    if (!sdl_) {
        spdlog::warn("window: no accelerated renderer ({}); using software", SDL_GetError());
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    } else if (IsSoftwareGl(sdl_)) {
        // OpenGL rasterised on the processor (no graphics driver, a virtual display) costs
        // several times what SDL's own software renderer does for the same frames.
        spdlog::info("window: OpenGL without a graphics card; using the software renderer");
        // A window can have only one renderer at a time, so the old one has to go before the
        // software one is created.
        SDL_DestroyRenderer(sdl_);
        // And the window's pixels go to the display as they are, not through that OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl_) {
        spdlog::error("window: {}", SDL_GetError());
        return false;
    }
    windowPixels_ = options.drawAtWindowPixels;
    if (!windowPixels_) {
        // Logical size keeps the portrait aspect with bars; SDL scales every call.
        SDL_RenderSetLogicalSize(sdl_, logical_.x, logical_.y);
    }
    renderer_ = std::make_unique<Renderer>(sdl_, glm::vec2(logical_));
    renderer_->incremental = windowPixels_;
    SDL_DisableScreenSaver();
    SetClipboard(&clipboard_);
    // Logical units become the world's screen size, the same units Handle uses for pointer
    // positions.
    world.SetScreenSize(glm::vec2(logical_));
    return true;
}

glm::vec2 SdlBackend::WindowToLogical(glm::vec2 windowPoint) const {
    if (!windowPixels_) {
        float lx = windowPoint.x, ly = windowPoint.y;
        SDL_RenderWindowToLogical(sdl_, static_cast<int>(windowPoint.x),
                                  static_cast<int>(windowPoint.y), &lx, &ly);
        return glm::vec2(lx, ly);
    }
    // The renderer fits the screen into the output and centres it (high-DPI output has more
    // pixels than the window has points).
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    // Without a usable size the scaling below would divide by zero, so the point is returned
    // unchanged.
    if (winW <= 0 || winH <= 0 || outW <= 0 || outH <= 0) {
        return windowPoint;
    }
    const glm::vec2 out(static_cast<float>(outW), static_cast<float>(outH));
    const glm::vec2 px = windowPoint * out / glm::vec2(static_cast<float>(winW),
                                                      static_cast<float>(winH));
    const glm::vec2 logical(logical_);
    // The smaller ratio fits the whole screen and leaves bars on the other axis. With a logical
    // size of 100x200, a window of 300x400 and an output of 600x800, k is min(6, 4) = 4, shown is
    // 400x800 and offset is (100, 0). Window point (150, 200) becomes pixel (300, 400) and logical
    // (50, 100), the centre. Points in the bars are not clamped and fall outside the logical
    // screen.
    const float k = std::min(out.x / logical.x, out.y / logical.y);
    const glm::vec2 shown = glm::round(logical * k);
    const glm::vec2 offset = glm::floor((out - shown) * 0.5f);
    return (px - offset) * logical / shown;
}

// Maps SDL's arbitrary touch ids to small finger indexes that stay the same while the touch lasts.
// Only a new touch may allocate; for an unknown one the answer is -1.
int SdlBackend::FingerSlot(long long touchFinger, bool allocate) {
    if (auto it = touchSlots_.find(touchFinger); it != touchSlots_.end()) {
        return it->second;
    }
    if (!allocate) {
        return -1;
    }
    // The lowest index that no touch (and no pressed mouse, which is finger 0) holds.
    for (int slot = 0;; ++slot) {
        bool used = slot == 0 && mouseDown_;
        for (const auto& [id, s] : touchSlots_) {
            used = used || s == slot;
        }
        if (!used) {
            touchSlots_[touchFinger] = slot;
            return slot;
        }
    }
}

bool SdlBackend::Handle(World& world, const SDL_Event& e) {
    Input& input = world.GetInput();
    const glm::vec2 screen = world.ScreenSize();
    auto queue = [&](RawPointerEvent::Kind kind, int id, glm::vec2 logicalTopLeft) {
        input.Queue(RawPointerEvent{kind, id, ScreenFromTopLeft(logicalTopLeft, screen),
                                    PointerButton::Primary});
    };
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            // Kept beyond this event: motion counts only while the button is held, and FingerSlot
            // keeps new touches off index 0 meanwhile.
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            queue(mouseDown_ ? RawPointerEvent::Kind::Down : RawPointerEvent::Kind::Up, 0,
                  MouseToLogical(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
                queue(RawPointerEvent::Kind::Move, 0, MouseToLogical(e.motion.x, e.motion.y));
            }
            break;
        case SDL_MOUSEWHEEL:
            // The precise value carries fractions of a notch; the whole-number value serves when
            // it is zero.
            input.QueueWheel(e.wheel.preciseY != 0.0f ? e.wheel.preciseY
                                                      : static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch positions come as fractions from 0 to 1, so they are first scaled to window
            // points, the unit WindowToLogical takes: 0.5 across a 300-point window is 150.
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const glm::vec2 p = WindowToLogical(glm::vec2(e.tfinger.x * static_cast<float>(w),
                                                          e.tfinger.y * static_cast<float>(h)));
            const int slot =
                FingerSlot(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
            // A move or lift whose press was never seen has no slot and is dropped, so the input
            // gets no stray events for it.
            if (slot < 0) {
                break;
            }
            if (e.type == SDL_FINGERDOWN) {
                queue(RawPointerEvent::Kind::Down, slot, p);
            } else if (e.type == SDL_FINGERMOTION) {
                queue(RawPointerEvent::Kind::Move, slot, p);
            } else {
                queue(RawPointerEvent::Kind::Up, slot, p);
                // Forgetting the touch frees its index for the next finger.
                touchSlots_.erase(static_cast<long long>(e.tfinger.fingerId));
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                exposed_ = true;  // shown again even when the frame did not change
            }
            // A window event and an application event can report the same change. Testing
            // minimised_ in each case lets the world hear of a pause once, and of a resume only
            // after a pause.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
                minimised_ = true;
                world.NotifyPause(true);
            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                       minimised_) {
                minimised_ = false;
                world.NotifyPause(false);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (!minimised_) {
                minimised_ = true;
                world.NotifyPause(true);
            }
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (minimised_) {
                minimised_ = false;
                world.NotifyPause(false);
            }
            break;
        case SDL_APP_TERMINATING:
            return false;
        default:
            break;
    }
    return true;
}

bool SdlBackend::PollEvents(World& world) {
    SDL_Event e;
    bool keepGoing = true;
    while (SDL_PollEvent(&e)) {
        // Handle is called before keepGoing is tested; the other way round, && would skip handling
        // the events queued after a quit.
        keepGoing = Handle(world, e) && keepGoing;
    }
    return keepGoing;
}

void SdlBackend::Present(World& world) {
    // Returning here leaves exposed_ set, so an expose that arrives while minimised still forces a
    // redraw after the window is restored.
    if (!renderer_ || minimised_) {
        return;
    }
    if (exposed_) {
        renderer_->Invalidate();
        exposed_ = false;
    }
    // A false result means there is nothing new to show, and the window keeps its last picture.
    // Invalidate has to come before this call to make an unchanged frame count after an expose or
    // resize.
    if (renderer_->DrawFrame(world)) {
        SDL_RenderPresent(sdl_);
    }
}

glm::vec2 SdlBackend::MouseToLogical(int x, int y) const {
    const glm::vec2 p(static_cast<float>(x), static_cast<float>(y));
    // With a logical size set, SDL already gives mouse positions in logical pixels.
    return windowPixels_ ? WindowToLogical(p) : p;
}

}  // namespace bz
