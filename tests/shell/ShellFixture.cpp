/*
 * Prepares both fixtures on top of their base setups and records the window requests of a built
 * game through a subscription that is dropped before the base teardown.
 */
#include "ShellFixture.h"

#include "numbers/Clock.h"
#include "shell/windows/UIManager.h"

namespace bz::test {

void ShellTest::SetUp() {
    ProcessTest::SetUp();
    clock.StartAt(kTestStartMs);
    clock.SetLocalOffset(0);
    SetClock(&clock);
    platform.Install();
}

void GameTest::SetUp() {
    GameHarness::SetUp();
    platform.Install();
}

void GameTest::TearDown() {
    // The handler captures this fixture, so it must not outlive it.
    requestSub.Reset();
    GameHarness::TearDown();
}

void GameTest::OnBuilt() {
    // Connected before the first frame, so the first request is seen.
    requestSub =
        UIManager::Instance().onOpenWindowRequest.Connect([this](const std::string& id, int layer) {
            requests.push_back(id + "@" + std::to_string(layer));
        });
}

}  // namespace bz::test
