// Saving the common data with every key set: serialise, encrypt, SQLite write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "numbers/BigNumber.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/CommonDataKey.h"
#include "persistence/store/PersistenceManager.h"

namespace {

// The library calls this function afresh for each repetition, so it sets up its own store and
// takes it down again at the end.
void SaveCommonDataWithEveryKeySet(benchmark::State& state) {
    std::random_device rd;
    // The random suffix keeps runs from sharing a database.
    auto dir = std::filesystem::temp_directory_path() / ("bz-bench-" + std::to_string(rd()));
    bz::PersistenceManager::Instance().Configure(
        std::make_unique<bz::SqlitePrefsStore>(dir / bz::kPrefsFileName), dir,
        "0123456789abcdefghijklmnopqrstuv");
    // The order matters: the store is configured first, then old collection instances are dropped,
    // and the collection is fetched last, so that it works on the new store.
    bz::ResetCollectionInstances();
    auto& common = bz::CommonDataCollection::Collection();
    for (const bz::CommonDataKeyInfo& key : bz::kCommonDataKeys) {
        // Each key gets a value of its declared type. A big number is stored as its printed text,
        // so it goes in as a string like the Text keys.
        switch (key.type) {
            case bz::CommonDataType::Bool:
                common.SetValue(key.name, true);
                break;
            case bz::CommonDataType::Int32:
                common.SetValue(key.name, int32_t{123456});
                break;
            case bz::CommonDataType::Int64:
                common.SetValue(key.name, int64_t{1'700'000'000'123});
                break;
            case bz::CommonDataType::Text:
                common.SetValue(key.name, std::string("5f2b9c1e-7a44-4e0b-9d0e-3c1a2b3c4d5e"));
                break;
            case bz::CommonDataType::BigNumber:
                common.SetValue(key.name, bz::BigNumber::Parse("123.4aa").ToString());
                break;
        }
    }
    for (auto _ : state) {
        common.Save();
    }
    // Length of the cached data as JSON text, not of what lands in the database. It is read before
    // the reset below, after which the reference must not be used.
    state.counters["bytes"] = static_cast<double>(common.CacheSpace().dump().size());
    bz::ResetCollectionInstances();
    // A memory store replaces the SQLite one before the directory is deleted, so the manager is
    // not left pointing at a removed file.
    bz::PersistenceManager::Instance().Configure(std::make_unique<bz::MemoryPrefsStore>(), dir,
                                                 "0123456789abcdefghijklmnopqrstuv");
    std::filesystem::remove_all(dir);
}
BENCHMARK(SaveCommonDataWithEveryKeySet)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
