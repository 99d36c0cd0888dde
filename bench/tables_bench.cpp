// Loading the balance tables and reading values that are already cached.
#include <benchmark/benchmark.h>

#include "tables/AutoCsvReaderManager.h"
#include "tables/CSVLoader.h"

namespace {

using bz::AutoCsvReaderManager;

void LoadAllSixTables(benchmark::State& state) {
    // The root has to be set before the first table is read.
    bz::CSVLoader::SetAssetsRoot(BZ_ASSETS_DIR);
    for (auto _ : state) {
        // Dropping the manager forces the tables to be loaded again in each pass; without it,
        // passes after the first would time cached reads. Freeing the old tables is part of the
        // measured time.
        AutoCsvReaderManager::DestroyInstance();
        auto& tables = AutoCsvReaderManager::Instance();
        benchmark::DoNotOptimize(tables.AnimalCSVAutoModelDic().size());
        benchmark::DoNotOptimize(tables.BuildingCSVAutoModelDic().size());
        benchmark::DoNotOptimize(tables.LevelUpCSVAutoModelDic().size());
        benchmark::DoNotOptimize(tables.PlayerLvCSVAutoModelDic().size());
        benchmark::DoNotOptimize(tables.QuizCSVAutoModelDic().size());
        benchmark::DoNotOptimize(tables.BaseCSVAutoModelNative().box_int);
    }
}
BENCHMARK(LoadAllSixTables)->Unit(benchmark::kMillisecond);

void ReadCachedAnimal(benchmark::State& state) {
    bz::CSVLoader::SetAssetsRoot(BZ_ASSETS_DIR);
    // Loads the table before timing starts, so the loop meets cached data.
    AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    int32_t id = 1;
    for (auto _ : state) {
        const auto& animal = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic().at(id);
        benchmark::DoNotOptimize(animal.exp);
        // Cycles through ids 1 to 45: 44 gives 45, and 45 gives 45 % 45 + 1 = 1. The table must
        // hold all of these ids, since the lookup uses at() and does not insert missing rows.
        id = id % 45 + 1;
    }
}
BENCHMARK(ReadCachedAnimal);

void ReadCachedPlayerLevel(benchmark::State& state) {
    bz::CSVLoader::SetAssetsRoot(BZ_ASSETS_DIR);
    AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic();
    int32_t level = 1;
    for (auto _ : state) {
        const auto& row = AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic().at(level);
        benchmark::DoNotOptimize(row.exp);
        // The same cycle over levels 1 to 300, with 300 going back to 1.
        level = level % 300 + 1;
    }
}
BENCHMARK(ReadCachedPlayerLevel);

void ReadCachedSetting(benchmark::State& state) {
    bz::CSVLoader::SetAssetsRoot(BZ_ASSETS_DIR);
    AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
    for (auto _ : state) {
        // The settings are one record, not a keyed table, so this times the access path without a
        // lookup by id.
        benchmark::DoNotOptimize(AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().box_int);
    }
}
BENCHMARK(ReadCachedSetting);

}  // namespace
