/*
 * Writes a small set of CSV tables into the test's own folder and points the CSV loader there, so
 * that rule tests run on known numbers. Setup goes from the base fixture to the fake clock, the
 * tables, the random seed and the recording services. After that a test can rewrite the tables
 * with other settings, or drop the collections and managers to act out a restart. Teardown gives
 * the loader its usual assets root back.
 */
#include "RulesFixture.h"

#include <fstream>
#include <memory>

#include "numbers/RandomUtils.h"
#include "persistence/state/CollectionCatalog.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CSVLoader.h"

namespace bz::test {

namespace {

const std::map<std::string, std::string>& DefaultSettings() {
    static const std::map<std::string, std::string> settings{
        {"ad_gem_num", "10"},
        {"animal_gem_cost", "30"},
        {"free_coin_cache_count", "5"},
        {"free_coin_topup_int", "60"},
        {"free_coin_mutiplier", "2"},
        {"free_gems_daily_count", "3"},
        {"grid_init_num", "4"},
        {"grid_unlock_lv_int", "2"},
        {"box_int", "30"},
        {"box_unlock_lv", "3"},
        {"box_coin_mutiplier", "5"},
        {"box_coin_normal_ratio", "1"},
        {"box_coin_ad_ratio", "1"},
        {"box_animal_normaml_ratio", "1"},
        {"box_animal_ad_ratio", "1"},
        {"timewarp_mutiplier", "2"},
        {"timewarp_dur", "300"},
        {"click_booster_mutiplier", "3"},
        {"click_booster_dur", "120"},
        {"autoclicker_dur", "60"},
        {"automerger_dur", "90"},
        {"offline_base", "1"},
        {"offline_time_int", "300"},
        {"offline_time_limit", "7200"},
        {"offline_mutiplier", "0.5"},
        {"offline_min_unlock_lv", "2"},
        {"animal_coin_base", "1"},
        {"animal_coin_delta", "0.25"},
        {"animal_discount_base", "0"},
        {"animal_discount_delta", "0.05"},
        {"click_booster_base", "1"},
        {"click_booster_delta", "0.125"},
        {"click_critical_ratio_base", "0.25"},
        {"click_critical_ratio_delta", "0.0625"},
        {"click_critical_mutiplier_base", "2"},
        {"click_critical_mutiplier_delta", "0.75"},
        {"static_inter_int", "60"},
    };
    return settings;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps each "\n" as one byte on every platform. The stream closes when the
    // function returns, so the file is complete before the loader can read it.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

void RulesTest::WriteTables(const std::map<std::string, std::string>& overrides) {
    const auto csv = dir / "CSV";
    std::filesystem::create_directories(csv);

    std::string animals =
        "animal_id,building_id,name,level,price,price_coeff,coin_per_click,coin_per_sec,"
        "reward0,reward1,exp,sprite,shadow,json,model,desc\nid,b,n,l,p,c,t,s,r0,r1,e,sp,sh,j,m,d\n";
    for (int id = 1; id <= 12; ++id) {
        const std::string n = std::to_string(id);
        // For id 3 the row is "3,1,Animal3,3,300,0.5,3,30,1000,5,30,A#a,A#s,level_3,m,tip": price
        // 300, 3 coins per click, 30 per second and 30 exp. Tests count on these multiples of the
        // id.
        animals += n + ",1,Animal" + n + "," + n + "," + std::to_string(100 * id) + ",0.5," + n +
                   "," + std::to_string(10 * id) + ",1000,5," + std::to_string(10 * id) +
                   ",A#a,A#s,level_" + n + ",m,tip\n";
    }
    WriteFile(csv / "animal.csv", animals);

    // Lists inside one field are joined with '#'. Building 1 pairs stage levels 1, 10, 20 with
    // multipliers 0, 5, 10 and icons a, b, c, so a new stage needs an entry in all three lists.
    WriteFile(csv / "building.csv",
              "building_id,name,desc,level,max_level,multiplier,icon,max_count,map_res,animals\n"
              "id,n,d,l,m,mu,i,c,r,a\n"
              "1,Petland,d,1#10#20,25,0#5#10,a#b#c,10,map,1#2#3#4#5#6#7#8#9#10#11#12\n"
              "2,Second,d,1#5,10,0#10,a#b,10,map,1#2\n");

    std::string levelUp = "item_id,currency_id,name,price,coefficient,sprite\ni,c,n,p,k,s\n";
    for (int id = 1001; id <= 1006; ++id) {
        levelUp += std::to_string(id) + ",1,Item,10,0.5,A#i\n";
    }
    WriteFile(csv / "level_up.csv", levelUp);

    std::string levels = "level,exp,rewardnum\nl,e,r\n";
    for (int lv = 1; lv <= 40; ++lv) {
        levels += std::to_string(lv) + ",100,5\n";
    }
    WriteFile(csv / "player_lv.csv", levels);

    // Works on a copy, so one test's overrides never reach the shared defaults. A name that is not
    // among the defaults adds a row instead of changing one.
    std::map<std::string, std::string> settings = DefaultSettings();
    for (const auto& [name, value] : overrides) {
        settings[name] = value;
    }
    std::string base = "config_name,config_value\nname,value\n";
    for (const auto& [name, value] : settings) {
        base += name + "," + value + "\n";
    }
    WriteFile(csv / "base.csv", base);
    WriteFile(csv / "quiz.csv", "quiz_id,question,options,answer\nq,q,o,a\n0,Q?,A#B,0\n");

    CSVLoader::SetAssetsRoot(dir);
    // Comes after the files are written and the root is set, so that the next reader manager
    // starts from the new tables. The rule managers are not dropped here; Restart does that.
    AutoCsvReaderManager::DestroyInstance();
}

void RulesTest::SetUp() {
    ProcessTest::SetUp();
    SetClock(&clock);
    WriteTables({});
    // A fixed seed makes the random draws repeat from run to run.
    SharedRandom().Seed(12345);
    services.Install();
}

void RulesTest::TearDown() {
    // Done before the base teardown, so the loader no longer points into this test's folder by
    // then.
    CSVLoader::SetAssetsRoot(BZ_ASSETS_DIR);
    ProcessTest::TearDown();
}

void RulesTest::SetSettings(const std::map<std::string, std::string>& overrides) {
    // Each call starts again from the defaults, so a second call forgets the overrides of the
    // first.
    WriteTables(overrides);
}

// Leaves the tables, the clock and the random sequence as they are, so settings changed before a
// restart still hold after it.
void RulesTest::Restart() {
    ResetCollectionInstances();
    AnimalDataManager::DestroyInstance();
    PlayerDataManager::DestroyInstance();
    BuildingDataManager::DestroyInstance();
    CurrencyDataManager::DestroyInstance();
}

}  // namespace bz::test
