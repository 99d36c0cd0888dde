/*
 * Exercises building levels, stages, upgrade prices and residents through the BuildingDataManager
 * singleton, using the fixture's settings for building 1 or 2. Tests put a record or a gem balance
 * into the stored collections, call the manager, then read back the record, the gems or the
 * messages it published. Restart() comes before the final checks where a test must show that a
 * change was stored and not just held in memory. Subscriptions are local handles, so they have to
 * stay in scope while the manager is called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RulesFixture.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"

namespace bz::test {
namespace {

class BuildingDataManagerTest : public RulesTest {
protected:
    BuildingDataManager& buildings() { return BuildingDataManager::Instance(); }
    void SetLevel(int32_t level) {
        // Starts from the full current record so that just Level changes; Stage and Residents keep
        // their stored values.
        BuildingData data = buildings().GetBuildingData(1);
        data.Level = level;
        BuildingDataCollection::Instance().SetAndSave("1", data);
    }
};

struct MultiplierCase {
    int32_t level;
    float expected;
};

// Points are hundredths added to 1. Level 15 has nine steps of 5 up to level 10 and five steps of
// 10 after it: 1 + 0.45 + 0.50 = 1.95. Levels past the last stage start, such as 25, stay at 2.45,
// and level 0 counts like level 1.
TEST_F(BuildingDataManagerTest, MultiplierAddsPointsPerLevelWithinEachStage) {
    // Stages (1, 10, 20) with (0, 5, 10) points per level.
    const std::vector<MultiplierCase> cases{{1, 1.0f},   {5, 1.2f},   {10, 1.45f}, {15, 1.95f},
                                            {20, 2.45f}, {25, 2.45f}, {0, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(buildings().GetMultiplierByLevel(1, c.level), c.expected)
            << "level " << c.level;
    }
    // Level 5 lies in the second stage, but the points list has one entry, so the lookup throws
    // instead of reading past the end.
    EXPECT_THROW(BuildingDataManager::MultiplierByLevel({1, 10}, {0}, 5), std::out_of_range);
    EXPECT_THROW(buildings().GetMultiplierByLevel(99, 1), std::out_of_range);
}

TEST_F(BuildingDataManagerTest, StagesOfTwoLevels) {
    using P = std::pair<int32_t, int32_t>;
    // Stages are numbered from 0, and a level below the first stage start gives -1.
    EXPECT_EQ(buildings().GetStages(1, 0, 1), (P{-1, 0}));
    EXPECT_EQ(buildings().GetStages(1, 9, 10), (P{0, 1}));
    EXPECT_EQ(buildings().GetStages(1, 19, 30), (P{1, 2}));
}

TEST_F(BuildingDataManagerTest, FirstQueryCreatesAndStoresALevelOneRecord) {
    EXPECT_FALSE(BuildingDataCollection::Instance().Contains("2"));
    const BuildingData data = buildings().GetBuildingData(2);
    EXPECT_EQ(data.BuildingId, 2);
    EXPECT_EQ(data.Level, 1);
    EXPECT_EQ(data.Stage, 0);
    EXPECT_TRUE(data.Residents.empty());
    Restart();
    EXPECT_TRUE(BuildingDataCollection::Instance().Contains("2"));
}

TEST_F(BuildingDataManagerTest, UpgradeAcrossAStageCostsLevelPlusTenGems) {
    SetLevel(9);
    CommonDataCollection::SetGems(20);
    std::vector<Messages::PlanetBuildingUpgrade> seen;
    BusSubscription sub = MessageBus::Instance().Subscribe<Messages::PlanetBuildingUpgrade>(
        [&](const Messages::PlanetBuildingUpgrade& m) { seen.push_back(m); });
    // The price is level plus 10, here 9 + 10 = 19, which leaves 1 of the 20 gems.
    EXPECT_EQ(buildings().GetPriceByLevel(1, 9), 19);
    EXPECT_TRUE(buildings().UpgradeBuilding(1));
    EXPECT_EQ(CommonDataCollection::Gems(), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].BuildingId, 1);
    EXPECT_EQ(seen[0].StageBefore, 0);
    EXPECT_EQ(seen[0].StageAfter, 1);
    Restart();
    EXPECT_EQ(buildings().GetBuildingData(1).Level, 10);
    EXPECT_EQ(buildings().GetBuildingData(1).Stage, 1);
}

TEST_F(BuildingDataManagerTest, UpgradeFailsAtTheTopOrWithoutGems) {
    CommonDataCollection::SetGems(5);
    EXPECT_FALSE(buildings().UpgradeBuilding(1));  // level 1 costs 11
    EXPECT_EQ(buildings().GetBuildingData(1).Level, 1);
    SetLevel(25);
    CommonDataCollection::SetGems(1000);
    EXPECT_TRUE(buildings().IsMaxLevel(1));
    EXPECT_FALSE(buildings().UpgradeBuilding(1));
    EXPECT_EQ(CommonDataCollection::Gems(), 1000);
    EXPECT_EQ(buildings().GetBuildingData(1).Level, 25);
}

TEST_F(BuildingDataManagerTest, ResidentsAreASetAndEveryChangeIsAnnounced) {
    std::vector<bool> seen;
    BusSubscription sub = MessageBus::Instance().Subscribe<Messages::PlanetResidentChange>(
        [&](const Messages::PlanetResidentChange& m) {
            EXPECT_EQ(m.AnimalId, 3);
            seen.push_back(m.IsActive);
        });
    buildings().AddResident(1, 3);
    // The repeated add leaves one resident but still publishes, hence two true entries in the list
    // below.
    buildings().AddResident(1, 3);
    EXPECT_EQ(buildings().GetBuildingData(1).Residents.size(), 1u);
    buildings().RemoveResident(1, 3);
    EXPECT_TRUE(buildings().GetBuildingData(1).Residents.empty());
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace bz::test
