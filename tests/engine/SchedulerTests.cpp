/*
 * Checks timed calls and the frame loop by stepping a World by hand, so game time moves by what a
 * test passes to Step. Delays, repeats and routines are tied to an owner node or component, and
 * destroying that owner drops them. The loop checks cover fixed steps built up from frame time,
 * callbacks posted from another thread, and a clock driven partly by the test and partly by the
 * world. Counters are compared after Step returns, as scheduled and posted work runs inside it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/EngineClock.h"
#include "engine/World.h"

namespace bz {
namespace {

using ::testing::ElementsAre;

// 1/16 s is exact in binary, so sums of frames hit delays such as 0.5 without rounding error.
constexpr float kFrame = 0.0625f;

class Owner final : public Component {
public:
    int calls = 0;
    int fixedSteps = 0;
    void Awake() override {
        DefineMethod("Ping", [this] { ++calls; });
    }
    void FixedUpdate() override { ++fixedSteps; }
};

TEST(Scheduler, DelayedCallRunsOnceAfterItsDelay) {
    World world;
    Node& n = world.CreateNode("n");
    int calls = 0;
    ScheduleHandle h = world.GetScheduler().Delay(n, 0.5f, [&] { ++calls; });
    // Seven frames make 0.4375 s, just short; the eighth reaches 0.5 exactly, and a call due at
    // that instant runs.
    for (int i = 0; i < 7; ++i) {
        world.Step(kFrame);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(h.Pending());
    world.Step(kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(h.Pending());
    world.Step(1.0f);
    EXPECT_EQ(calls, 1);
}

TEST(Scheduler, CallsOfADestroyedOwnerNeverRun) {
    World world;
    Node& parent = world.CreateNode("parent");
    Node& child = parent.CreateChild("child");
    Owner& owner = child.AddComponent<Owner>();
    int nodeCalls = 0;
    world.GetScheduler().Delay(child, 0.1f, [&] { ++nodeCalls; });
    world.GetScheduler().Invoke(owner, "Ping", 0.1f);
    int routineSteps = 0;
    world.GetScheduler().StartRoutine(owner, [&](float) {
        ++routineSteps;
        return true;
    });
    world.Step(kFrame);
    EXPECT_EQ(routineSteps, 1);
    parent.Destroy();  // the parent's destruction takes the child's calls with it
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(nodeCalls, 0);
    EXPECT_EQ(routineSteps, 1);
    // The Owner is freed by now, so its own counter cannot be read; an empty scheduler shows that
    // the Ping call went too.
    EXPECT_EQ(world.GetScheduler().Count(), 0u);
}

TEST(Scheduler, InvokeByNameRepeatAndCancel) {
    World world;
    Node& n = world.CreateNode("n");
    Owner& owner = n.AddComponent<Owner>();
    Scheduler& s = world.GetScheduler();
    s.Invoke(owner, "Ping", 0.0f);
    s.Invoke(owner, "Ping", 1.0f);
    EXPECT_TRUE(s.IsInvoking(owner, "Ping"));
    world.Step(kFrame);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(s.CancelInvoke(owner, "Ping"), 1);
    int repeats = 0;
    ScheduleHandle h = s.Repeat(n, 0.0f, 0.25f, [&] { ++repeats; });
    for (int i = 0; i < 8; ++i) {
        world.Step(kFrame);  // 0.5 s: at 0, 0.25 and 0.5
    }
    EXPECT_EQ(repeats, 3);
    h.Cancel();
    // Time now passes 1.0 s since the second Invoke, so this step would also expose a Ping that
    // survived its cancellation.
    world.Step(1.0f);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(owner.calls, 1);
}

TEST(Scheduler, RoutineRunsUntilDoneAndStopsWhenInactive) {
    World world;
    Node& n = world.CreateNode("n");
    std::vector<int> seen;
    int step = 0;
    world.GetScheduler().StartRoutine(n, [&](float) {
        seen.push_back(++step);
        // The return value asks for another run: the third call gives 3 < 3, which is false, and
        // ends the routine.
        return step < 3;
    });
    for (int i = 0; i < 5; ++i) {
        world.Step(kFrame);
    }
    EXPECT_THAT(seen, ElementsAre(1, 2, 3));
    int other = 0;
    world.GetScheduler().StartRoutine(n, [&](float) {
        ++other;
        return true;
    });
    world.Step(kFrame);
    // Deactivation ends a routine for good rather than pausing it: the count stays at 1 after the
    // node returns.
    n.SetActive(false);
    world.Step(kFrame);
    n.SetActive(true);
    world.Step(kFrame);
    EXPECT_EQ(other, 1);
}

TEST(Loop, FixedStepsAccumulateFromFrameTimeWithACap) {
    World world;
    Owner& owner = world.CreateNode("n").AddComponent<Owner>();
    world.Step(0.0f);  // Start
    owner.fixedSteps = 0;
    for (int i = 0; i < 10; ++i) {
        world.Step(0.007f);  // 0.07 s: three whole steps, 0.01 s carried over
    }
    EXPECT_EQ(owner.fixedSteps, 3);
    world.Step(0.01f);
    EXPECT_EQ(owner.fixedSteps, 4);
    // A stall runs at most the capped number of steps.
    owner.fixedSteps = 0;
    // Uncapped, 10 s would need 500 steps of 0.02 s.
    world.Step(10.0f);
    EXPECT_EQ(owner.fixedSteps, world.GetTime().maxFixedStepsPerFrame);
    owner.fixedSteps = 0;
    world.Step(0.02f);
    EXPECT_EQ(owner.fixedSteps, 1);  // and drops the backlog
    // Scaled time drives the steps: at half speed, 0.04 s of frame is one step.
    world.SetTimeScale(0.5f);
    owner.fixedSteps = 0;
    world.Step(0.04f);
    EXPECT_EQ(owner.fixedSteps, 1);
    EXPECT_NEAR(world.GetTime().deltaTime, 0.02f, 1e-6);
}

TEST(Loop, MainThreadQueueDrainsOncePerFrame) {
    World world;
    int ran = 0;
    std::thread worker([&world, &ran] {
        // ran needs no lock, since the posted lambdas run in Step on the test's thread, after the
        // worker has been joined.
        for (int i = 0; i < 100; ++i) {
            world.MainQueue().Post([&ran] { ++ran; });
        }
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    world.Step(kFrame);
    EXPECT_EQ(ran, 100);
}

TEST(Loop, EngineClockMovesWithTheDriverAndTheLoop) {
    World world;
    EngineClock clock(EngineClock::Mode::Virtual, &world);
    ScopedClock scoped(clock);
    const int64_t start = GetClock().UtcMilliseconds();
    clock.AdvanceVirtual(1.5);
    clock.AdvanceWallClock(3600);
    EXPECT_EQ(GetClock().UtcMilliseconds() - start, 3'601'500);
    world.Step(0.1f);
    // The manual advances above leave game time untouched; it reflects the 0.1 s step alone.
    EXPECT_NEAR(GetClock().GameTime(), 0.1, 1e-6);
    clock.SetLocalOffset(3600 * 8);
    EXPECT_EQ(GetClock().LocalOffsetSeconds(0), 3600 * 8);
}

}  // namespace
}  // namespace bz
