// A hook that throws is caught where the world calls it: one log line, that component off,
// every other component and the world going on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Input.h"
#include "engine/World.h"
#include "support/LogCapture.h"

namespace bz {
namespace {

// The healthy neighbour: its counts show whether it keeps running beside a failing component.
class Counter final : public Component {
public:
    int updates = 0;
    int disables = 0;
    void Update() override { ++updates; }
    void OnDisable() override { ++disables; }
};

// Throws from the one hook named in failIn and behaves normally in the others.
class Faulty final : public Component {
public:
    // Has to be set before the named hook runs. The default suits the Update test.
    const char* failIn = "Update";
    int updates = 0;
    int disables = 0;
    void Awake() override { Fail("Awake"); }
    void Start() override { Fail("Start"); }
    void Update() override {
        // Counted before the throw, so the failing call is included.
        ++updates;
        Fail("Update");
    }
    void LateUpdate() override { Fail("LateUpdate"); }
    void OnDisable() override { ++disables; }

private:
    void Fail(const char* hook) {
        // Compares the text, not the pointers.
        if (std::string(hook) == failIn) {
            throw std::runtime_error("pit 13 is off the board");
        }
    }
};

TEST(HookFailure, AThrowingUpdateLogsOnceDisablesItsComponentAndTheWorldGoesOn) {
    test::LogCapture log;
    World world;
    Node& board = world.CreateNode("Board");
    Node& pit = board.CreateChild("Pit");
    Faulty& faulty = pit.AddComponent<Faulty>();
    Counter& neighbour = pit.AddComponent<Counter>();
    for (int i = 0; i < 5; ++i) {
        world.Step(0.02f);
    }
    // Five frames ran, but the component was switched off after its first Update, so it counts 1
    // where its neighbour counts 5.
    EXPECT_EQ(faulty.updates, 1);
    EXPECT_FALSE(faulty.Enabled());
    // Being switched off by a failure still runs OnDisable, and only once.
    EXPECT_EQ(faulty.disables, 1);
    EXPECT_EQ(neighbour.updates, 5);
    EXPECT_TRUE(neighbour.Enabled());
    ASSERT_EQ(log.Problems().size(), 1u);
    const std::string line = log.Problems().front();
    EXPECT_NE(line.find("Board/Pit"), std::string::npos) << line;
    EXPECT_NE(line.find("Faulty.Update"), std::string::npos) << line;
    EXPECT_NE(line.find("pit 13 is off the board"), std::string::npos) << line;
}

TEST(HookFailure, EveryHookTheWorldCallsIsCaughtTheSameWay) {
    // Update has its own test above. Each round gets a new log and world, so the counts start from
    // zero.
    for (const char* hook : {"Awake", "Start", "LateUpdate"}) {
        SCOPED_TRACE(hook);
        test::LogCapture log;
        World world;
        Node& node = world.CreateNode("Node");
        // Kept inactive until failIn is set; otherwise Awake could run too early to be made to
        // fail.
        node.SetActive(false);
        Faulty& faulty = node.AddComponent<Faulty>();
        faulty.failIn = hook;
        node.SetActive(true);
        world.Step(0.02f);
        // A second frame, in which a component left enabled could fail and log again.
        world.Step(0.02f);
        EXPECT_FALSE(faulty.Enabled());
        EXPECT_EQ(log.Count(std::string("Faulty.") + hook), 1);
        EXPECT_EQ(log.Problems().size(), 1u);
    }
}

}  // namespace
}  // namespace bz
