/*
 * Holds the in-memory and the SQLite store to one contract, so tests that run on the memory store
 * also say something about the real one. Each contract test opens its own store in its own
 * temporary folder through the factory of its StoreKind. The tests at the end cover what only a
 * file can show: values that outlive the object, and a file that is not a database.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "PersistenceTestSupport.h"
#include "persistence/store/PrefsStore.h"

namespace bz {
namespace {

using test::TempDir;

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<IPrefsStore>(const std::filesystem::path&)> open;
};

class PrefsStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // Has to be declared before store_: the folder must exist when the store opens, and members
    // are destroyed in reverse, so the store closes before the folder goes.
    TempDir dir_;
    std::unique_ptr<IPrefsStore> store_ = GetParam().open(dir_.path() / "prefs.sqlite");
};

TEST_P(PrefsStoreContract, SetGetDeleteAndKeysInOrder) {
    EXPECT_EQ(store_->GetString("a"), std::nullopt);
    EXPECT_TRUE(store_->SetString("b", "two"));
    EXPECT_TRUE(store_->SetString("a", "one"));
    EXPECT_TRUE(store_->SetString("a", "uno"));
    EXPECT_TRUE(store_->SetString("empty", ""));
    EXPECT_EQ(store_->GetString("a"), "uno");
    EXPECT_EQ(store_->GetString("empty"), "");
    // Sorted by key and not by time of writing, as "b" was set first; "a" appears once although it
    // was set twice.
    EXPECT_EQ(store_->Keys(), (std::vector<std::string>{"a", "b", "empty"}));
    EXPECT_TRUE(store_->DeleteKey("a"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store_->DeleteKey("never-there"));
    EXPECT_EQ(store_->GetString("a"), std::nullopt);
}

TEST_P(PrefsStoreContract, KeysAndValuesAreDataNeverSql) {
    const std::string key = "x'); DROP TABLE prefs; --";
    // The length is given because a string built from the literal alone would end at the first
    // zero byte, as "nul". 22 also takes in the literal's closing zero, so the value has a zero
    // byte inside and one at its end.
    const std::string value = std::string("nul\0byte 'quote' \"dq\"", 22);
    EXPECT_TRUE(store_->SetString(key, value));
    EXPECT_EQ(store_->GetString(key), value);
    EXPECT_EQ(store_->Keys(), std::vector<std::string>{key});
}

TEST_P(PrefsStoreContract, ApplyWritesAndDeletesTogether) {
    store_->SetString("old", "1");
    // An entry with a value writes its key, and one with nullopt deletes it.
    std::vector<PrefsWrite> batch{{"new", "2"}, {"old", std::nullopt}};
    EXPECT_TRUE(store_->Apply(batch));
    EXPECT_EQ(store_->Keys(), std::vector<std::string>{"new"});
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PrefsStoreContract,
    ::testing::Values(StoreKind{"Memory",
                                [](const std::filesystem::path&) -> std::unique_ptr<IPrefsStore> {
                                    return std::make_unique<MemoryPrefsStore>();
                                }},
                      StoreKind{"Sqlite",
                                [](const std::filesystem::path& p) -> std::unique_ptr<IPrefsStore> {
                                    return std::make_unique<SqlitePrefsStore>(p);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefsStore, KeepsValuesAcrossReopening) {
    TempDir dir;
    // The folder "sub" does not exist yet, so the store has to create it.
    auto file = dir.path() / "sub" / "prefs.sqlite";
    {
        // The inner scope closes this store before the file is opened again.
        SqlitePrefsStore store(file);
        store.SetString("k", "v");
    }
    SqlitePrefsStore again(file);
    EXPECT_EQ(again.GetString("k"), "v");
    EXPECT_FALSE(again.MovedAside().has_value());
}

TEST(SqlitePrefsStore, MovesAFileThatIsNotADatabaseAsideAndStartsANewOne) {
    TempDir dir;
    FakeClock clock(1'700'000'000'000);  // 2023-11-14 22:13:20 UTC
    ScopedClock scoped(clock);
    auto file = dir.path() / "prefs.sqlite";
    const std::string junk(8192, 'J');
    // The temporary stream closes at the end of this statement, so all 8192 bytes are in the file
    // before the store opens it.
    std::ofstream(file) << junk;

    SqlitePrefsStore store(file);
    ASSERT_TRUE(store.MovedAside().has_value());
    EXPECT_EQ(store.MovedAside()->filename(), "prefs.sqlite.unreadable-20231114-221320");
    std::ifstream aside(*store.MovedAside());
    std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    // The file was moved as it was; its bytes must not be changed or cut short.
    EXPECT_EQ(kept, junk);
    EXPECT_TRUE(store.SetString("k", "v"));
    EXPECT_EQ(store.GetString("k"), "v");
}

}  // namespace
}  // namespace bz
