/*
 * Covers the player's timed boosts, income, gem bonuses, experience, free coins and gems, offline
 * pay and the idle interstitial through PlayerDataManager. Tests prepare stored values in the
 * state collections, move time with the fixture's clock and check what the manager returns, stores
 * or publishes. Much of the time logic rests on the stored timestamps, the last known server time
 * and the paid-until mark together, so the order in which a test sets them, moves the clock and
 * restarts matters. Restart() keeps stored data but drops what the manager knew in the running
 * session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RulesFixture.h"
#include "numbers/RandomUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"

namespace bz::test {
namespace {

class PlayerDataManagerTest : public RulesTest {
protected:
    PlayerDataManager& player() { return PlayerDataManager::Instance(); }
    void SetBuff(int32_t item, int32_t level) {
        // Levels are stored under the item id written as text, so the key must be built the same
        // way everywhere.
        LevelUpDataCollection::Instance().SetAndSave(std::to_string(item), level);
    }
};

TEST_F(PlayerDataManagerTest, BoostRunsUpToAndIncludingItsLastSecond) {
    EXPECT_FALSE(player().IsPropActive(TAP_REVENUE));  // never started
    EXPECT_TRUE(player().ActivateProp(TAP_REVENUE));
    Advance(120);
    EXPECT_TRUE(player().IsPropActive(TAP_REVENUE));
    // A countdown of 0 is the last second and still active; the boost is over at -1.
    EXPECT_EQ(player().GetPropActiveCountdown(TAP_REVENUE), 0);
    EXPECT_EQ(player().GetPropActiveDuration(TAP_REVENUE), 120);
    Advance(1);
    EXPECT_FALSE(player().IsPropActive(TAP_REVENUE));
    EXPECT_EQ(player().GetPropActiveCountdown(TAP_REVENUE), -1);
}

TEST_F(PlayerDataManagerTest, ReactivationRestartsTheFullDuration) {
    player().ActivateProp(IDLE_REVENUE);
    Advance(200);
    player().ActivateProp(IDLE_REVENUE);
    // 100 of the 300 s were left. Activating again gives 300, not 400: remaining time is replaced,
    // not added.
    EXPECT_EQ(player().GetPropActiveCountdown(IDLE_REVENUE), 300);
    for (int32_t id : {AUTO_MERGE, AUTO_TAP}) {
        player().ActivateProp(id);
        EXPECT_TRUE(player().IsPropActive(id));
    }
    EXPECT_FALSE(player().ActivateProp(105));
    EXPECT_FALSE(player().IsPropActive(105));
    EXPECT_EQ(player().GetPropActiveDuration(105), 0);
    // An unknown id also reports a countdown of 0, which for a real boost means active. Callers
    // must therefore ask IsPropActive and not judge by the countdown alone.
    EXPECT_EQ(player().GetPropActiveCountdown(105), 0);
}

TEST_F(PlayerDataManagerTest, BoostsMultiplyTapAndIdleIncome) {
    BuildingDataManager::Instance().AddResident(1, 2);  // tap 1 + 2, 20 per second
    EXPECT_EQ(player().TapCoins().ToString(), "3");
    EXPECT_EQ(player().IdleCoins().ToString(), "20");
    player().ActivateProp(TAP_REVENUE);
    player().ActivateProp(IDLE_REVENUE);
    // The tap boost triples 3 to 9, and the critical factor applies to the boosted tap: 9 x 2 =
    // 18. The idle boost doubles 20 to 40.
    EXPECT_EQ(player().TapCoins().ToString(), "9");
    EXPECT_EQ(player().CriticalTapCoins().ToString(), "18");  // x2 at bonus level 0
    EXPECT_EQ(player().IdleCoins().ToString(), "40");
}

// The gem bonuses used to change nothing: each now changes its amount.
TEST_F(PlayerDataManagerTest, BonusesChangeIncomePricesAndTheCriticalTap) {
    BuildingDataManager::Instance().AddResident(1, 2);  // tap 3, 20 per second
    LevelUpDataCollection::Instance().Set(std::to_string(TAP_COINS), 4);       // x1.5
    LevelUpDataCollection::Instance().Set(std::to_string(IDLE_COINS), 2);      // x1.5
    LevelUpDataCollection::Instance().Set(std::to_string(CRITICAL_COINS), 2);  // x3.5
    LevelUpDataCollection::Instance().Set(std::to_string(ANIMAL_DISCOUNT), 4);  // 20 % off
    EXPECT_EQ(player().TapCoins().CompareTo(BigNumber(4.5)), 0);
    EXPECT_EQ(player().IdleCoins().CompareTo(BigNumber(30.0)), 0);
    // Bonuses stack: the critical factor multiplies the tap that already has its own bonus, so 4.5
    // x 3.5 = 15.75.
    EXPECT_EQ(player().CriticalTapCoins().CompareTo(BigNumber(4.5 * 3.5)), 0);
    EXPECT_EQ(AnimalDataManager::Instance().GetCoinPrice(3).ToString(), "240");  // 300 x 0.8
    // The discount never makes an animal free.
    LevelUpDataCollection::Instance().Set(std::to_string(ANIMAL_DISCOUNT), 100);
    // At 5 % per level, level 100 would take off far more than the whole price. The result stops
    // at 30, a tenth of the base price of 300.
    EXPECT_EQ(AnimalDataManager::Instance().GetCoinPrice(3).ToString(), "30");
}

TEST_F(PlayerDataManagerTest, CriticalTapPaysTheCriticalFactor) {
    // Zero growth per level fixes the critical ratio at 1, whatever the bonus level. With no
    // residents a normal tap pays 1, so a critical one pays 2.
    SetSettings({{"click_critical_ratio_base", "1"}, {"click_critical_ratio_delta", "0"}});
    int criticals = 0;
    for (int i = 0; i < 200; ++i) {
        const auto [critical, coins] = player().RandomTapCoins();
        criticals += critical ? 1 : 0;
        EXPECT_EQ(coins.ToString(), critical ? "2" : "1");
    }
    // u <= v with both uniform on [0, 1]: about half.
    EXPECT_GT(criticals, 60);
    // About 100 of 200 taps are expected, with a standard deviation near 7. The bounds lie more
    // than five deviations away, so chance failures are very rare.
    EXPECT_LT(criticals, 140);
    SetSettings({{"click_critical_ratio_base", "0"}, {"click_critical_ratio_delta", "0"}});
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(player().RandomTapCoins().first);
    }
}

TEST_F(PlayerDataManagerTest, SameSeedSameTaps) {
    std::vector<bool> first;
    std::vector<bool> second;
    SharedRandom().Seed(7);
    for (int i = 0; i < 30; ++i) {
        first.push_back(player().RandomTapCoins().first);
    }
    // Seeding again rewinds the shared generator. The two runs match as long as tap results draw
    // their randomness from it alone.
    SharedRandom().Seed(7);
    for (int i = 0; i < 30; ++i) {
        second.push_back(player().RandomTapCoins().first);
    }
    EXPECT_EQ(first, second);
}

struct MultiplierCase {
    int32_t item;
    int32_t level;
    float expected;
};

TEST_F(PlayerDataManagerTest, BonusValuesByLevel) {
    // Items scale from different starting points. IDLE_COINS is a factor, 1 + 4 x 0.25 = 2;
    // ANIMAL_DISCOUNT is a share taken off, 2 x 0.05 = 0.1; CRITICAL_COINS starts at 2, so level 2
    // gives 2 + 2 x 0.75 = 3.5. The id 1007 yields 0 and does not throw.
    const std::vector<MultiplierCase> cases{
        {IDLE_COINS, 0, 1.0f},      {IDLE_COINS, 4, 2.0f},      {ANIMAL_DISCOUNT, 2, 0.1f},
        {OFFLINE_EARNING, 0, 1.0f}, {OFFLINE_EARNING, 3, 2.5f}, {TAP_COINS, 8, 2.0f},
        {CRITICAL_RATIO, 4, 0.5f},  {CRITICAL_COINS, 2, 3.5f},  {1007, 3, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(player().GetUpgradeMultiplier(c.item, c.level), c.expected)
            << c.item << " at " << c.level;
    }
    SetBuff(CRITICAL_RATIO, 4);
    // CriticalRatio takes no level and reads the stored one, so it must agree with the table row
    // for level 4.
    EXPECT_FLOAT_EQ(player().CriticalRatio(), 0.5f);
}

TEST_F(PlayerDataManagerTest, UpgradePriceGrowsAndUpgradeAnnounces) {
    int changes = 0;
    BusSubscription sub =
        MessageBus::Instance().Subscribe<Messages::BuffLvChange>([&] { ++changes; });
    // floor(10 x (0.5 x lv + 1)): 10, 15, 20, 25.
    for (int32_t expected : {10, 15, 20, 25}) {
        // The price depends on the current level, so it has to be read before the upgrade raises
        // that level.
        EXPECT_EQ(player().GetUpgradeGemPrice(TAP_COINS), expected);
        player().UpgradeBuffItem(TAP_COINS);
    }
    EXPECT_EQ(player().GetBuffLevel(TAP_COINS), 4);
    EXPECT_EQ(changes, 4);
    // A price lookup with an unknown id throws, unlike GetUpgradeMultiplier, which answered 0 for
    // 1007.
    EXPECT_THROW(player().GetUpgradeGemPrice(2000), std::out_of_range);
}

TEST_F(PlayerDataManagerTest, ExperienceRaisesAtMostOneLevelPerCall) {
    std::vector<std::string> seen;
    auto& bus = MessageBus::Instance();
    BusSubscription lvSub = bus.Subscribe<Messages::PlayerLvChange>([&] { seen.push_back("lv"); });
    BusSubscription expSub =
        bus.Subscribe<Messages::PlayerExpChange>([&] { seen.push_back("exp"); });
    player().AddPlayerExp(60);
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 1);
    EXPECT_EQ(CommonDataCollection::PlayerExp(), 60);
    player().AddPlayerExp(190);  // 250: crosses two thresholds of 100
    // The stored 60 plus 190 is 250. One threshold of 100 is taken off for level 2, and the
    // remaining 150 is kept even though it exceeds 100 again. The level message comes before the
    // experience message.
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 2);
    EXPECT_EQ(CommonDataCollection::PlayerExp(), 150);
    EXPECT_EQ(seen, (std::vector<std::string>{"exp", "lv", "exp"}));
    CommonDataCollection::SetPlayerLv(41);  // beyond the table
    EXPECT_THROW(player().AddPlayerExp(1), std::out_of_range);
}

TEST_F(PlayerDataManagerTest, ClaimingFreeCoinsPaysEveryWaitingUnit) {
    BuildingDataManager::Instance().AddResident(1, 1);  // 10 per second
    // With no unit waiting the claim is refused, even though there is income.
    EXPECT_FALSE(player().ClaimFreeCoins());
    CommonDataCollection::SetFreeCoinsCount(3);
    EXPECT_TRUE(player().ClaimFreeCoins());
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "60");  // 10 x 3 x 2
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 0);
}

TEST_F(PlayerDataManagerTest, AnEmptyFreeCoinsClaimKeepsTheStock) {
    CommonDataCollection::SetFreeCoinsCount(3);  // no resident: no income
    EXPECT_FALSE(player().FreeCoinsAmount().IsPositive());
    // Three units wait but each is worth nothing. Refusing the claim keeps them until an animal
    // earns something.
    EXPECT_FALSE(player().ClaimFreeCoins());
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 3);
    EXPECT_FALSE(CommonDataCollection::Coins().IsPositive());
}

// Setting the device clock back used to stretch a running boost (123:55 left of 60 s).
TEST_F(PlayerDataManagerTest, AClockMovedBackNeitherStretchesBoostsNorCountdowns) {
    player().ActivateProp(AUTO_TAP);  // 60 s
    EXPECT_EQ(player().FreeCoinsCountDown(), 60);
    Advance(20);
    EXPECT_EQ(player().GetPropActiveCountdown(AUTO_TAP), 40);
    // This moves the wall clock without game time, as a user changing the device time would.
    // Within one run the manager can tell the difference.
    clock.AdvanceWallClock(-2 * 3600);
    // No time passed while the clock went back.
    EXPECT_EQ(player().GetPropActiveCountdown(AUTO_TAP), 40);
    EXPECT_EQ(player().FreeCoinsCountDown(), 40);
    // 40 s were left, so 41 s puts the countdown at -1, just past the inclusive end.
    Advance(41);
    EXPECT_FALSE(player().IsPropActive(AUTO_TAP));

    // Moved back while the game was not running: at most the full duration is left.
    player().ActivateProp(AUTO_TAP);
    Restart();
    clock.AdvanceWallClock(-2 * 3600);
    // After a restart the start time lies two hours in the future. Plain subtraction would give
    // 7,260 s left, so the result is limited to the full duration of 60 s.
    EXPECT_LE(player().GetPropActiveCountdown(AUTO_TAP), 60);
    EXPECT_LE(player().FreeCoinsCountDown(), 60);
    Advance(61);
    EXPECT_FALSE(player().IsPropActive(AUTO_TAP));

    // The login's server time says the clock is behind, even in a fresh run.
    player().ActivateProp(AUTO_TAP);
    // The saved server time acts as a lower bound for the present: a clock 600 s behind it must
    // not lengthen the boost.
    CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
    Restart();
    clock.AdvanceWallClock(-600);
    EXPECT_LE(player().GetPropActiveCountdown(AUTO_TAP), 60);
}

// The device clock set 4 h ahead mid-boost: after a login the server's time rules, without one
// the device clock does.
TEST_F(PlayerDataManagerTest, BoostsFollowTheLoginsServerTime) {
    struct Case {
        const char* name;
        bool login;
        int64_t left;
    };
    // After 20 s a boost of 60 s has 40 s left. Without a login the jump of 14,400 s counts as
    // well, giving 40 - 14,400 = -14,360.
    for (const Case& c : {Case{"login", true, 40}, Case{"no login", false, 40 - 4 * 3600}}) {
        Restart();
        if (c.login) {
            // Noted before the boost starts, so that its start and the later readings use the same
            // time source.
            player().NoteServerTime(clock.UtcMilliseconds());
        }
        player().ActivateProp(AUTO_TAP);  // 60 s
        // Zero means that no period is running, so the next countdown read starts a new one at 60
        // instead of continuing the period of the previous case.
        CommonDataCollection::SetFreeCoinsTimestamp(0);
        EXPECT_EQ(player().FreeCoinsCountDown(), 60) << c.name;
        Advance(20);
        clock.MoveDeviceClock(4 * 3600);
        EXPECT_EQ(player().GetPropActiveCountdown(AUTO_TAP), c.left) << c.name;
        EXPECT_EQ(player().IsPropActive(AUTO_TAP), c.left >= 0) << c.name;
        EXPECT_EQ(player().FreeCoinsCountDown(), c.left) << c.name;
    }
}

TEST_F(PlayerDataManagerTest, FreeCoinsRefillOnePerPeriodUpToTheCache) {
    // Reading the countdown is not a pure query: with no period running it stores the start time,
    // and the refill below depends on that.
    EXPECT_EQ(player().FreeCoinsCountDown(), 60);  // starts the period
    Advance(59);
    player().UpdateFreeCoins();
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 0);
    Advance(1);
    player().UpdateFreeCoins();
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 1);
    // Earning a unit clears the start time. Until the countdown is read again no period runs,
    // which is why the long absence below earns nothing by itself.
    EXPECT_EQ(CommonDataCollection::FreeCoinsTimestamp(), 0);
    // A long absence earns one unit only; the next period starts when next read.
    Advance(10000);
    EXPECT_EQ(player().FreeCoinsCountDown(), 60);
    Advance(60);
    player().UpdateFreeCoins();
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 2);
    // Five units fill the cache, and two more periods with an update after each leave it at five.
    CommonDataCollection::SetFreeCoinsCount(5);
    Advance(60);
    player().UpdateFreeCoins();
    Advance(60);
    player().UpdateFreeCoins();
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 5);
}

TEST_F(PlayerDataManagerTest, FreeGemsAreDailyAndResetOnTheFirstStartOfANewDay) {
    player().UpdateFreeGems();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(player().IsFreeGemsAvailable());
        EXPECT_TRUE(player().ClaimFreeGems());
    }
    EXPECT_FALSE(player().IsFreeGemsAvailable());
    EXPECT_FALSE(player().ClaimFreeGems());
    // Three claims of 10 gems each use up the day.
    EXPECT_EQ(CommonDataCollection::Gems(), 30);
    // A full 86,400 s reaches the next day whatever the time of day was. FreeGemsCount counts
    // claims already made, so 0 after the update means that all three are open again.
    Advance(86400);
    player().UpdateFreeGems();
    EXPECT_EQ(CommonDataCollection::FreeGemsCount(), 0);
    EXPECT_TRUE(player().ClaimFreeGems());
}

// One absence and its expected outcome. serverBehindMs is how far the saved server time lies
// behind the clock, and duration is expected even where no reward is due.
struct OfflineCase {
    const char* name;
    int64_t away;
    int32_t unlockLv;
    int64_t serverBehindMs;
    bool active;
    int64_t duration;
};

TEST_F(PlayerDataManagerTest, OfflineEarningsRules) {
    // A reward needs at least 300 s away, an unlock level of 3 and a clock less than 86,400,000 ms
    // ahead of the saved server time. The duration is reported independently of these rules and is
    // capped at 7,200 s, so ten days still give 7,200.
    const std::vector<OfflineCase> cases{
        {"short absence", 299, 3, 0, false, 299},
        {"paid absence", 300, 3, 0, true, 300},
        {"few animals", 3600, 2, 0, false, 3600},
        {"clock a day ahead", 3600, 3, 86'400'000, false, 3600},
        {"almost a day", 3600, 3, 86'399'999, true, 3600},
        {"ten days", 864000, 3, 0, true, 7200},
    };
    for (const auto& c : cases) {
        CommonDataCollection::SetOfflineTimestamp(Now() - c.away);
        CommonDataCollection::SetGameUnlockLv(c.unlockLv);
        CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds() - c.serverBehindMs);
        EXPECT_EQ(player().IsOfflineRewardActive(), c.active) << c.name;
        EXPECT_EQ(player().GetOfflineDuration(), c.duration) << c.name;
    }
    CommonDataCollection::SetOfflineTimestamp(0);
    // A timestamp of 0 means that no absence was recorded; it must not be read as an absence since
    // 1970.
    EXPECT_EQ(player().GetOfflineDuration(), 0);
    EXPECT_FALSE(player().IsOfflineRewardActive());
}

TEST_F(PlayerDataManagerTest, MovingTheClockForwardAndBackPaysAnAbsenceOnce) {
    CommonDataCollection::SetGameUnlockLv(3);
    CommonDataCollection::SetOfflineTimestamp(Now());
    int64_t paidSeconds = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        const int64_t real = clock.UtcMilliseconds();
        clock.SetUtcMilliseconds(real + 4 * 3'600'000);  // the device clock set ahead
        // The saved server time moves along with the wrong clock, so the rule about a clock a day
        // ahead cannot stop the payment. The paid-until mark alone has to prevent paying again.
        CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
        Restart();
        if (player().IsOfflineRewardActive()) {
            paidSeconds += player().GetOfflineDuration();
            // Stores the paid moment, here about four hours ahead of real time. In the next cycle
            // the clock is just 10 s past that mark, so the absence is too short for a reward.
            player().MarkOfflinePaid();
        }
        clock.SetUtcMilliseconds(real + 10'000);  // set back, play 10 s, quit
        CommonDataCollection::SetOfflineTimestamp(Now());
        Restart();
    }
    // One capped absence, plus no more than the 1,000 s that really passed.
    EXPECT_LE(paidSeconds, 7'200 + 1'000);
    EXPECT_GE(paidSeconds, 7'200);
    // Real time away after the paid moment is paid as usual.
    clock.SetUtcMilliseconds((CommonDataCollection::OfflinePaidUntil() + 3'600) * 1000);
    EXPECT_EQ(player().GetOfflineDuration(), 3'600);
}

// Away 1,000 s, then the device clock set 4 h ahead: after a login only the real absence is
// paid and the paid-until mark stays at the server's time.
TEST_F(PlayerDataManagerTest, OfflinePayFollowsTheLoginsServerTime) {
    struct Case {
        const char* name;
        bool login;
        int64_t duration;
        int64_t paidUntilAhead;  // paid-until mark minus the server's now
    };
    // With a login the jump is ignored and 1,000 s are paid. Without one the absence looks like
    // 1,000 + 14,400 = 15,400 s and is capped at 7,200.
    for (const Case& c : {Case{"login", true, 1'000, 0}, Case{"no login", false, 7'200, 4 * 3600}}) {
        Restart();
        CommonDataCollection::SetGameUnlockLv(3);
        // Clears the mark that MarkOfflinePaid left in the previous case.
        CommonDataCollection::SetOfflinePaidUntil(0);
        CommonDataCollection::SetOfflineTimestamp(Now() - 1'000);
        CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
        // Taken before the device clock moves, as the fixed point against which the stored mark is
        // measured.
        const int64_t serverNow = Now();
        if (c.login) {
            player().NoteServerTime(clock.UtcMilliseconds());
        }
        clock.MoveDeviceClock(4 * 3600);
        EXPECT_TRUE(player().IsOfflineRewardActive()) << c.name;
        EXPECT_EQ(player().GetOfflineDuration(), c.duration) << c.name;
        player().MarkOfflinePaid();
        EXPECT_EQ(CommonDataCollection::OfflinePaidUntil(), serverNow + c.paidUntilAhead) << c.name;
        EXPECT_EQ(player().GetOfflineDuration(), 0) << c.name;
        // Undoes the jump so that the next case starts from the same time base.
        clock.MoveDeviceClock(-4 * 3600);
    }
}

// After a login the app's time in the background still counts (the server time runs on with
// real time, not with game time), and a server time from before the game existed is not trusted.
TEST_F(PlayerDataManagerTest, TimeInTheBackgroundCountsAfterALogin) {
    CommonDataCollection::SetGameUnlockLv(3);
    CommonDataCollection::SetOfflinePaidUntil(0);
    CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
    player().NoteServerTime(clock.UtcMilliseconds());
    player().NoteServerTime(5);  // a later broken answer: ignored
    CommonDataCollection::SetOfflineTimestamp(Now());
    clock.AdvanceWallClock(1'000);  // the app sat in the background
    // The full 1,000 s shows two things: background time was added to the first server time, and
    // the later value of 5 did not replace it.
    EXPECT_EQ(player().GetOfflineDuration(), 1'000);
}

TEST_F(PlayerDataManagerTest, OfflineCoinsUseEveryUnlockedAnimalAndTheBonus) {
    // No animal lives in a building here. Offline pay goes by the unlock level, unlike the free
    // coins, which are worth nothing without a resident.
    CommonDataCollection::SetGameUnlockLv(3);  // 10 + 20 + 30 per second
    CommonDataCollection::SetOfflineTimestamp(Now() - 1000);
    // 60 x 0.5 x 1000 x (0.5 x 2 + 1).
    SetBuff(OFFLINE_EARNING, 2);
    EXPECT_EQ(player().GetOfflineCoins().ToString(), "60K");
}

TEST_F(PlayerDataManagerTest, OfflineViewIsDecidedOncePerRun) {
    CommonDataCollection::SetGameUnlockLv(3);
    CommonDataCollection::SetOfflineTimestamp(Now() - 1000);
    CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
    EXPECT_FALSE(player().AttemptOpenOfflineView());  // island not open
    services.openWindows = {"PlanetUIView"};
    EXPECT_FALSE(player().AttemptOpenOfflineView());  // not logged in
    // 0 means undecided. Attempts that fail because the island is closed or nobody is logged in
    // leave the decision open, so a later attempt can still succeed.
    EXPECT_EQ(player().ShouldOpenOfflineView(), 0);
    services.userId = "u1";
    EXPECT_TRUE(player().AttemptOpenOfflineView());
    EXPECT_EQ(services.windowCalls, (std::vector<std::string>{"open OfflineView 4"}));
    // The view was opened once in this run, so a further attempt is refused although the absence
    // still qualifies.
    EXPECT_FALSE(player().AttemptOpenOfflineView());

    Restart();
    CommonDataCollection::SetOfflineTimestamp(Now() - 10);  // too short: decided as not due
    EXPECT_FALSE(player().AttemptOpenOfflineView());
    // 1 records that the view is not due. The longer absence set next comes too late to change
    // this before another restart.
    EXPECT_EQ(player().ShouldOpenOfflineView(), 1);
    CommonDataCollection::SetOfflineTimestamp(Now() - 1000);
    EXPECT_FALSE(player().AttemptOpenOfflineView());
}

TEST_F(PlayerDataManagerTest, IdleInterstitialCountsOnlyWhileNoVideoRuns) {
    services.idle = false;
    player().UpdateStaticInterDelta(100.0f);
    EXPECT_EQ(player().StaticInterDelta(), 0.0f);
    services.idle = true;
    player().UpdateStaticInterDelta(30.0f);
    // Drops the 30 s counted so far. Without the reset, the next 59 s would make 89 and pass the
    // limit of 60 too early.
    player().ResetStaticInterDelta();
    player().UpdateStaticInterDelta(59.0f);
    EXPECT_TRUE(services.interstitials.empty());
    // 59 + 1 reaches 60 exactly, which is enough to show the interstitial, log the event and start
    // counting from 0 again.
    player().UpdateStaticInterDelta(1.0f);
    EXPECT_EQ(services.interstitials, (std::vector<std::string>{"Inter_GlobalStatic"}));
    EXPECT_EQ(services.designEvents, (std::vector<std::string>{"Global:Static"}));
    EXPECT_EQ(player().StaticInterDelta(), 0.0f);
}

}  // namespace
}  // namespace bz::test
