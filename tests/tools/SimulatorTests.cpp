// The balance simulator on the shipped tables: it progresses, repeats itself for a seed, and
// pays offline earnings only when it plays a player the server knows.
#include <gtest/gtest.h>

#include "Simulation.h"
#include "numbers/ProcessState.h"

namespace bz::sim {
namespace {

Options AnHour(bool loggedIn) {
    Options options;
    options.hours = 1.0;
    options.sessionMinutes = 20.0;
    options.offlineMinutes = 60.0;
    options.loggedIn = loggedIn;
    return options;
}

struct Outcome {
    Totals totals;
    double offlineCoins;
    int32_t animalLevel;
    int32_t playerLv;
    std::string coins;
};

Outcome Play(const Options& options) {
    Simulation simulation(options);
    simulation.Run();
    return Outcome{simulation.GetTotals(), simulation.OfflineCoins(),
                   CommonDataCollection::GameUnlockLv(), CommonDataCollection::PlayerLv(),
                   CommonDataCollection::Coins().ToString()};
}

TEST(Simulator, APlayerTheServerDoesNotKnowEarnsNothingOffline) {
    const Outcome out = Play(AnHour(false));
    EXPECT_EQ(out.totals.sessions, 3);
    EXPECT_EQ(out.totals.offlineClaims, 0);
    EXPECT_EQ(out.offlineCoins, 0.0);
    // The economy still moves: animals bought and merged, balloon levels passed.
    EXPECT_GT(out.totals.purchases, 0);
    EXPECT_GT(out.totals.merges, 0);
    EXPECT_GT(out.animalLevel, 3);
    EXPECT_GT(out.playerLv, 1);
}

TEST(Simulator, ALoggedInPlayerClaimsTheOfflineEarningsAfterEachBreak) {
    const Outcome out = Play(AnHour(true));
    // Every session after the first follows a break long enough to pay.
    EXPECT_EQ(out.totals.offlineClaims, out.totals.sessions - 1);
    EXPECT_GT(out.offlineCoins, 0.0);
}

TEST(Simulator, TheSameSeedPlaysTheSameGame) {
    const Outcome first = Play(AnHour(false));
    const Outcome second = Play(AnHour(false));
    EXPECT_EQ(first.coins, second.coins);
    EXPECT_EQ(first.animalLevel, second.animalLevel);
    EXPECT_EQ(first.totals.taps, second.totals.taps);
    EXPECT_EQ(first.totals.merges, second.totals.merges);
}

}  // namespace
}  // namespace bz::sim
