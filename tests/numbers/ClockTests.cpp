/*
 * Checks that a scoped clock replaces the global one and restores it, and how a fake clock
 * advances.
 */
#include "numbers/Clock.h"

#include <gtest/gtest.h>

namespace bz {

TEST(Clock, ScopedClockInstallsAndRestores) {
    FakeClock outer(1000);
    ScopedClock a(outer);
    EXPECT_EQ(GetClock().UtcMilliseconds(), 1000);
    {
        FakeClock inner(5000);
        ScopedClock b(inner);
        EXPECT_EQ(GetClock().UtcMilliseconds(), 5000);
    }
    EXPECT_EQ(GetClock().UtcMilliseconds(), 1000);
}

TEST(Clock, FakeClockAdvanceMovesWallAndGameTime) {
    FakeClock clock(0);
    clock.Advance(1.5);
    clock.AdvanceWallClock(10);
    // Advance adds 1500 ms to both times; AdvanceWallClock adds 10 s to wall time alone.
    EXPECT_EQ(clock.UtcMilliseconds(), 11500);
    EXPECT_DOUBLE_EQ(clock.GameTime(), 1.5);
}

}  // namespace bz
