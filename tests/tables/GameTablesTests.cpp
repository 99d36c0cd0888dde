// The shipped balance tables load through the readers and hold together as a game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestAssets.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CSVLoader.h"

namespace bz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A fresh process reads the shipped assets folder.
class GameTablesTest : public test::ProcessTest {
protected:
    // Each table loads on its first use in a test, and the references handed out stay good for the
    // rest of that test.
    AutoCsvReaderManager& Tables() { return AutoCsvReaderManager::Instance(); }
};

// Every column of a shipped table is a field of its record and the other way round, so a
// misspelt header cannot silently leave a field at its default.
template <class T>
void ExpectHeadersMatchFields(const char* path) {
    SCOPED_TRACE(path);
    std::set<std::string> headers;
    const CSVTable table = CSVLoader::LoadCSV(path);
    // From file to record: a header that matches no field would have its whole column dropped
    // without an error.
    for (const std::string& header : table.Headers()) {
        headers.insert(header);
        EXPECT_NE(FindCsvColumn<T>(header), nullptr) << "column without a field: " << header;
    }
    // From record to file: a field whose column is missing would keep its default in every row.
    for (const auto& column : CsvFields<T>::columns) {
        EXPECT_TRUE(headers.count(std::string(column.name)))
            << "field without a column: " << column.name;
    }
}

TEST_F(GameTablesTest, EveryColumnIsAFieldAndEveryFieldAColumn) {
    ExpectHeadersMatchFields<AnimalCSVAutoModel>("CSV/animal");
    ExpectHeadersMatchFields<BuildingCSVAutoModel>("CSV/building");
    ExpectHeadersMatchFields<LevelUpCSVAutoModel>("CSV/level_up");
    ExpectHeadersMatchFields<PlayerLvCSVAutoModel>("CSV/player_lv");
    ExpectHeadersMatchFields<QuizCSVAutoModel>("CSV/quiz");

    // The base table holds one setting per row, so the names to compare are the config_name cells
    // and not the headers.
    std::set<std::string> settings;
    const CSVTable base = CSVLoader::LoadCSV("CSV/base");
    for (const CSVRecord& row : base.Records()) {
        const std::string& name = *row.GetField("config_name");
        EXPECT_NE(FindCsvColumn<BaseCSVAutoModel>(name), nullptr) << name;
        // insert reports false for a name already seen. The binder would accept the repeat and let
        // the later row win, so it has to be caught here.
        EXPECT_TRUE(settings.insert(name).second) << "set twice: " << name;
    }
    for (const auto& column : CsvFields<BaseCSVAutoModel>::columns) {
        EXPECT_TRUE(settings.count(std::string(column.name))) << "no row for " << column.name;
    }
}

TEST_F(GameTablesTest, AnimalsAreTheFortyFiveLevelsOfTheArtList) {
    const AnimalCSVAutoModelDict& animals = Tables().AnimalCSVAutoModelDic();
    // The art list is read from the source tree, not from the assets folder, and is compared with
    // the table line by line.
    std::ifstream tsv(std::string(BZ_SOURCE_DIR) + "/tools/art/animals.tsv");
    std::string line;
    // Skips the heading line, so that the first line read in the loop belongs to level 1.
    std::getline(tsv, line);
    int32_t expected = 0;
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::string level, sprite, name;
        std::getline(fields, level, '\t');
        std::getline(fields, sprite, '\t');
        std::getline(fields, name, '\t');
        // Counts the lines and serves as the id to look up: the seventh line must describe animal
        // 7, at level 7, with the json name "level_7".
        ++expected;
        SCOPED_TRACE(name);
        ASSERT_TRUE(animals.count(expected));
        const AnimalCSVAutoModel& a = animals.at(expected);
        EXPECT_EQ(std::to_string(a.level), level);
        EXPECT_EQ(a.animal_id, a.level);
        EXPECT_EQ(a.building_id, 1);
        EXPECT_EQ(a.name, name);
        // A sprite cell is a two-piece list, the atlas and then the sprite's name in it; the
        // shadow uses the same atlas with "_shadow" added.
        EXPECT_THAT(a.sprite, ElementsAre("AnimalAtlas", sprite));
        EXPECT_THAT(a.shadow, ElementsAre("AnimalAtlas", sprite + "_shadow"));
        EXPECT_EQ(a.json, "level_" + level);
        EXPECT_FALSE(a.model.empty());
        EXPECT_FALSE(a.desc.empty());
        EXPECT_THAT(a.desc, Not(HasSubstr("<comma>")));
        EXPECT_TRUE(a.price.IsPositive());
        EXPECT_TRUE(a.coin_per_click.IsPositive());
        EXPECT_TRUE(a.coin_per_sec.IsPositive());
        EXPECT_TRUE(a.reward0.IsPositive());
        EXPECT_GT(a.price_coeff, 0.0f);
        EXPECT_GT(a.reward1, 0);
        EXPECT_GT(a.exp, 0);
    }
    // Also catches a list that could not be opened: the loop would not run at all and the count
    // would stay 0.
    EXPECT_EQ(expected, 45);
    EXPECT_EQ(animals.size(), 45u);
}

TEST_F(GameTablesTest, EachAnimalCostsAndEarnsMoreThanTheOneBelow) {
    const AnimalCSVAutoModelDict& animals = Tables().AnimalCSVAutoModelDic();
    // Starts at 2 because each animal is compared with the one before it. Price and coins per
    // second must rise at every step, while coins per click and exp may stay level.
    for (int32_t id = 2; id <= 45; ++id) {
        SCOPED_TRACE(id);
        const AnimalCSVAutoModel& lower = animals.at(id - 1);
        const AnimalCSVAutoModel& a = animals.at(id);
        EXPECT_GT(a.price.CompareTo(lower.price), 0);
        EXPECT_GT(a.coin_per_sec.CompareTo(lower.coin_per_sec), 0);
        EXPECT_GE(a.coin_per_click.CompareTo(lower.coin_per_click), 0);
        EXPECT_GE(a.exp, lower.exp);
    }
    // The tutorial buys two chicks with the chick's unlock reward.
    const AnimalCSVAutoModel& chick = animals.at(1);
    // Two chicks come to the price times (2 + price_coeff). With a price of 100 and a coefficient
    // of 0.1 that is 210: 100 for the first and 110 for the second.
    EXPECT_GE(chick.reward0.CompareTo(chick.price * (2.0 + chick.price_coeff)), 0);
}

TEST_F(GameTablesTest, PetlandHousesEveryAnimal) {
    const BuildingCSVAutoModelDict& buildings = Tables().BuildingCSVAutoModelDic();
    ASSERT_TRUE(buildings.count(1));
    const BuildingCSVAutoModel& petland = buildings.at(1);
    // Stops the test on a wrong size, because front and back below need a list that is not empty.
    ASSERT_EQ(petland.level.size(), 5u);
    EXPECT_EQ(petland.level.front(), 1);
    EXPECT_TRUE(std::is_sorted(petland.level.begin(), petland.level.end()));
    // Level and multiplier are parallel lists, one multiplier for each level step, and the five
    // icons match them in number.
    EXPECT_EQ(petland.multiplier.size(), petland.level.size());
    EXPECT_THAT(petland.icon,
                ElementsAre("petland_1", "petland_2", "petland_3", "petland_4", "petland_5"));
    EXPECT_GE(petland.max_level, 100);
    EXPECT_GE(petland.max_level, petland.level.back());
    // A set serves two checks: quick lookup of every animal's id, and the size comparison at the
    // end, which fails if an id is listed twice.
    std::set<int32_t> residents(petland.animals.begin(), petland.animals.end());
    for (const auto& [id, animal] : Tables().AnimalCSVAutoModelDic()) {
        EXPECT_TRUE(residents.count(id)) << animal.name;
    }
    EXPECT_EQ(petland.animals.size(), residents.size());
}

TEST_F(GameTablesTest, UpgradeItemsAreTheSixBonuses) {
    const LevelUpCSVAutoModelDict& items = Tables().LevelUpCSVAutoModelDic();
    ASSERT_EQ(items.size(), 6u);
    int videoItems = 0;
    for (int32_t id = 1001; id <= 1006; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(items.count(id));
        const LevelUpCSVAutoModel& item = items.at(id);
        EXPECT_FALSE(item.name.empty());
        EXPECT_EQ(item.sprite.size(), 2u);
        // Only items with currency 1 carry a price and a growth coefficient to check; the others
        // count as video items.
        if (item.currency_id == 1) {
            EXPECT_GE(item.price, 1.0f);
            EXPECT_GT(item.coefficient, 0.0f);
        } else {
            ++videoItems;
        }
    }
    // Together with the next check this asks for both kinds among the six: at least one video item
    // and at least one that is bought.
    EXPECT_GE(videoItems, 1);
    EXPECT_LT(videoItems, 6);
}

TEST_F(GameTablesTest, PlayerLevelsRunWithoutGapsToAWall) {
    const PlayerLvCSVAutoModelDict& levels = Tables().PlayerLvCSVAutoModelDic();
    ASSERT_GE(levels.size(), 300u);
    int32_t expected = 1;
    for (const auto& [level, row] : levels) {
        // The dictionary iterates in file order, so this checks that the rows are sorted as well
        // as complete. Stopping here on a gap also means the row for level - 1 below is known to
        // exist.
        ASSERT_EQ(level, expected++);
        EXPECT_GT(row.exp, 0);
        EXPECT_GT(row.rewardnum, 0);
        // Level 1 has no row below it to compare with.
        if (level > 1) {
            EXPECT_GE(row.exp, levels.at(level - 1).exp);
        }
    }
    // Nobody leaves the last row, so no player level ever lacks one.
    EXPECT_GT(std::prev(levels.end())->second.exp, int64_t{1} << 62);
}

TEST_F(GameTablesTest, QuizIdsRunFromZeroWithoutGaps) {
    const QuizCSVAutoModelDict& quiz = Tables().QuizCSVAutoModelDic();
    ASSERT_GE(quiz.size(), 30u);
    int32_t expected = 0;
    std::set<std::string> questions;
    for (const auto& [id, row] : quiz) {
        SCOPED_TRACE(row.question);
        // Ids must equal their position, counted from 0, so a missing, repeated or misplaced row
        // ends the test at the first mismatch.
        ASSERT_EQ(id, expected++);
        EXPECT_TRUE(questions.insert(row.question).second);
        // Must hold before the two options are indexed below. The loader accepts more than two,
        // but the shipped table is held to exactly two.
        ASSERT_EQ(row.options.size(), 2u);
        EXPECT_NE(row.options[0], row.options[1]);
        // List cells keep "<comma>" as written, so options must not need one.
        EXPECT_THAT(row.options[0] + row.options[1], Not(HasSubstr("<comma>")));
        // Unlike a list piece, a plain text cell has its "<comma>" replaced on load, so one left
        // over here means a marker that was not recognised.
        EXPECT_THAT(row.question, Not(HasSubstr("<comma>")));
        EXPECT_TRUE(row.answer == 0 || row.answer == 1);
    }
    // This question has a comma in its text. A bare comma would split the cell, so finding one
    // here shows that the marker was turned back into a comma.
    EXPECT_THAT(quiz.at(50).question, HasSubstr("happy, what"));
}

TEST_F(GameTablesTest, SettingsAreSensible) {
    const BaseCSVAutoModel& base = Tables().BaseCSVAutoModelNative();
    EXPECT_GT(base.grid_init_num, 1);  // the tutorial fills pits 0 and 1
    EXPECT_LE(base.grid_init_num, 12);
    EXPECT_GT(base.grid_unlock_lv_int, 0);
    EXPECT_GT(base.animal_gem_cost, 0);
    EXPECT_GT(base.ad_gem_num, 0);
    EXPECT_GT(base.free_gems_daily_count, 0);
    EXPECT_GT(base.free_coin_topup_int, 0);
    EXPECT_GT(base.free_coin_cache_count, 0);
    EXPECT_GT(base.box_int, 0);
    // Single weights may be zero, but the sum may not, or no kind of box would have any share.
    const float weights = base.box_coin_normal_ratio + base.box_coin_ad_ratio +
                          base.box_animal_normaml_ratio + base.box_animal_ad_ratio;
    EXPECT_GT(weights, 0.0f);
    // The limit must be strictly longer than the interval; equal values fail.
    EXPECT_GT(base.offline_time_limit, base.offline_time_int);
    EXPECT_GT(base.offline_mutiplier, 0.0f);
    EXPECT_GE(base.offline_base, 1);
    for (int64_t duration :
         {base.timewarp_dur, base.click_booster_dur, base.autoclicker_dur, base.automerger_dur}) {
        EXPECT_GT(duration, 0);
    }
    // A multiplier of exactly 1 would change nothing, so these two must be above it, while the
    // offline one only has to be positive and may be a fraction.
    EXPECT_GT(base.timewarp_mutiplier, 1.0f);
    EXPECT_GT(base.click_booster_mutiplier, 1.0f);
    EXPECT_GT(base.static_inter_int, 0.0f);
}

}  // namespace
}  // namespace bz
