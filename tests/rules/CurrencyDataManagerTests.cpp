/*
 * Checks how coins and gems are added, spent, compared and saved through CurrencyDataManager. Each
 * test sets a balance directly in CommonDataCollection, then changes it through the manager, where
 * the flag true spends and false adds. The fixture counts CurrencyChange messages, so a test can
 * tell a completed change from a refused one. Restart() is used where the stored value matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "RulesFixture.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"

namespace bz::test {
namespace {

class CurrencyDataManagerTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The handle is kept in a member because a local one would end the subscription when SetUp
        // returns.
        changeSub =
            MessageBus::Instance().Subscribe<Messages::CurrencyChange>([this] { ++changes; });
    }
    CurrencyDataManager& currency() { return CurrencyDataManager::Instance(); }
    int changes = 0;
    BusSubscription changeSub;
};

TEST_F(CurrencyDataManagerTest, SpendingTheWholeBalanceLeavesZero) {
    CommonDataCollection::SetCoins(BigNumber::Parse("1.5K"));
    CommonDataCollection::SetGems(40);
    // An amount equal to the balance is enough: 1.5K parses to 1500, and spending 1500 succeeds.
    EXPECT_TRUE(currency().CoinsChange(BigNumber(1500.0), true));
    EXPECT_TRUE(currency().GemsChange(40, true));
    EXPECT_FALSE(CommonDataCollection::Coins().IsPositive());
    EXPECT_EQ(CommonDataCollection::Gems(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(CurrencyDataManagerTest, ShortfallChangesNothingAndPublishesNothing) {
    CommonDataCollection::SetCoins(BigNumber(100.0));
    CommonDataCollection::SetGems(10);
    // Both requests are one unit too high, 11 of 10 gems and 101 of 100 coins. A refusal must
    // leave no partial deduction.
    EXPECT_FALSE(currency().GemsChange(11, true));
    EXPECT_FALSE(currency().CoinsChange(BigNumber(101.0), true));
    EXPECT_EQ(CommonDataCollection::Gems(), 10);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "100");
    EXPECT_EQ(changes, 0);
}

// The short display text used to be the stored form, so small gains on a large balance vanished.
TEST_F(CurrencyDataManagerTest, SmallGainsOnLargeBalancesAreKept) {
    CommonDataCollection::SetCoins(BigNumber(10000.0));
    for (int second = 0; second < 3600; ++second) {
        ASSERT_TRUE(currency().CoinsChange(BigNumber(7.0), false));
    }
    // 3600 gains of 7 add 25,200, giving 35,200. The comparison is numeric because ToString()
    // shortens large amounts and could hide a lost gain.
    EXPECT_EQ(CommonDataCollection::Coins().CompareTo(BigNumber(10000.0 + 7 * 3600)), 0);

    CommonDataCollection::SetCoins(BigNumber::Parse("198.2K"));
    for (int tap = 0; tap < 20; ++tap) {
        ASSERT_TRUE(currency().CoinsChange(BigNumber(45.0), false));
    }
    Restart();
    EXPECT_EQ(CommonDataCollection::Coins().CompareTo(BigNumber(198200.0 + 900)), 0);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "199.1K");

    CommonDataCollection::SetCoins(BigNumber::Parse("1.234M"));
    EXPECT_TRUE(currency().CoinsChange(BigNumber(1.0), true));
    // 1,234,000 - 1 = 1,233,999, a difference that a text with three decimals in millions could
    // not hold.
    EXPECT_EQ(CommonDataCollection::Coins().CompareTo(BigNumber(1233999.0)), 0);
}

TEST_F(CurrencyDataManagerTest, AddingAlwaysSucceedsAndPublishesEvenForZero) {
    EXPECT_TRUE(currency().CoinsChange(BigNumber::Zero(), false));
    EXPECT_TRUE(currency().GemsChange(0, false));
    EXPECT_EQ(changes, 2);
}

TEST_F(CurrencyDataManagerTest, ChangesAreSavedAtOnce) {
    currency().CoinsChange(BigNumber(250.0), false);
    currency().GemsChange(7, false);
    Restart();
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "250");
    EXPECT_EQ(CommonDataCollection::Gems(), 7);
}

TEST_F(CurrencyDataManagerTest, IsCurrencyEnoughByKind) {
    CommonDataCollection::SetCoins(BigNumber(500.0));
    CommonDataCollection::SetGems(5);
    EXPECT_TRUE(currency().IsCurrencyEnough(0, BigNumber(500.0)));
    EXPECT_FALSE(currency().IsCurrencyEnough(0, BigNumber(501.0)));
    // Kind 0 takes a BigNumber and kind 1 an integer. The wrong amount type for a known kind
    // throws, while the unknown kind 2 just answers false.
    EXPECT_TRUE(currency().IsCurrencyEnough(1, 5));
    EXPECT_FALSE(currency().IsCurrencyEnough(1, 6));
    EXPECT_FALSE(currency().IsCurrencyEnough(2, 0));
    EXPECT_THROW(currency().IsCurrencyEnough(0, 5), std::invalid_argument);
    EXPECT_THROW(currency().IsCurrencyEnough(1, BigNumber(1.0)), std::invalid_argument);
}

TEST_F(CurrencyDataManagerTest, GemGainsSaturateInsteadOfWrapping) {
    // One below the limit plus 10 would overflow by 9; the balance stops at INT32_MAX and the call
    // still reports success.
    CommonDataCollection::SetGems(INT32_MAX - 1);
    EXPECT_TRUE(currency().GemsChange(10, false));
    EXPECT_EQ(CommonDataCollection::Gems(), INT32_MAX);
}

}  // namespace
}  // namespace bz::test
