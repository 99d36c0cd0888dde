// Input: raw pointer events from a back end become fingers (touch events and two-finger
// gestures) and pointer events delivered to UI listener components.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Signal.h"

namespace bz {

class Node;
class World;

// Screen coordinates in the engine are logical pixels with the origin at the bottom left and
// y up (the UI space). Back ends and the driver convert from top-left window coordinates with
// ScreenFromTopLeft.
glm::vec2 ScreenFromTopLeft(glm::vec2 topLeft, glm::vec2 screenSize);
glm::vec2 TopLeftFromScreen(glm::vec2 screen, glm::vec2 screenSize);

enum class PointerButton : int { Primary = 0, Secondary = 1, Middle = 2 };

// What a back end reports; queued and processed at the start of the next frame.
struct RawPointerEvent final {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    int id = 0;  // touch id or mouse button number
    glm::vec2 position{0.0f};
    PointerButton button = PointerButton::Primary;
};

struct InputSettings final {
    float tapSeconds = 0.25f;     // longest press that still counts as a tap
    float tapMovePixels = 25.0f;  // farthest a tap may move
    float dragThreshold = 10.0f;  // pointer movement before a drag begins
    float wheelPinchStep = 0.1f;  // pinch scale change per wheel notch on desktop
};

// One touch (or the mouse), as the touch library gives it.
struct Finger final {
    int index = 0;
    glm::vec2 screenPosition{0.0f};
    glm::vec2 lastScreenPosition{0.0f};
    glm::vec2 startScreenPosition{0.0f};
    float age = 0.0f;      // seconds since it went down
    bool set = false;      // down now
    bool lastSet = false;  // down last frame
    bool tap = false;      // this frame's release was a tap
    int tapCount = 0;
    bool startedOverGui = false;
    bool isOverGui = false;  // over a UI control that takes hits, at the current position

    bool Down() const { return set && !lastSet; }
    bool Up() const { return !set && lastSet; }
    glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
    glm::vec2 SwipeScreenDelta() const { return screenPosition - startScreenPosition; }
};

// Data passed with pointer events to listener components.
struct PointerEventData final {
    int pointerId = 0;
    PointerButton button = PointerButton::Primary;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    Node* pointerEnter = nullptr;  // topmost hit now
    Node* pointerPress = nullptr;  // node that received the press (click target)
    Node* pointerDrag = nullptr;   // node receiving drag events
    Node* rawPointerPress = nullptr;
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
};

// Fingers, touch events, gestures and pointer-event dispatch for one world.
class Input final {
public:
    explicit Input(World& world);

    InputSettings settings;

    // Back-end side.
    void Queue(const RawPointerEvent& event) { queue_.push_back(event); }
    // One wheel notch up is +1; pinches fingers in/out on desktop.
    void QueueWheel(float notches) { wheel_ += notches; }

    // Engine side: once per frame, before updates.
    void Process(float unscaledDt);

    // Touch-library side.
    Signal<Finger&> onFingerDown;
    Signal<Finger&> onFingerUp;
    Signal<Finger&> onFingerTap;
    Signal<Finger&> onFingerUpdate;                 // every frame for each finger that is down
    Signal<const std::vector<Finger*>&> onGesture;  // every frame while any finger is down
    // Fingers down now (and those released this frame).
    const std::vector<Finger*>& Fingers() { return active_; }
    Finger* FindFinger(int index);
    // Pinch scale of this frame (> 1: fingers spread), including the desktop wheel.
    float PinchScale(const std::vector<Finger*>& fingers) const;
    // Twist of this frame in degrees (counter-clockwise positive).
    static float TwistDegrees(const std::vector<Finger*>& fingers);
    static glm::vec2 ScreenCenter(const std::vector<Finger*>& fingers);
    static glm::vec2 LastScreenCenter(const std::vector<Finger*>& fingers);
    // Distance between the first two fingers now / last frame (0 with fewer than two).
    static float ScreenDistance(const std::vector<Finger*>& fingers);
    static float LastScreenDistance(const std::vector<Finger*>& fingers);
    // True if a UI control that takes hits is under the point.
    bool IsOverGui(glm::vec2 screenPoint) const;

    // The pointer event in progress for a pointer id, or null.
    const PointerEventData* Pointer(int id) const;

private:
    struct PointerState {
        int id = 0;
        PointerEventData data;
        Finger finger;
        Ref<Node> press;
        Ref<Node> drag;
        Ref<Node> rawPress;
    };
    void Refresh(PointerState& p);
    PointerState* Find(int id);
    void HandleDown(PointerState& p, const RawPointerEvent& e);
    void HandleMove(PointerState& p, glm::vec2 position);
    void HandleUp(PointerState& p, glm::vec2 position, bool cancelled);

    World& world_;
    std::vector<RawPointerEvent> queue_;
    std::vector<std::unique_ptr<PointerState>> pointers_;
    std::vector<Finger*> active_;
    float wheel_ = 0.0f;
    float frameWheel_ = 0.0f;
};

}  // namespace bz
