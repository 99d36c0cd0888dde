// Back end without a window: scripted fingers in top-left screen coordinates.
#pragma once

#include <functional>
#include <glm/vec2.hpp>

#include "engine/Loop.h"

namespace bz {

class World;

class HeadlessBackend : public IBackend {
public:
    explicit HeadlessBackend(World& world) : world_(world) {}

    bool PollEvents(World& world) override;
    // Nothing to draw here; the software renderer overrides this or hooks onPresent.
    void Present(World& world) override;
    std::function<void(World&)> onPresent;

    // Scripted fingers; positions are logical pixels, origin top left (as the driver speaks).
    void FingerDown(int id, glm::vec2 topLeft);
    void FingerMove(int id, glm::vec2 topLeft);
    void FingerUp(int id, glm::vec2 topLeft);
    void Wheel(float notches);

protected:
    World& world_;
};

}  // namespace bz
