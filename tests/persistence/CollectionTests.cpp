/*
 * Exercises the dictionary, list, singleton and JSON collections against a replaceable store and a
 * clock that the tests move by hand. A change first runs the write-back check on the old state,
 * then alters the cache and leaves it marked as updated; Save writes the current state.
 * PersistenceManager seals the JSON text and puts it under the MD5 of the collection's name, in
 * the prefs store or in a file. Restart stands for the next launch, after which a new collection
 * object must rebuild its content from the stored text. The last tests swap in broken entries and
 * failing stores, and check that the collection keeps working and pending changes stay pending.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PersistenceTestSupport.h"
#include "persistence/store/AESEncryptor.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/collections/BaseListCollection.h"
#include "persistence/collections/BaseSingletonCollection.h"
#include "persistence/store/EntryCipher.h"
#include "persistence/store/MD5Encryptor.h"

namespace bz {
namespace {

using test::kTestPassword;

class TestDict final : public BaseDictCollection<int32_t, Storage::PLAYER_PREFS> {
public:
    // The base is built before force_, and its constructor already loads, so nothing in that load
    // can depend on the flag.
    explicit TestDict(bool force = false) : BaseDictCollection("TestDict"), force_(force) {}
    bool ForceSaved() const override { return force_; }

private:
    bool force_;
};

class TestList final : public BaseListCollection<std::string, Storage::PLAYER_PREFS> {
public:
    TestList() : BaseListCollection("TestList") {}
};

// This storage kind shares the prefs store with the PLAYER_PREFS collections, which is why Stored
// can look its entry up.
class TestSingleton final : public BaseSingletonCollection<std::string, Storage::SQLLITE> {
public:
    TestSingleton() : BaseSingletonCollection("TestSingleton") {}
};

class TestFileDict final : public BaseDictCollection<std::string, Storage::FILE> {
public:
    TestFileDict() : BaseDictCollection("TestFileDict") {}
};

class TestJson final : public BaseJsonCollection<Storage::PLAYER_PREFS> {
public:
    TestJson() : BaseJsonCollection("TestJson") {}
};

class CollectionTest : public test::PersistenceTest {
protected:
    // Reads through the manager, so the tests compare plain JSON; nullopt means that the store has
    // no such entry.
    std::optional<std::string> Stored(const std::string& name) { return Pm().GetPrefs(name); }
    // The store's keys without its own bookkeeping rows.
    std::vector<std::string> EntryKeys() {
        std::vector<std::string> keys = Store().Keys();
        // Sealing adds rows such as the salt, which would upset tests that count entries.
        std::erase_if(keys, [](const std::string& k) { return PersistenceManager::IsInternalKey(k); });
        return keys;
    }
};

TEST_F(CollectionTest, FreshStoreLoadsEmptyAndDefaults) {
    TestDict dict;
    TestList list;
    TestSingleton single;
    TestJson json;
    EXPECT_TRUE(dict.GetAllKeys().empty());
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(single.Get().has_value());
    EXPECT_EQ(json.GetValue<int32_t>("Gems", 7), 7);
    // An optional default lets a caller tell a missing member from one that holds a value.
    EXPECT_EQ(json.GetValue<std::optional<std::string>>("UserId", std::nullopt), std::nullopt);
    // Construction loads at the current game time; nothing is written by a load.
    EXPECT_EQ(dict.LastCacheTime(), 0.0f);
    EXPECT_FALSE(dict.UpdatedSinceLastCache());
    EXPECT_TRUE(Store().Keys().empty());
}

TEST_F(CollectionTest, WriteBackWaitsForTheQuietIntervalAndWritesTheStateBeforeTheChange) {
    TestDict dict;
    dict.Set("a", 1);
    clock_.Advance(5);
    dict.Set("b", 2);
    EXPECT_EQ(Stored("TestDict"), std::nullopt) << "two changes within 10 s store nothing";

    // The load at 0 s counts as the last cache time, so 5 + 5.5 = 10.5 s passes the 10 s limit.
    // The check runs before c is applied, so the text holds a and b only, and c leaves the
    // collection marked as updated.
    clock_.Advance(5.5);  // 10.5 s after the load
    dict.Set("c", 3);
    EXPECT_EQ(Stored("TestDict"), R"({"a":1,"b":2})") << "the triggering change is not in it";
    EXPECT_EQ(dict.LastCacheTime(), 10.5f);
    EXPECT_TRUE(dict.UpdatedSinceLastCache());

    dict.Save();
    EXPECT_EQ(Stored("TestDict"), R"({"a":1,"b":2,"c":3})");
    EXPECT_FALSE(dict.UpdatedSinceLastCache());
}

TEST_F(CollectionTest, IntervalMustBeExceededNotJustReached) {
    TestDict dict;
    dict.Set("a", 1);
    // The collection has a pending change here, so only the strict comparison holds the write
    // back: exactly 10 s is not enough.
    clock_.Advance(10);
    dict.Set("b", 2);
    EXPECT_EQ(Stored("TestDict"), std::nullopt);
}

TEST_F(CollectionTest, ACleanCollectionIsNotRewrittenAfterTheInterval) {
    TestDict dict;
    clock_.Advance(30);
    dict.Set("a", 1);  // nothing changed since the load: no write-back
    EXPECT_EQ(Stored("TestDict"), std::nullopt);
}

TEST_F(CollectionTest, ForceSavedWritesThePreviousStateBeforeEveryChange) {
    TestDict dict(true);
    dict.Set("a", 1);
    // Neither a pending change nor elapsed time is needed with the flag on, so even the first
    // change writes. The stored text stays one change behind the cache until Save is called.
    EXPECT_EQ(Stored("TestDict"), "{}");
    dict.Set("b", 2);
    EXPECT_EQ(Stored("TestDict"), R"({"a":1})");
    dict.Remove("a");
    EXPECT_EQ(Stored("TestDict"), R"({"a":1,"b":2})");
    dict.ClearAll();
    EXPECT_EQ(Stored("TestDict"), R"({"b":2})");
}

TEST_F(CollectionTest, ReadsNeverRunTheCheck) {
    TestDict dict;
    dict.Set("a", 1);
    // The write is long overdue by now, with a pending, yet none of the reads below may trigger
    // it.
    clock_.Advance(60);
    EXPECT_TRUE(dict.Contains("a"));
    EXPECT_EQ(dict.Get("a"), 1);
    EXPECT_EQ(dict.GetIfContains("zz", 9), 9);
    EXPECT_EQ(dict.GetAll(), std::vector<int32_t>{1});
    EXPECT_EQ(Stored("TestDict"), std::nullopt);
}

TEST_F(CollectionTest, DictionaryKeepsInsertionOrderAndReportsMissingKeys) {
    TestDict dict;
    dict.Set("10", 1);
    dict.Set("2", 2);
    // Replacing the value of "10" leaves it in first place, and removing "2" closes the gap. The
    // keys are texts that look like numbers, so sorting in either way would put "7" or "1" ahead
    // and fail the checks.
    dict.Set("10", 3);  // replacing keeps the place
    dict.Set("7", 4);
    dict.Remove("2");
    EXPECT_EQ(dict.GetAllKeys(), (std::vector<std::string>{"10", "7"}));
    EXPECT_EQ(dict.GetAll(), (std::vector<int32_t>{3, 4}));
    EXPECT_THROW(dict.Get("2"), std::out_of_range);
    dict.SetAndSave("1", 5);
    // The order must survive the round trip through the stored text, not just live in the cache.
    Restart();
    TestDict again;
    EXPECT_EQ(again.GetAllKeys(), (std::vector<std::string>{"10", "7", "1"}));
}

TEST_F(CollectionTest, ListOperationsAndTheirErrors) {
    TestList list;
    list.AddRange({"b", "c"});
    list.Prepend("a");
    list.Append("e");
    list.Insert(3, "d");
    list.Append("b");
    // Before this the list is a, b, c, d, e, b; only the b at index 1 goes, and the one at the end
    // stays.
    list.Remove("b");  // the first equal element only
    EXPECT_EQ(list.GetAll(), (std::vector<std::string>{"a", "c", "d", "e", "b"}));
    list.RemoveAt(0);
    EXPECT_EQ(list.Get(0), "c");
    // Four elements are left, so index 4 is out of range for Get and RemoveAt, yet for Insert it
    // is the position just past the end and appends.
    EXPECT_THROW(list.Get(4), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(4), std::out_of_range);
    EXPECT_THROW(list.Insert(5, "x"), std::out_of_range);
    list.Insert(4, "end");  // at the end is fine
    list.Save();
    EXPECT_EQ(Stored("TestList"), R"(["c","d","e","b","end"])");
    list.ClearAll();
    list.Save();
    // An emptied list still has an entry, unlike a singleton without a model, whose entry is
    // deleted.
    EXPECT_EQ(Stored("TestList"), "[]");
}

TEST_F(CollectionTest, SingletonWithoutAModelDeletesItsEntry) {
    {
        TestSingleton single;
        single.Set("hello");
        single.Save();
        EXPECT_EQ(Stored("TestSingleton"), "\"hello\"");
        // Clears only the cached model; the stored entry goes with the Save that follows.
        single.Remove();
        single.Save();
        EXPECT_EQ(Stored("TestSingleton"), std::nullopt);
    }
    TestSingleton again;
    EXPECT_FALSE(again.Get().has_value());
}

TEST_F(CollectionTest, JsonRemoveDeletesEveryKey) {
    TestJson json;
    json.SetValue("a", int32_t{1});
    json.SetValue("b", true);
    // Takes no key and empties the whole object. The entry itself stays in the store as an empty
    // object.
    json.Remove();
    json.Save();
    EXPECT_EQ(Stored("TestJson"), "{}");
}

TEST_F(CollectionTest, JsonValuesComeBackThroughTheLooseConversion) {
    {
        TestJson json;
        json.SetValue("i", int32_t{7});
        // Too large for 32 bits, so it shows that the 64-bit value is written in full.
        json.SetValue("l", int64_t{5'000'000'000});
        json.SetValue("b", false);
        json.SetValue("t", std::string("12"));
        json.SetValue("none", std::optional<std::string>());
        json.Save();
        EXPECT_EQ(Stored("TestJson"), R"({"i":7,"l":5000000000,"b":false,"t":"12","none":null})");
    }
    // Forces the values to be read back from the text, where the exact C++ type they were set with
    // is gone.
    Restart();
    TestJson json;
    // Stored as a 32-bit integer, read back from the text as a 64-bit one, converted back.
    EXPECT_EQ(json.GetValue<int32_t>("i", 0), 7);
    EXPECT_EQ(json.GetValue<int64_t>("i", 0), 7);
    EXPECT_EQ(json.GetValue<int32_t>("t", 0), 12);
    // The stored number 7 is converted to the text "7", since the requested type decides the
    // result and not the stored kind.
    EXPECT_EQ(json.GetValue<std::optional<std::string>>("i", std::nullopt), "7");
    EXPECT_EQ(json.GetValue<bool>("i", false), true);
    EXPECT_EQ(json.GetValue<bool>("b", true), false);
    // A member set to none reads as absent.
    EXPECT_EQ(json.GetValue<int32_t>("none", 4), 4);
    EXPECT_EQ(json.GetValue("none", std::string("dflt")), "dflt");
}

TEST_F(CollectionTest, StoreKeyIsTheHashedNameAndTheValueTheEncryptedJson) {
    TestDict dict;
    dict.SetAndSave("a", 1);
    std::string key = MD5Encryptor::Encrypt("TestDict");
    ASSERT_EQ(EntryKeys(), std::vector<std::string>{key});
    // The entry is opened by the collection's name, not by its hashed key, because sealing ties
    // the text to that name.
    EXPECT_EQ(Pm().OpenEntry("TestDict", *Store().GetString(key)), R"({"a":1})");
}

TEST_F(CollectionTest, FileStorageWritesAnAtomicSaveFile) {
    {
        TestFileDict files;
        files.SetAndSave("k", "v");
    }
    // The file name is the hash of the collection's name, in a Files folder under the save
    // directory.
    auto path = dir_.path() / "Files" / (MD5Encryptor::Encrypt("TestFileDict") + ".save");
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(Pm().OpenEntry("TestFileDict", text.str()), R"({"k":"v"})");
    // A leftover temporary would mean that the write was not finished by a rename.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    // File storage must put no entry into the prefs store.
    EXPECT_TRUE(EntryKeys().empty());
    Restart();
    TestFileDict again;
    EXPECT_EQ(again.Get("k"), "v");
}

TEST_F(CollectionTest, OldFormatEntriesAreSealedAtFirstUseAlsoUnderAPreviousPassword) {
    const std::string newPassword = "NEWNEWNEWNEWNEWNEWNEWNEWNEWNEW12";
    auto owned = std::make_unique<MemoryPrefsStore>();
    // Moving the unique_ptr into the manager does not move the store itself, so this reference
    // stays valid while the manager owns it.
    MemoryPrefsStore& store = *owned;
    // One entry is written under the old password and the other under the new one, both in the old
    // format, so that loading has to handle each.
    store.SetString(MD5Encryptor::Encrypt("TestDict"), AESEncryptor::Encrypt(R"({"a":7})", kTestPassword));
    store.SetString(MD5Encryptor::Encrypt("TestJson"),
                    AESEncryptor::Encrypt(R"({"Gems":3})", newPassword));
    ResetCollectionInstances();
    Pm().Configure(std::move(owned), dir_.path(), newPassword, {kTestPassword});

    TestDict dict;
    EXPECT_EQ(dict.Get("a"), 7) << "an entry of the previous password still opens";
    TestJson json;
    EXPECT_EQ(json.GetValue<int32_t>("Gems", 0), 3);
    // No Save has been called: loading alone must have rewritten both entries in the sealed
    // format.
    for (const std::string& key : store.Keys()) {
        if (!PersistenceManager::IsInternalKey(key)) {
            EXPECT_TRUE(EntryCipher::IsSealed(*store.GetString(key))) << key;
        }
    }
    Restart();
    TestDict again;
    EXPECT_EQ(again.Get("a"), 7) << "sealed entries open on the next start";
}

// Bad stored texts: the collection starts empty and the raw text is kept under another key.
struct BadEntry {
    const char* what;
    std::function<std::string()> raw;
};

class UnreadableEntry : public CollectionTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(UnreadableEntry, IsQuarantinedAndTheCollectionStartsEmpty) {
    const std::string key = MD5Encryptor::Encrypt("TestDict");
    // The sealed text itself is dropped; the call matters for the salt it leaves in the store. In
    // a store without one, an old-format entry is taken over, as the previous test shows, and the
    // old-format case would not be refused.
    Pm().SealEntry("TestDict", "{}");  // a save of this version: its salt is made
    const std::string raw = GetParam().raw();
    Store().SetString(key, raw);

    TestDict dict;
    EXPECT_TRUE(dict.GetAllKeys().empty());
    std::vector<std::string> keys = EntryKeys();
    ASSERT_EQ(keys.size(), 1u);
    // Searching from position 0 only makes this a prefix test. With a single key left, it also
    // shows that the unreadable text no longer sits under the collection's own key.
    EXPECT_EQ(keys[0].rfind(key + ".quarantined-", 0), 0u) << keys[0];
    // The raw text must be kept unchanged, so that nothing is lost by starting empty.
    EXPECT_EQ(Store().GetString(keys[0]), raw);

    // The game goes on and the next save writes a good entry beside the kept one.
    dict.SetAndSave("a", 1);
    EXPECT_EQ(Stored("TestDict"), R"({"a":1})");
    EXPECT_EQ(EntryKeys().size(), 2u);
}

// The cases fail at different stages: some cannot be decoded or decrypted, others open correctly
// but hold broken JSON, a list where an object is needed, or a value that does not fit int32_t.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableEntry,
    ::testing::Values(
        BadEntry{"NotBase64", [] { return std::string("%%% not base64 %%%"); }},
        // An entry in the old format, written with the shipped password after this save
        // was sealed: a forgery, refused.
        BadEntry{"ForgedOldFormat",
                 [] { return AESEncryptor::Encrypt(R"({"a":999999})", kTestPassword); }},
        BadEntry{"SealedForAnotherEntry",
                 [] { return PersistenceManager::Instance().SealEntry("OtherDict", R"({"a":1})"); }},
        BadEntry{"SealedWrongShape",
                 [] { return PersistenceManager::Instance().SealEntry("TestDict", "[1,2]"); }},
        BadEntry{"SealedTampered",
                 [] {
                     std::string t = PersistenceManager::Instance().SealEntry("TestDict", R"({"a":1})");
                     // A becomes B and any other character becomes A, so the text is sure to
                     // differ from the sealed one.
                     t[t.size() - 5] = t[t.size() - 5] == 'A' ? 'B' : 'A';
                     return t;
                 }},
        BadEntry{"WrongPassword",
                 [] { return AESEncryptor::Encrypt("{}", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"); }},
        BadEntry{"NotJson",
                 [] { return PersistenceManager::Instance().SealEntry("TestDict", "{\"a\":"); }},
        BadEntry{"WrongValueKind",
                 [] { return PersistenceManager::Instance().SealEntry("TestDict", R"({"a":"x"})"); }},
        BadEntry{"OutOfRange", [] {
                     // This is 2^32, which would wrap to 0 if it were cut to 32 bits instead of
                     // being range checked.
                     return PersistenceManager::Instance().SealEntry("TestDict", R"({"a":4294967296})");
                 }}),
    [](const auto& info) { return std::string(info.param.what); });

// A store that refuses writes, as a full disk would.
class RefusingStore final : public IPrefsStore {
public:
    // Answering that there is no entry lets the collection load as if on a new store, so only the
    // writes fail.
    std::optional<std::string> GetString(std::string_view) override { return std::nullopt; }
    bool SetString(std::string_view, std::string_view) override { return false; }
    bool DeleteKey(std::string_view) override { return false; }
    bool Apply(std::span<const PrefsWrite>) override { return false; }
    std::vector<std::string> Keys() override { return {}; }
};

TEST_F(CollectionTest, AWriteTheStoreRefusedStaysPending) {
    InstallStore(std::make_unique<RefusingStore>());
    TestDict dict;
    dict.SetAndSave("a", 1);
    // The store reports the refusal by returning false, so SetAndSave does not throw; the mark
    // must stay set for a later check or Save to try again.
    EXPECT_TRUE(dict.UpdatedSinceLastCache());
    EXPECT_EQ(dict.Get("a"), 1) << "the cache keeps its content";
}

TEST_F(CollectionTest, ATextThatIsNotUtf8DoesNotStopTheSaves) {
    TestJson json;
    // The byte 0xff cannot occur in UTF-8, and the JSON library's strict output mode would throw
    // on it.
    json.SetValue("name", std::string("Pixel\xff"));
    json.SetValue("Gems", int32_t{5});
    ASSERT_NO_THROW(json.Save());
    EXPECT_FALSE(json.UpdatedSinceLastCache());
    // The bad byte comes out as the three bytes of U+FFFD, and the member after it is still
    // written. A raw string literal would not do here, since it leaves the hex escapes
    // unprocessed.
    EXPECT_EQ(Stored("TestJson"), "{\"name\":\"Pixel\xEF\xBF\xBD\",\"Gems\":5}");
}

// A store that fails with an exception, as a broken database would.
class ThrowingStore final : public IPrefsStore {
public:
    std::optional<std::string> GetString(std::string_view) override { return std::nullopt; }
    bool SetString(std::string_view, std::string_view) override {
        throw std::runtime_error("disk I/O error");
    }
    bool DeleteKey(std::string_view) override { return false; }
    // Both ways of writing throw, so the save fails whichever one the manager uses.
    bool Apply(std::span<const PrefsWrite>) override { throw std::runtime_error("disk I/O error"); }
    std::vector<std::string> Keys() override { return {}; }
};

TEST_F(CollectionTest, ASaveThatThrowsLeavesTheChangePending) {
    InstallStore(std::make_unique<ThrowingStore>());
    TestDict dict;
    // The exception reaches the caller, by which time the change is already in the cache. The mark
    // may be cleared only after a write has succeeded, or this change would not be written again.
    EXPECT_THROW(dict.SetAndSave("a", 1), std::runtime_error);
    EXPECT_TRUE(dict.UpdatedSinceLastCache());
    EXPECT_EQ(dict.Get("a"), 1);
}

}  // namespace
}  // namespace bz
