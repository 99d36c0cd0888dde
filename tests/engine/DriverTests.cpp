/*
 * Runs text scripts through the driver against a headless world and checks the answers, the errors
 * and what changed in the world. Commands press, drag, pinch or wait by moving the world and its
 * virtual clock forward, so seconds of play need no real waiting. Script is the way in: it feeds
 * the text to Run, which writes answers to one stream and refusals to another and returns the
 * number of failures. Further tests cover the frame loop on its own and the splitting of a command
 * line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"

namespace bz {
namespace {

using ::testing::HasSubstr;

// A pet that follows the finger and a pit that takes it, as a merge board does.
class Pet final : public Component,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
public:
    // Must be set before the first drag, since the handlers use it unchecked. The test owns the
    // vector.
    std::vector<std::string>* log = nullptr;
    void OnBeginDrag(PointerEventData&) override {
        log->push_back("begin");
        GetNode().GetComponent<Image>()->raycastTarget = false;  // let drops reach the pit
    }
    void OnDrag(PointerEventData& e) override {
        // The event position is used directly as the node's position, so the pet sits right under
        // the finger.
        GetNode().SetPosition(glm::vec3(e.position, 0.0f));
    }
    void OnEndDrag(PointerEventData&) override {
        log->push_back("end");
        // Makes the pet hittable again, so it can be picked up a second time.
        GetNode().GetComponent<Image>()->raycastTarget = true;
    }
};

Node& Box(Node& parent, const char* name, glm::vec2 center, glm::vec2 size) {
    Node& n = parent.CreateChild(name);
    n.EnsureRect();
    n.SetAnchors({0, 0}, {0, 0});
    n.SetSizeDelta(size);
    n.SetLocalPosition(glm::vec3(center, 0));
    n.AddComponent<Image>();
    return n;
}

// World, clock, backend, loop and driver wired together. Each is built from the ones before it, so
// the members below must keep this order.
class DriverTest : public ::testing::Test {
protected:
    DriverTest()
        : clock(EngineClock::Mode::Virtual, &world),
          scoped(clock),
          backend(world),
          loop(world, &clock),
          driver(world, backend, loop, &clock) {}

    // Both streams are emptied first, so answers, errors and the failure count belong to this call
    // alone. The world is not reset: nodes and time carry over from one script to the next.
    std::string Script(const std::string& script) {
        std::istringstream in(script);
        out.str("");
        err.str("");
        failures = driver.Run(in, out, err);
        return out.str();
    }

    World world;
    EngineClock clock;
    // Makes the fixture's clock the one GetClock() returns. Declared after the clock, it is also
    // destroyed before it.
    ScopedClock scoped;
    HeadlessBackend backend;
    Loop loop;
    Driver driver;
    std::ostringstream out;
    std::ostringstream err;
    int failures = 0;
};

TEST_F(DriverTest, DragAndDropTweenSequenceAndADroppedDelayedCall) {
    std::vector<std::string> log;
    Node& canvas = CreateCanvas(world, "Board", 3);
    // UI space has y up; the driver speaks top-left pixels: (200, 1720) is (200, 200) here.
    Node& pet = Box(canvas, "Pet", {200, 200}, {150, 150});
    pet.AddComponent<Pet>().log = &log;
    Node& pit = Box(canvas, "Pit", {800, 200}, {200, 200});
    pit.AddComponent<DropListener>().onDrop = [&](PointerEventData& e) {
        log.push_back("drop " + e.pointerDrag->Name());
        // The new parent comes first because the position set next is relative to the pit. This
        // runs before OnEndDrag, which therefore finds the pet already in its new place.
        e.pointerDrag->SetParent(&pit, false);
        e.pointerDrag->SetLocalPosition({100, 100, 0});
    };
    Node& start = Box(canvas, "Start", {540, 1000}, {300, 120});
    Button& button = start.AddComponent<Button>();
    Node& banner = Box(canvas, "Banner", {540, 1500}, {400, 100});
    button.AddListener([&] {
        // The steps run one after another: 0.5 s of moving, 0.25 s of pause and 0.25 s of fading
        // make 1 s. The two waits in the script add up to 1.1 s, enough for the sequence to
        // finish.
        Sequence seq = NewSequence(banner);
        seq.Append(DoLocalMoveX(banner, 740.0f, 0.5f))
            .AppendCallback([&] { log.push_back("moved"); })
            .AppendInterval(0.25f)
            .Append(DoFade(*banner.GetComponent<Image>(), 0.0f, 0.25f))
            .OnComplete([&] { log.push_back("faded"); });
    });
    Node& doomed = world.CreateNode("Doomed");
    bool doomedRan = false;
    // Belongs to the doomed node and is due at 0.5 s, but the next call destroys that node at 0.2
    // s. The script runs for well over a second, so the call would have had time to fire.
    world.GetScheduler().Delay(doomed, 0.5f, [&] { doomedRan = true; });
    world.GetScheduler().Delay(canvas, 0.2f, [&] { doomed.Destroy(); });

    const std::string answers = Script(
        "# a merge-board style drag\n"
        "drag 200 1720 800 1720 0.3\n"
        "tap-node Board/Start\n"
        "wait 0.6\n"
        "wait 0.5\n"
        "bogus 1 2\n"
        "tap 1 2x\n"
        "advance-clock 3600\n");
    // Five commands answer ok. The comment line gives no answer, the two bad lines go to the error
    // stream, and the last ok shows that the script carried on after them.
    EXPECT_EQ(answers, "ok\nok\nok\nok\nok\n");
    EXPECT_EQ(failures, 2);
    EXPECT_THAT(err.str(), HasSubstr("error: unknown command: bogus"));
    EXPECT_THAT(err.str(), HasSubstr("error: tap: not a number: 2x"));
    // The order is part of the check: the drop reaches the pit before the pet hears that its drag
    // has ended.
    EXPECT_THAT(log, ::testing::ElementsAre("begin", "drop Pet", "end", "moved", "faded"));
    EXPECT_EQ(pet.Parent(), &pit);
    EXPECT_NEAR(banner.LocalPosition().x, 740.0f, 1e-3);
    EXPECT_NEAR(banner.GetComponent<Image>()->color.a, 0.0f, 1e-3);

    // The delayed call of a node destroyed before its time never ran.
    EXPECT_FALSE(doomedRan);
    EXPECT_EQ(world.Find("Doomed"), nullptr);
}

// Hostile or broken scripts: each line is refused with its reason, the next one still runs,
// and nothing hangs, crashes or takes memory without bound.
TEST_F(DriverTest, CommandsPastTheLimitsAreRefusedClearly) {
    // A script line and the words its refusal has to contain.
    struct Case {
        std::string line;
        const char* says;
    };
    // One byte over the limit even before the command name is added.
    const std::string huge(DriverLimits::MaxLineBytes + 1, 'x');
    std::string manyArgs = "tap";
    // The loop includes the limit itself, so it adds 65 numbers. With the command name that makes
    // the 66 arguments the message reports.
    for (size_t i = 0; i <= DriverLimits::MaxArguments; ++i) {
        manyArgs += " 1";
    }
    // Most of these are valid numbers that are merely too large: a drag of 1e9 seconds would step
    // frames almost without end, and coordinates near 1e38 are close to the top of the float
    // range. Negative and non-numeric times are refused as well.
    const std::vector<Case> cases{
        {"tap " + huge, "longer than the limit of 65536"},
        {manyArgs, "tap: 66 arguments, more than 64"},
        {"wait 1e30", "wait: SECONDS must be between 0 and 86400"},
        {"wait -1", "wait: SECONDS must be between 0 and 86400"},
        {"wait nan", "wait: not a number: nan"},
        {"drag 0 0 10 10 1e9", "drag: SECONDS must be between 0 and 600"},
        {"drag 1e30 0 10 10 0.1", "drag: out of range: 1e30"},
        {"pinch 500 500 2 1e20", "pinch: SECONDS must be between 0 and 600"},
        {"pinch 500 500 2 0.1 1e38", "pinch: out of range: 1e38"},
        {"tap 3e38 5", "tap: out of range: 3e38"},
        {"advance-clock 1e30", "advance-clock: out of range: 1e30"},
        {"drag-node a b 1e9", "drag-node: SECONDS must be between 0 and 600"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, or a failure would print the whole 64 KB line.
        SCOPED_TRACE(c.line.substr(0, 40));
        // The single ok comes from the wait after the bad line, so the refusal did not stop the
        // script.
        EXPECT_EQ(Script(c.line + "\nwait 0\n"), "ok\n");
        EXPECT_EQ(failures, 1);
        EXPECT_THAT(err.str(), HasSubstr("error: "));
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
}

TEST_F(DriverTest, PressReachesButtonsAndReportsBadPaths) {
    Node& canvas = CreateCanvas(world, "Menu", 3);
    Node& btn = Box(canvas, "BtnPlay", {540, 960}, {200, 100});
    int clicks = 0;
    Button& button = btn.AddComponent<Button>();
    button.AddListener([&] { ++clicks; });
    // Adds a command of the test's own. Its answer is printed in place of ok, which is why the
    // script below ends with 2.
    driver.Register("clicks", "clicks", [&](const auto&, std::string& answer) {
        answer = std::to_string(clicks);
        return true;
    });
    // One click by node path and one by screen position. (540, 960) is the middle of the screen,
    // so turning y around leaves it unchanged.
    EXPECT_EQ(Script("press Menu/BtnPlay\ntap 540 960\nclicks\n"), "ok\nok\n2\n");
    button.interactable = false;
    // Three separate failures: a button that is switched off, a path with no node, and a drag
    // whose target does not exist.
    Script("press Menu/BtnPlay\npress Menu/Nothing\ndrag-node Menu/BtnPlay Menu/Nothing 1\n");
    EXPECT_EQ(failures, 3);
    EXPECT_THAT(err.str(), HasSubstr("not interactable"));
    EXPECT_THAT(err.str(), HasSubstr("no node at Menu/Nothing"));
    EXPECT_EQ(Script("quit\nwait 1\n"), "ok\n");  // nothing runs after quit
    EXPECT_TRUE(world.QuitRequested());
}

TEST_F(DriverTest, AdvanceClockAndWaitMoveTheEngineClock) {
    const int64_t before = GetClock().UtcMilliseconds();
    Script("wait 2\nadvance-clock 60\n");
    // Both commands move the wall clock: 2 s and 60 s make 62000 ms. The tolerance leaves room for
    // a wait that ends on a whole frame.
    EXPECT_NEAR(static_cast<double>(GetClock().UtcMilliseconds() - before), 62000.0, 20.0);
    // Game time counts only the wait. advance-clock moves the wall clock without playing the 60
    // seconds.
    EXPECT_NEAR(GetClock().GameTime(), 2.0, 0.02);
}

TEST_F(DriverTest, PinchSpreadsAndTurnsTwoFingers) {
    float scale = 1.0f;
    float twist = 0.0f;
    size_t most = 0;
    // Each gesture call reports only the change in that frame, so scales are multiplied and angles
    // added to get the whole movement. The returned connection is kept for as long as the handler
    // is needed.
    auto sub = world.GetInput().onGesture.Connect([&](const std::vector<Finger*>& fingers) {
        scale *= world.GetInput().PinchScale(fingers);
        twist += Input::TwistDegrees(fingers);
        most = std::max(most, fingers.size());
    });
    EXPECT_EQ(Script("pinch 540 960 2 0.5 45\n"), "ok\n");
    EXPECT_EQ(most, 2u);
    EXPECT_NEAR(scale, 2.0f, 1e-3);
    EXPECT_NEAR(twist, 45.0f, 1e-2);  // counter-clockwise on screen
    // A target scale of 0 is refused, so there is no answer and one failure.
    EXPECT_FALSE(Script("pinch 540 960 0 1\n").size());
    EXPECT_EQ(failures, 1);
}

class QuitProbe final : public Component {
public:
    // Must point at a counter before the world quits, because the hook increments it unchecked.
    int* quits = nullptr;
    void OnApplicationQuit() override { ++*quits; }
};

TEST(LoopRun, StepsFramesUntilQuitAndNotifiesIt) {
    World world;
    EngineClock clock(EngineClock::Mode::Virtual, &world);
    HeadlessBackend backend(world);
    int presents = 0;
    backend.onPresent = [&presents](World&) { ++presents; };
    int quits = 0;
    world.CreateNode("q").AddComponent<QuitProbe>().quits = &quits;
    Loop loop(world, &clock);
    const int64_t before = clock.UtcMilliseconds();
    // Nothing asks for a quit here: the limit of 30 frames ends the run, and components are still
    // told once. 30 frames at 60 a second are 500 ms on the virtual clock.
    loop.Run(backend, LoopOptions{60, false, 30});
    EXPECT_EQ(loop.Frames(), 30);
    EXPECT_EQ(presents, 30);
    EXPECT_EQ(quits, 1);
    EXPECT_NEAR(static_cast<double>(clock.UtcMilliseconds() - before), 500.0, 2.0);
}

TEST(DriverParsing, SplitsQuotedArguments) {
    // Quotes keep the blank inside a path and are then dropped. Repeated blanks between arguments,
    // or at either end, produce no empty ones.
    EXPECT_THAT(SplitCommandLine("  press \"Main Menu/Btn\"  x "),
                ::testing::ElementsAre("press", "Main Menu/Btn", "x"));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

}  // namespace
}  // namespace bz
