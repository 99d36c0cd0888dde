// A fresh player, the harness clock, recording platform services and fake audio players; the
// game built headless with its driver, or a bare world with the window manager for widget tests.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineClock.h"
#include "engine/Signal.h"
#include "support/GameFakes.h"
#include "support/GameHarness.h"
#include "support/ServiceFakes.h"
#include "support/TestSupport.h"

namespace bz::test {

// Store, clock, tables and platform for one test; every collection and manager fresh.
class ShellTest : public ProcessTest {
protected:
    static constexpr float kFrame = kTestFrame;

    void SetUp() override;

    EngineClock clock{EngineClock::Mode::Virtual};
    RecordingPlatform platform;
};

// The whole game built headless, with the driver and recording platform services.
class GameTest : public GameHarness {
protected:
    void SetUp() override;
    void TearDown() override;
    void OnBuilt() override;

    RecordingPlatform platform;
    // Every OpenWindow asked, as "id@layer".
    std::vector<std::string> requests;

private:
    Subscription requestSub;
};

}  // namespace bz::test
