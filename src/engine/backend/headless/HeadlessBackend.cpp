/*
 * Feeds scripted finger and wheel calls into the world's input queue as primary-button pointer
 * events, converting each position with the world's screen size at the time of the call.
 * Presenting a frame only runs the onPresent hook.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/World.h"

namespace bz {

bool HeadlessBackend::PollEvents(World& /*world*/) {
    // True means keep running; this back end does not ask the loop to stop by itself.
    return true;
}

void HeadlessBackend::Present(World& world) {
    // Calling an empty std::function would throw, so the hook is optional.
    if (onPresent) {
        onPresent(world);
    }
}

void HeadlessBackend::FingerDown(int id, glm::vec2 topLeft) {
    world_.GetInput().Queue(RawPointerEvent{RawPointerEvent::Kind::Down, id,
                                            ScreenFromTopLeft(topLeft, world_.ScreenSize()),
                                            PointerButton::Primary});
}

void HeadlessBackend::FingerMove(int id, glm::vec2 topLeft) {
    world_.GetInput().Queue(RawPointerEvent{RawPointerEvent::Kind::Move, id,
                                            ScreenFromTopLeft(topLeft, world_.ScreenSize()),
                                            PointerButton::Primary});
}

void HeadlessBackend::FingerUp(int id, glm::vec2 topLeft) {
    world_.GetInput().Queue(RawPointerEvent{RawPointerEvent::Kind::Up, id,
                                            ScreenFromTopLeft(topLeft, world_.ScreenSize()),
                                            PointerButton::Primary});
}

void HeadlessBackend::Wheel(float notches) {
    world_.GetInput().QueueWheel(notches);
}

}  // namespace bz
