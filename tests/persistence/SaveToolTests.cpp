/*
 * Tests the functions that export, import, check and edit a save, first by calling them in the
 * test process and then, if BZ_SAVE_TOOL is defined, by running the tool as a child process.
 * FillSave writes a small known save through the game's own collections; the tests then damage,
 * replace or edit entries and read the result back. Collections keep loaded values in memory, so
 * Restart is called where the next read has to come from the store. The order of writes, restarts
 * and tool calls therefore matters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "PersistenceTestSupport.h"
#include "persistence/store/AESEncryptor.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/MD5Encryptor.h"
#include "persistence/state/MergeCountDataCollection.h"
#include "persistence/state/MergeDataCollection.h"
#include "persistence/store/ResilientPrefsStore.h"
#include "persistence/savetool/SaveArchive.h"
#include "persistence/savetool/SaveInspector.h"

namespace bz {
namespace {

class SaveToolTest : public test::PersistenceTest {
protected:
    // Gives the tests fixed values to compare with. The closing restart makes the next access load
    // from the store, so a test can damage an entry afterwards and have the game's own load meet
    // the damage.
    void FillSave() {
        CommonDataCollection::SetGems(42);
        CommonDataCollection::SetCoins(BigNumber::Parse("1.5K"));
        CommonDataCollection::SetUserId("u-1");
        MergeDataCollection::Instance().AddRange({MergePitData{true, 0, 3, 0, false, 0, 0}});
        MergeDataCollection::Instance().Save();
        BuildingDataCollection::Instance().SetAndSave("1", BuildingData{1, 2, 1, {4}, {}});
        Restart();
    }
    // An entry is stored under the MD5 form of its collection name, so the damage must go to that
    // key. The text is written to the store directly, past Pm(), and cannot be read back as an
    // entry.
    std::string Corrupt(const std::string& name) {
        std::string key = MD5Encryptor::Encrypt(name);
        Store().SetString(key, "garbage!");
        return key;
    }
};

TEST_F(SaveToolTest, ExportThenImportRestoresEveryCollection) {
    FillSave();
    std::string archive = ExportSaveArchive();
    SaveDump before = DumpSave();

    CommonDataCollection::SetGems(1);
    CommonDataCollection::SetMusicOn(false);
    CommonDataCollection::Collection().Save();
    // Not in the archive: gone after the import.
    Pm().SetPrefs("LevelUpDataCollection", R"({"9":9})");
    Restart();

    ImportSaveArchive(archive);
    EXPECT_EQ(DumpSave().collections, before.collections);
    EXPECT_EQ(CommonDataCollection::Gems(), 42);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "1.5K");
    EXPECT_EQ(Pm().GetPrefs("LevelUpDataCollection"), std::nullopt);
}

TEST_F(SaveToolTest, ImportRefusesDamagedOrNewerArchivesAndChangesNothing) {
    FillSave();
    ordered_json good = ordered_json::parse(ExportSaveArchive());
    CommonDataCollection::SetGems(7);
    Restart();
    auto keysBefore = Store().Keys();

    ordered_json flipped = good;
    std::string data = flipped["data"];
    // Swaps one character for another letter, so the archive still parses and the checksum has to
    // catch the change. Picking 'B' where an 'A' already stands makes sure the character really
    // differs.
    data[5] = data[5] == 'A' ? 'B' : 'A';
    flipped["data"] = data;
    ordered_json newer = good;
    newer["format"] = kSaveArchiveFormat + 1;

    struct Case {
        std::string text;
        const char* message;
    };
    // The messages tell the causes apart: altered data, a format one above the supported one, and
    // text that is no archive, whether it is JSON or not. The refusal has to come before the first
    // write, as the keys and the gems are compared after the loop.
    for (const Case& c : {Case{flipped.dump(), "checksum"}, Case{newer.dump(), "Update the game"},
                          Case{"{}", "not a save archive"}, Case{"junk", "not a save archive"}}) {
        try {
            ImportSaveArchive(c.text);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const SaveArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Store().Keys(), keysBefore);
    EXPECT_EQ(CommonDataCollection::Gems(), 7);
}

TEST_F(SaveToolTest, HostileDepthAndManyMembersNeitherCrashNorStall) {
    // 80,000 nested arrays in the common entry: put aside at load, the game starts.
    const std::string deep = std::string(80'000, '[') + std::string(80'000, ']');
    Pm().SetPrefs("CommonDataCollection", deep);
    Restart();
    EXPECT_EQ(CommonDataCollection::Gems(), 0);
    EXPECT_THROW(ImportSaveArchive(std::string(70'000, '[') + std::string(70'000, ']')),
                 SaveArchiveError);

    // A save with 100,000 members exports and imports in linear time.
    Restart();
    std::string many = "{";
    for (int i = 0; i < 100'000; ++i) {
        many += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    }
    Pm().SetPrefs("MergeCountDataCollection", many + "}");
    Pm().SetPrefs("CommonDataCollection", "{}");
    const std::string archive = ExportSaveArchive();
    Restart();
    ImportSaveArchive(archive);
    Restart();
    EXPECT_EQ(MergeCountDataCollection::Instance().Get("99999"), 99'999);
}

TEST_F(SaveToolTest, ExportRefusesAnUnreadableEntry) {
    FillSave();
    Corrupt("MergeDataCollection");
    // An import removes entries that the archive lacks, so an archive made without the broken
    // entry would delete it later. The export throws instead.
    EXPECT_THROW(ExportSaveArchive(), SaveArchiveError);
}

TEST_F(SaveToolTest, CheckFindsCorruptAndQuarantinedEntries) {
    FillSave();
    EXPECT_TRUE(CheckSave().Ok());
    Corrupt("BuildingDataCollection");
    SaveCheck bad = CheckSave();
    ASSERT_EQ(bad.problems.size(), 1u);
    EXPECT_EQ(bad.problems[0].rfind("BuildingDataCollection:", 0), 0u) << bad.problems[0];

    // CheckSave only reports, so the damaged entry is still in place until this first access since
    // the restart loads it. That turns one problem into one quarantined entry, and Ok() stays
    // false for it.
    BuildingDataCollection::Instance();  // the game's load puts it aside
    SaveCheck after = CheckSave();
    EXPECT_TRUE(after.problems.empty());
    ASSERT_EQ(after.quarantined.size(), 1u);
    EXPECT_NE(after.quarantined[0].find("(BuildingDataCollection)"), std::string::npos);
    EXPECT_FALSE(after.Ok());
}

TEST_F(SaveToolTest, GetAndSetUseTheKeysType) {
    FillSave();
    EXPECT_EQ(GetCommonValue("Gems"), "42");
    EXPECT_EQ(GetCommonValue("Coins"), "\"1.5K\"");
    EXPECT_EQ(GetCommonValue("UserId"), "\"u-1\"");
    EXPECT_EQ(GetCommonValue("MusicOn"), "true");
    EXPECT_EQ(GetCommonValue("InstallVersion"), "null");

    SetCommonValue("MusicOn", "false");
    // Five billion does not fit in 32 bits and is accepted here, while the same number is refused
    // for Gems below: the range depends on the key.
    SetCommonValue("PlayerExp", "5000000000");
    SetCommonValue("Coins", "1234567");
    SetCommonValue("UserRId", "\"quoted\"");
    EXPECT_EQ(CommonDataCollection::MusicOn(), false);
    EXPECT_EQ(CommonDataCollection::PlayerExp(), 5'000'000'000);
    // 1,234,567 is shown as 1.234M because further digits are cut; rounding would give 1.235M.
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "1.234M");
    EXPECT_EQ(CommonDataCollection::UserRId(), "quoted");

    // The type is not the only test: -1 gems, game level 0 and guide step 17 are well-formed
    // numbers outside their key's range. An unknown key is an error, not a new entry.
    for (auto [k, v] :
         {std::pair{"Gems", "x"}, std::pair{"Gems", "5000000000"}, std::pair{"MusicOn", "yes"},
          std::pair{"NoSuchKey", "1"}, std::pair{"Coins", "lots"}, std::pair{"Coins", "1..5K"},
          std::pair{"Coins", "-5"}, std::pair{"Gems", "-1"}, std::pair{"GameLv", "-2147483648"},
          std::pair{"GameLv", "0"}, std::pair{"GuideStep", "17"}}) {
        EXPECT_THROW(SetCommonValue(k, v), SaveToolError) << k << "=" << v;
    }
}

TEST_F(SaveToolTest, PutValidatesAndStoresTheCanonicalForm) {
    PutCollection("AdsDataCollection", R"({ "Inter_A" : 2 })");
    EXPECT_EQ(Pm().GetPrefs("AdsDataCollection"), R"({"Inter_A":2})");
    EXPECT_THROW(PutCollection("AdsDataCollection", R"({"Inter_A":"two"})"), SaveToolError);
    EXPECT_THROW(PutCollection("MergeDataCollection", R"({})"), SaveToolError);
    EXPECT_THROW(PutCollection("Nope", "{}"), SaveToolError);
    EXPECT_EQ(Pm().GetPrefs("AdsDataCollection"), R"({"Inter_A":2})");
}

#ifdef BZ_SAVE_TOOL
// Runs the tool in a shell and returns its exit code, or -1 if it did not exit normally, so that a
// crash cannot pass for the code 1 that tests expect. The password is set in the environment of
// this one command, and the quotes keep paths with spaces whole.
int RunTool(const std::filesystem::path& dataDir, const std::string& args) {
    std::string command = std::string("BZ_STORE_PASSWORD=") + test::kTestPassword + " '" +
                          BZ_SAVE_TOOL + "' --data-dir '" + dataDir.string() + "' " + args +
                          " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SaveToolTest, TheToolRoundTripsAnArchiveAndItsCheckFindsCorruption) {
    InstallStore(std::make_unique<SqlitePrefsStore>(dir_.path() / kPrefsFileName));
    FillSave();
    const auto archive = dir_.path() / "backup.txt";
    ASSERT_EQ(RunTool(dir_.path(), "export '" + archive.string() + "'"), 0);
    ASSERT_EQ(RunTool(dir_.path(), "check"), 0);

    CommonDataCollection::SetGems(1);
    // Drops the loaded collections before the import. If they were still in memory, the read below
    // could give the old 1 and not what the tool wrote.
    Restart();
    ASSERT_EQ(RunTool(dir_.path(), "import '" + archive.string() + "'"), 0);
    EXPECT_EQ(CommonDataCollection::Gems(), 42);

    Corrupt("MergeDataCollection");
    EXPECT_EQ(RunTool(dir_.path(), "check"), 1);
}

TEST_F(SaveToolTest, CheckOfADamagedFileChangesNothingAndWritesWaitForTheGameToClose) {
    const auto file = dir_.path() / kPrefsFileName;
    {
        SqlitePrefsStore store(file);
        store.SetString("x", "y");
    }
    {
        // Opening for both reading and writing keeps the file's length, where writing alone would
        // empty it. The 100 bytes replaced are the SQLite header, without which the file is not a
        // database.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f << std::string(100, 'Z');
    }
    const auto before = std::filesystem::file_size(file);
    EXPECT_EQ(RunTool(dir_.path(), "check"), 1);
    ASSERT_TRUE(std::filesystem::exists(file)) << "check must not move the file";
    EXPECT_EQ(std::filesystem::file_size(file), before);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1) << "no new store, nothing aside";

    std::filesystem::remove(file);
    // Has to stay in scope to the end: while it is open, the tool's set exits with 1, but its
    // check still exits with 0.
    ResilientPrefsStore game(file);
    EXPECT_EQ(RunTool(dir_.path(), "set Gems 5"), 1) << "the game holds the store";
    EXPECT_EQ(RunTool(dir_.path(), "check"), 0) << "reading is fine";
}
#endif

}  // namespace
}  // namespace bz
