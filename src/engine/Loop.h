// The game loop: real frame time from a back end, stepped into a world.
#pragma once

#include <chrono>

namespace bz {

class World;
class EngineClock;

// What a back end gives the loop: events (window, input) and presenting a frame.
class IBackend {
public:
    virtual ~IBackend() = default;
    // Feeds pending events into world.GetInput() and lifecycle calls; false asks to quit.
    virtual bool PollEvents(World& world) = 0;
    // Draws the frame after the world stepped.
    virtual void Present(World& world) = 0;
};

struct LoopOptions final {
    int targetFps = 0;      // <= 0: Application::TargetFrameRate()
    bool realSpeed = true;  // false: step as fast as possible with 1/targetFps per frame
    long maxFrames = -1;    // < 0: until quit
};

class Loop final {
public:
    Loop(World& world, EngineClock* clock = nullptr);
    // Runs until the back end or the world asks to quit; then notifies quit.
    void Run(IBackend& backend, const LoopOptions& options = {});
    // One frame of dt seconds (the driver and tests step with this).
    void StepFrame(IBackend* backend, float dt);
    long Frames() const { return frames_; }

private:
    World& world_;
    EngineClock* clock_;
    long frames_ = 0;
};

}  // namespace bz
