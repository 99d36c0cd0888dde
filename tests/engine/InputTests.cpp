/*
 * Feeds raw pointer events into the world and checks both ways they come out: as handler calls on
 * UI nodes, and as finger and gesture signals. Recorders on different nodes write into one shared
 * log, so a test can compare the exact order of calls across nodes. Send gives each event its own
 * frame, which is what the click and drag tests rely on. The pinch test queues the events of both
 * fingers itself and then steps once, so they count as one movement.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

using ::testing::ElementsAre;

// Logs every pointer event it receives, prefixed with its node name.
class Recorder final : public Component,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler,
                       public IDropHandler {
public:
    // The log is shared and not owned, so it has to be there for as long as events arrive.
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData&) override { Log("click"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin-drag"); }
    void OnDrag(PointerEventData&) override { Log("drag"); }
    void OnEndDrag(PointerEventData&) override { Log("end-drag"); }
    void OnDrop(PointerEventData& e) override {
        Log("drop");
        // Keeps the node being dragged, so a test can tell what was dropped and not just that
        // something was.
        dropFrom = e.pointerDrag;
    }
    Node* dropFrom = nullptr;

private:
    void Log(const char* what) { log_->push_back(GetNode().Name() + ":" + what); }
    std::vector<std::string>* log_;
};

class InputFixture : public ::testing::Test {
protected:
    InputFixture() : canvas(CreateCanvas(world, "C", 3)) {}

    // Without a recorder the box still has an Image, so it can be hit but writes nothing to the
    // log.
    Node& Box(const char* name, glm::vec2 center, bool record = true) {
        Node& n = canvas.CreateChild(name);
        n.EnsureRect();
        n.SetAnchors({0, 0}, {0, 0});
        n.SetSizeDelta({100, 100});
        n.SetLocalPosition(glm::vec3(center, 0));
        n.AddComponent<Image>();
        if (record) {
            n.AddComponent<Recorder>(&log);
        }
        return n;
    }
    // Stepping after each event means a press and its release never fall into the same frame.
    void Send(RawPointerEvent::Kind kind, glm::vec2 p,
              PointerButton button = PointerButton::Primary, int id = 0) {
        world.GetInput().Queue(RawPointerEvent{kind, id, p, button});
        world.Step(1.0f / 60.0f);
    }

    World world;
    Node& canvas;
    std::vector<std::string> log;
};

TEST_F(InputFixture, TapClicksThePressedControl) {
    Box("a", {100, 100});
    Send(RawPointerEvent::Kind::Down, {100, 100});
    Send(RawPointerEvent::Kind::Move, {104, 100});  // under the drag threshold
    Send(RawPointerEvent::Kind::Up, {104, 100});
    // The release is reported before the click it causes.
    EXPECT_THAT(log, ElementsAre("a:down", "a:up", "a:click"));
}

TEST_F(InputFixture, DragDeliversBeginDragDropThenEndDrag) {
    Box("pet", {100, 100});
    Recorder& pit = *Box("pit", {400, 100}).GetComponent<Recorder>();
    Send(RawPointerEvent::Kind::Down, {100, 100});
    Send(RawPointerEvent::Kind::Move, {109, 100});  // 9 px: not yet a drag
    EXPECT_THAT(log, ElementsAre("pet:down"));
    // 150 px from the press, well past the threshold. This one move brings both the start of the
    // drag and its first drag call, and the next move brings the second.
    Send(RawPointerEvent::Kind::Move, {250, 100});
    Send(RawPointerEvent::Kind::Move, {400, 100});
    Send(RawPointerEvent::Kind::Up, {400, 100});
    // The press stays with the dragged control, but the release is over another one: no click.
    EXPECT_THAT(log, ElementsAre("pet:down", "pet:begin-drag", "pet:drag", "pet:drag", "pet:up",
                                 "pit:drop", "pet:end-drag"));
    // The pit is told about the dragged pet, not about itself.
    EXPECT_EQ(pit.dropFrom, world.Find("C/pet"));
}

TEST_F(InputFixture, DraggingAParentCancelsTheChildsClick) {
    Node& list = Box("list", {300, 300}, false);
    list.SetSizeDelta({400, 400});
    // Only the list listens for drags and only the item for clicks, so one press involves two
    // nodes.
    list.AddComponent<DragListener>();
    Node& item = list.CreateChild("item");
    item.EnsureRect();
    item.SetSizeDelta({100, 100});
    item.AddComponent<Image>();
    int clicks = 0;
    item.AddComponent<ClickListener>().onClick = [&clicks](PointerEventData&) { ++clicks; };
    Send(RawPointerEvent::Kind::Down, {300, 300});
    // The finger moves 40 px, enough for a drag but still within the 100 px item. The click is
    // lost to the list's drag and not because the finger left the item.
    Send(RawPointerEvent::Kind::Move, {300, 340});
    Send(RawPointerEvent::Kind::Move, {300, 300});
    // Released exactly where it was pressed, and still no click: once a drag has begun, coming
    // back does not undo it.
    Send(RawPointerEvent::Kind::Up, {300, 300});
    EXPECT_EQ(clicks, 0);
    // A plain tap afterwards works, so the cancelled click affects that one press only.
    Send(RawPointerEvent::Kind::Down, {300, 300});
    Send(RawPointerEvent::Kind::Up, {300, 300});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputFixture, SecondaryButtonNeverClicks) {
    Box("a", {100, 100});
    Send(RawPointerEvent::Kind::Down, {100, 100}, PointerButton::Secondary, 1);
    Send(RawPointerEvent::Kind::Up, {100, 100}, PointerButton::Secondary, 1);
    // Down and up are still delivered for the secondary button; only the click is left out.
    EXPECT_THAT(log, ElementsAre("a:down", "a:up"));
}

TEST_F(InputFixture, FingersReportTapsOverGuiAndDelta) {
    Box("a", {100, 100}, false);
    std::vector<std::string> events;
    Input& input = world.GetInput();
    // The returned connections are kept in variables because they control how long each handler
    // stays attached, as the reset of s2 below shows.
    auto s1 = input.onFingerDown.Connect(
        [&](Finger& f) { events.push_back(f.isOverGui ? "down-gui" : "down"); });
    auto s2 = input.onFingerTap.Connect([&](Finger&) { events.push_back("tap"); });
    auto s3 = input.onFingerUp.Connect([&](Finger& f) {
        events.push_back("up");
        // Each release here happens where the finger last was, so the final frame has no movement.
        EXPECT_EQ(f.ScreenDelta(), glm::vec2(0, 0));
    });
    glm::vec2 delta{};
    auto s4 = input.onFingerUpdate.Connect([&](Finger& f) { delta = f.ScreenDelta(); });

    Send(RawPointerEvent::Kind::Down, {100, 100});
    Send(RawPointerEvent::Kind::Up, {100, 100});
    Send(RawPointerEvent::Kind::Down, {700, 700});
    Send(RawPointerEvent::Kind::Move, {700, 800});  // moved too far for a tap
    // From (700, 700) to (700, 800) in one frame.
    EXPECT_EQ(delta, glm::vec2(0, 100));
    Send(RawPointerEvent::Kind::Up, {700, 800});
    // Held too long for a tap.
    Send(RawPointerEvent::Kind::Down, {700, 700});
    // 30 frames at 60 a second hold the finger still for half a second.
    for (int i = 0; i < 30; ++i) {
        world.Step(1.0f / 60.0f);
    }
    Send(RawPointerEvent::Kind::Up, {700, 700});
    // Three presses and one tap: the second moved too far and the third lasted too long. For the
    // first, the tap is reported after the release. That press also counts as over the GUI,
    // although its box has no handlers.
    EXPECT_THAT(events, ElementsAre("down-gui", "up", "tap", "down", "up", "down", "up"));
    s2.Reset();
    Send(RawPointerEvent::Kind::Down, {700, 700});
    Send(RawPointerEvent::Kind::Up, {700, 700});
    EXPECT_EQ(events.back(), "up");  // the tap handler was disconnected
}

TEST_F(InputFixture, TwoFingerPinchAndTwist) {
    float scale = 1.0f;
    float twist = 0.0f;
    Input& input = world.GetInput();
    float ratio = 1.0f;  // previous over current distance, as the island zoom reads it
    auto sub = input.onGesture.Connect([&](const std::vector<Finger*>& fingers) {
        scale *= input.PinchScale(fingers);
        twist += Input::TwistDegrees(fingers);
        // Avoids dividing by zero when there is no distance between the fingers.
        if (Input::ScreenDistance(fingers) > 0.0f) {
            ratio *= Input::LastScreenDistance(fingers) / Input::ScreenDistance(fingers);
        }
    });
    // Both fingers are queued before the step, so they land in the same frame and the gesture
    // starts with two.
    input.Queue({RawPointerEvent::Kind::Down, 0, {400, 500}});
    input.Queue({RawPointerEvent::Kind::Down, 1, {600, 500}});
    world.Step(0.016f);
    input.Queue({RawPointerEvent::Kind::Move, 0, {300, 500}});
    input.Queue({RawPointerEvent::Kind::Move, 1, {700, 500}});
    world.Step(0.016f);
    // The distance grows from 200 to 400, so the scale doubles while the ratio, being previous
    // over current, is 200 / 400 = 0.5.
    EXPECT_NEAR(scale, 2.0f, 1e-4);
    EXPECT_NEAR(ratio, 0.5f, 1e-4);
    // The fingers go from lying side by side to one above the other: a quarter turn with the
    // distance still 400, so only the twist changes.
    input.Queue({RawPointerEvent::Kind::Move, 0, {500, 300}});
    input.Queue({RawPointerEvent::Kind::Move, 1, {500, 700}});
    world.Step(0.016f);
    // Only the size of the turn is checked here, not its direction.
    EXPECT_NEAR(std::abs(twist), 90.0f, 1e-3);
    EXPECT_NEAR(scale, 2.0f, 1e-4);
    // The desktop wheel pinches too.
    input.QueueWheel(1);
    world.Step(0.016f);
    // The fingers rest in this frame, so the whole change comes from one wheel notch, a factor of
    // 1.1.
    EXPECT_NEAR(scale, 2.0f * 1.1f, 1e-4);
}

}  // namespace
}  // namespace bz
