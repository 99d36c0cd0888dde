#include "engine/Loop.h"

#include <thread>

#include "engine/Application.h"
#include "engine/EngineClock.h"
#include "engine/World.h"

namespace bz {

Loop::Loop(World& world, EngineClock* clock) : world_(world), clock_(clock) {}

void Loop::StepFrame(IBackend* backend, float dt) {
    if (backend && !backend->PollEvents(world_)) {
        world_.RequestQuit();
    }
    if (clock_ && clock_->GetMode() == EngineClock::Mode::Virtual) {
        clock_->AdvanceVirtual(dt);
    }
    world_.Step(dt);
    if (backend) {
        backend->Present(world_);
    }
    ++frames_;
}

void Loop::Run(IBackend& backend, const LoopOptions& options) {
    using Steady = std::chrono::steady_clock;
    // The game may change the frame rate while running, so it is read every frame.
    auto fps = [&options] {
        return options.targetFps > 0 ? options.targetFps : Application::TargetFrameRate();
    };
    auto last = Steady::now();
    auto next = last;
    while (!world_.QuitRequested() && (options.maxFrames < 0 || frames_ < options.maxFrames)) {
        const int rate = fps();
        const float frame = 1.0f / static_cast<float>(rate > 0 ? rate : 60);
        float dt = frame;
        if (options.realSpeed) {
            // Frame pacing needs the real time between frames; game code reads the clock.
            const auto now = Steady::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        StepFrame(&backend, dt);
        if (options.realSpeed && rate > 0) {
            next +=
                std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(frame));
            const auto now = Steady::now();
            if (next < now) {
                next = now;  // fell behind: do not try to catch up with a burst
            } else {
                std::this_thread::sleep_until(next);
            }
        }
    }
    world_.NotifyQuit();
}

}  // namespace bz
