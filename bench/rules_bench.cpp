// The hot paths of the rules: one tap, the per-second income and an animal's price.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "numbers/Clock.h"
#include "numbers/RandomUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/PlayerDataManager.h"

namespace {

// A player of the shipped tables with ten residents and a few million coins.
struct Player {
    // The store is configured before the first value is set, so that coins, levels and residents
    // go to memory and not to a player's save. The fixed seed makes the random taps start from the
    // same sequence in each run.
    Player() : scoped(clock) {
        bz::PersistenceManager::Instance().Configure(std::make_unique<bz::MemoryPrefsStore>(),
                                                     std::filesystem::temp_directory_path(),
                                                     "rules-bench-store-password-32chr");
        bz::SharedRandom().Seed(1);
        bz::CommonDataCollection::SetGameUnlockLv(12);
        bz::CommonDataCollection::SetCoins(bz::BigNumber::Parse("3.5M"));
        for (int id = 1; id <= 10; ++id) {
            bz::BuildingDataManager::Instance().AddResident(1, id);
        }
        bz::AnimalDataManager::Instance().PitData();
    }
    // Must stay declared before scoped: members are built in declaration order and destroyed in
    // reverse, so the clock exists for as long as scoped refers to it.
    bz::FakeClock clock;
    bz::ScopedClock scoped;
};

Player& TestPlayer() {
    // Built on the first call and then shared by all benchmarks of the process, whichever of them
    // runs first. State changed by one, such as the coins earned by taps, is still there for the
    // next.
    static Player player;
    return player;
}

void BM_TapPath(benchmark::State& state) {
    TestPlayer();
    auto& player = bz::PlayerDataManager::Instance();
    auto& currency = bz::CurrencyDataManager::Instance();
    for (auto _ : state) {
        // Each pass is a whole tap: draw the coins, add them to the balance, then print the new
        // balance. The balance therefore changes while the loop runs, and the text printed is not
        // constant.
        const auto [critical, coins] = player.RandomTapCoins();
        currency.CoinsChange(coins, false);
        std::string text = bz::CommonDataCollection::Coins().ToString();
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(critical);
    }
}
BENCHMARK(BM_TapPath);

void BM_IdleCoinsTenResidents(benchmark::State& state) {
    TestPlayer();
    auto& player = bz::PlayerDataManager::Instance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.IdleCoins());
    }
}
BENCHMARK(BM_IdleCoinsTenResidents);

void BM_GetCoinPrice(benchmark::State& state) {
    TestPlayer();
    auto& board = bz::AnimalDataManager::Instance();
    for (auto _ : state) {
        // Nothing is bought between calls, so the same price is asked for in each pass.
        benchmark::DoNotOptimize(board.GetCoinPrice(7));
    }
}
BENCHMARK(BM_GetCoinPrice);

}  // namespace
