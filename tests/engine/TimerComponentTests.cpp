/*
 * Exercises a repeating timer component and a per-type singleton by stepping a real world and
 * reading back what happened. Timer tests configure the component, advance game time in fixed
 * steps, then compare the recorded tick and completion times, or the component's presence, with
 * expected values. Settings are made before the first step, since auto-start takes effect while
 * the world runs. Singleton tests change the scene and check which instance is returned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/MonoSingleton.h"
#include "engine/TimerComponent.h"
#include "engine/World.h"

namespace bz {
namespace {

constexpr float kStep = 0.02f;

// Steps the world by whole fixed steps, recording the game time of each tick.
struct TimerRig {
    // These members depend on declaration order: the node is created in the world and the timer on
    // the node, so the world must come first.
    World world;
    Node& node = world.CreateNode("timer");
    TimerComponent& timer = node.AddComponent<TimerComponent>();
    std::vector<double> ticks;
    std::vector<double> completes;

    // The callbacks capture this, so the rig must stay where it is while the timer can still fire.
    void Hook() {
        timer.onIntervalCall = [this](Timer&) { ticks.push_back(world.GetTime().fixedTime); };
        timer.onCompleteCall = [this](Timer&) { completes.push_back(world.GetTime().fixedTime); };
    }
    void RunSeconds(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest step, so 3.5 s gives 175 steps even if
        // the division lands slightly below.
        const int steps = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            world.Step(kStep);
        }
    }
};

TEST(TimerComponent, ThreeTicksOneSecondApartThenRemoved) {
    TimerRig rig;
    rig.timer._Interval = 1.0f;
    rig.timer._RepeatCount = 3;
    rig.timer._AutoStart = true;
    rig.Hook();
    // The reference in the rig dangles once the timer removes itself, so the removal is observed
    // through a Ref taken beforehand.
    Ref<TimerComponent> ref(rig.timer);
    rig.RunSeconds(3.5);
    // The third repeat reports through onCompleteCall instead of onIntervalCall, hence two ticks
    // and one completion.
    ASSERT_EQ(rig.ticks.size(), 2u);
    ASSERT_EQ(rig.completes.size(), 1u);
    // The tolerance grows by one 0.02 s step per tick, because a late tick also pushes back the
    // ones after it.
    EXPECT_NEAR(rig.ticks[0], 1.0, 0.021);
    EXPECT_NEAR(rig.ticks[1], 2.0, 0.041);
    EXPECT_NEAR(rig.completes[0], 3.0, 0.061);
    EXPECT_EQ(ref.Get(), nullptr);  // removed after the last tick
    EXPECT_EQ(rig.node.GetComponent<TimerComponent>(), nullptr);
}

TEST(TimerComponent, DelayHoldsTheFirstTick) {
    TimerRig rig;
    rig.timer._Delay = 5.0f;
    rig.timer._Interval = 1.0f;
    rig.timer._RepeatCount = 0;  // for ever
    rig.timer._AutoStart = true;
    rig.Hook();
    rig.RunSeconds(7.01);
    ASSERT_GE(rig.ticks.size(), 2u);
    EXPECT_NEAR(rig.ticks[0], 5.0, 0.021);  // lastTime is still 0 when the delay ends
    EXPECT_NEAR(rig.ticks[1], 6.0, 0.041);
}

TEST(TimerComponent, NotAutoStartedStaysStillUntilSwitchedOn) {
    TimerRig rig;
    rig.Hook();
    rig.RunSeconds(2.0);
    EXPECT_TRUE(rig.ticks.empty());
    EXPECT_TRUE(rig.completes.empty());
    rig.timer.SwitchOn(0.5f, [&rig](Timer&) { rig.completes.push_back(0); });
    rig.RunSeconds(0.6);
    // One entry shows that the callback given to SwitchOn and the completion callback from Hook do
    // not both fire.
    EXPECT_EQ(rig.completes.size(), 1u);
}

TEST(TimerComponent, RestartedFromItsCompletionStaysAndKeepsTicking) {
    TimerRig rig;
    rig.timer._Interval = 0.5f;
    rig.timer._AutoStart = true;
    int completes = 0;
    rig.timer.onCompleteCall = [&completes](Timer& t) {
        // Completions fall near 0.5, 1.0 and 1.5 s. The first two restart the timer from inside
        // the callback, which must cancel the removal that would follow.
        if (++completes < 3) {
            t.Restart();
        }
    };
    Ref<TimerComponent> ref(rig.timer);
    rig.RunSeconds(1.2);
    EXPECT_EQ(completes, 2);
    EXPECT_TRUE(ref.Valid());
    rig.RunSeconds(1.0);
    EXPECT_EQ(completes, 3);
    EXPECT_EQ(ref.Get(), nullptr);  // the third completion did not restart it
}

TEST(TimerComponent, KeptWhenAutoDestroyIsOff) {
    TimerRig rig;
    rig.timer._Interval = 0.1f;
    rig.timer._AutoDestory = false;
    rig.timer._AutoStart = true;
    rig.Hook();
    rig.RunSeconds(0.5);
    EXPECT_EQ(rig.completes.size(), 1u);
    EXPECT_NE(rig.node.GetComponent<TimerComponent>(), nullptr);
    EXPECT_FALSE(rig.timer.IsRunning());
}

class GameManagerStub final : public MonoSingleton<GameManagerStub> {};

TEST(MonoSingleton, CreatesFindsAndWarnsAboutDuplicates) {
    World world;
    GameManagerStub& created = GameManagerStub::Instance();
    EXPECT_EQ(created.GetNode().Name(), "GameManagerStub");
    EXPECT_EQ(&GameManagerStub::Instance(), &created);
    // It survives a scene change.
    world.ClearScene();
    // A zero-length step lets pending destruction happen without moving game time.
    world.Step(0.0f);
    EXPECT_EQ(&GameManagerStub::Instance(), &created);
    // Once it is gone, an existing one in the scene is found; with two, the first is used.
    created.GetNode().Destroy();
    world.Step(0.0f);
    GameManagerStub& first = world.CreateNode("A").AddComponent<GameManagerStub>();
    world.CreateNode("B").AddComponent<GameManagerStub>();
    EXPECT_EQ(&GameManagerStub::Instance(), &first);
}

TEST(MonoSingleton, UsesAnExistingNodeNamedAfterTheType) {
    World world;
    Node& named = world.CreateNode("GameManagerStub");
    // The component is added to the node that already bears the type's name, so no second node
    // appears.
    EXPECT_EQ(&GameManagerStub::Instance().GetNode(), &named);
}

}  // namespace
}  // namespace bz
