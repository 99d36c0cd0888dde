// Frame and game time of a world.
#pragma once

#include <cstdint>

namespace bz {

struct Time final {
    float deltaTime = 0.0f;          // scaled seconds of this frame (0 while paused)
    float unscaledDeltaTime = 0.0f;  // real seconds of this frame (capped)
    float fixedDeltaTime = 0.02f;    // length of a fixed step
    float timeScale = 1.0f;
    float maximumDeltaTime = 0.25f;  // longer frames count as this long
    int maxFixedStepsPerFrame = 8;   // the rest of a long frame's fixed time is dropped
    double time = 0.0;               // scaled seconds since start: the clock's game time
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    int64_t frameCount = 0;
    int fixedStepsThisFrame = 0;
    bool inFixedStep = false;
};

}  // namespace bz
