// The game's store under a refusing or damaged disk: play goes on, nothing is lost.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string_view>

#include "PersistenceTestSupport.h"
#include "persistence/store/ResilientPrefsStore.h"

namespace bz::test {
namespace {

// A small tmpfs, so a full disk and a read-only folder are real. Needs root.
class Tmpfs final {
public:
    // The folder has to exist before it can be mounted on. A refused mount is only remembered in
    // mounted_, and the tests then skip themselves. Declare the Tmpfs after its TempDir, so that
    // it is unmounted before the folder is removed.
    Tmpfs(const std::filesystem::path& dir, const char* size) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    // Changes size and flags while the files stay in place. The flags replace the earlier ones, so
    // passing 0 makes a read-only mount writable again.
    bool Remount(unsigned long flags, const char* size) {
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | flags,
                       (std::string("size=") + size).c_str()) == 0;
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

// Opens a second, read-only connection, so the answer comes from the files and not from what a
// ResilientPrefsStore holds in memory.
std::optional<std::string> OnDisk(const std::filesystem::path& file, const std::string& key) {
    SqlitePrefsStore store(file, SqliteOpenMode::ReadOnly);
    return store.GetString(key);
}

void Smash(const std::filesystem::path& file, std::streamoff at, size_t bytes) {
    // Opening for both reading and writing keeps the existing content; an output stream alone
    // would empty the file first.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f << std::string(bytes, '\x5a');
}

TEST(ResilientStore, ADirectoryInTheFilesPlacePlaysOnAndWritesOnceItCan) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    // SQLite cannot open a directory as a database, so the store starts with nowhere to write.
    std::filesystem::create_directories(file);
    ResilientPrefsStore store(file);
    // True here means the change was accepted, not that it is on disk; Saved() tells the two
    // apart.
    EXPECT_TRUE(store.SetString("coins", "350"));
    EXPECT_EQ(store.GetString("coins"), "350");
    EXPECT_FALSE(store.Saved());
    const std::optional<std::string> notice = store.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("Progress can't be saved"), std::string::npos);
    EXPECT_FALSE(store.TakeNotice()) << "told once";

    std::filesystem::remove_all(file);
    // Time is handed in by the caller in milliseconds, so the test steps through the back-off
    // without sleeping. The obstacle is already gone here, but the next attempt is not due until a
    // later tick.
    store.Tick(1'000);
    EXPECT_FALSE(store.Saved()) << "waits for its back-off";
    store.Tick(2'000);
    EXPECT_TRUE(store.Saved());
    EXPECT_EQ(OnDisk(file, "coins"), "350");
    EXPECT_EQ(store.TakeNotice(), "Your progress is saved again.");
}

TEST(ResilientStore, AFullDiskHoldsChangesInMemoryAndBacksOffUntilThereIsRoom) {
    TempDir dir;
    Tmpfs disk(dir.path() / "disk", "96k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const auto file = dir.path() / "disk" / "prefs.sqlite";
    ResilientPrefsStore store(file, {.retryFirstMs = 100, .retryMaxMs = 400, .backupEveryMs = 1'000'000});
    const std::string big(8'000, 'x');
    // 40 rows of 8,000 bytes are 320,000 bytes, more than three times what the disk can hold, so
    // some of these writes must be refused.
    for (int i = 0; i < 40; ++i) {
        store.SetString("row" + std::to_string(i), big);
    }
    ASSERT_FALSE(store.Saved()) << "96 KiB cannot hold 320 KB";
    EXPECT_EQ(store.TakeNotice(), std::string(kCannotSaveNotice));
    EXPECT_EQ(store.GetString("row39"), big) << "play goes on with every change";

    store.Tick(50);
    EXPECT_FALSE(store.Saved());
    ASSERT_TRUE(disk.Remount(0, "4m"));
    // Waits are capped at 400 ms, so ticking up to 2,000 leaves time for several attempts after
    // the disk has grown.
    for (int64_t t = 100; t <= 2'000 && !store.Saved(); t += 100) {
        store.Tick(t);
    }
    ASSERT_TRUE(store.Saved());
    // Reads all rows from disk, those written before the disk filled up as well as those that were
    // held in memory.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(OnDisk(file, "row" + std::to_string(i)), big) << i;
    }
}

TEST(ResilientStore, AReadOnlyFolderKeepsTheSavedProgressAndSavesWhenWritableAgain) {
    TempDir dir;
    Tmpfs disk(dir.path() / "disk", "4m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const auto file = dir.path() / "disk" / "prefs.sqlite";
    {
        // The checkpoint moves the row from the log into the main file, and the scope closes the
        // store before the remount, as Linux refuses to make a mount read-only while a file on it
        // is open for writing.
        SqlitePrefsStore before(file);
        before.SetString("coins", "1200");
        before.Checkpoint();
    }
    ASSERT_TRUE(disk.Remount(MS_RDONLY, "4m"));
    ResilientPrefsStore store(file, {.retryFirstMs = 100});
    EXPECT_EQ(store.GetString("coins"), "1200");
    store.SetString("coins", "1500");
    EXPECT_TRUE(store.TakeNotice());
    EXPECT_FALSE(store.Saved());

    ASSERT_TRUE(disk.Remount(0, "4m"));
    // The tick matches retryFirstMs, so this is the first attempt after the refused write.
    store.Tick(100);
    ASSERT_TRUE(store.Saved());
    EXPECT_EQ(OnDisk(file, "coins"), "1500");
}

TEST(ResilientStore, ADamagedHeaderRestoresTheNewestBackupAndKeepsTheFileAside) {
    TempDir dir;
    FakeClock clock(1'766'592'000'000);  // 2025-12-24 16:00 UTC
    ScopedClock scoped(clock);
    const auto file = dir.path() / "prefs.sqlite";
    {
        ResilientPrefsStore store(file);
        store.SetString("coins", "100");
        ASSERT_TRUE(store.BackupNow(0));
        // The minute between the backups gives them different times, so the notice below shows
        // which one was used: 16:01 is the second.
        clock.Advance(60);
        store.SetString("coins", "200");
        ASSERT_TRUE(store.BackupNow(1));
        clock.Advance(60);
        // These two writes come after the last backup, so they are what the damage costs: coins
        // falls back to 200 and gems is gone.
        store.SetString("coins", "300");
        store.SetString("gems", "5");
    }
    // The header of a SQLite file is its first 100 bytes; without it none of the rows can be read
    // from the file.
    Smash(file, 0, 100);
    ResilientPrefsStore store(file);
    EXPECT_EQ(store.GetString("coins"), "200") << "the newer generation wins";
    EXPECT_FALSE(store.GetString("gems"));
    EXPECT_EQ(store.TakeNotice(),
              "Your save was damaged. It was restored from the backup of 2025-12-24 16:01 UTC.");
    EXPECT_TRUE(store.Saved());
    EXPECT_EQ(OnDisk(file, "coins"), "200");
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        aside += e.path().filename().string().starts_with("prefs.sqlite.damaged-") ? 1 : 0;
    }
    EXPECT_EQ(aside, 1);
}

TEST(ResilientStore, ADamagedDataPageKeepsTheReadableRowsOverTheBackup) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    const std::string filler(3'000, 'f');
    {
        ResilientPrefsStore store(file);
        // 60 rows of 3,000 bytes are about 180 KB, so the table spans many pages of 4,096 bytes
        // and one can break while others stay readable.
        for (int i = 0; i < 60; ++i) {
            store.SetString("k" + std::to_string(100 + i), filler);
        }
        // This key sorts before "k100", which puts it on an early page, away from the one that
        // gets damaged.
        store.SetString("a-common", "old");
        ASSERT_TRUE(store.BackupNow(0));
        store.SetString("a-common", "new");
        // Folds the log into the main file, because the search below reads that file's raw bytes
        // and a log left behind could still hold good copies of the pages.
        store.FlushAndCheckpoint();
    }
    // Breaks the last leaf page of the table (the highest keys); rows before it stay readable.
    std::streamoff leaf = -1;
    {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Starts at the second page, since the first begins with the file header. The first byte
        // of a table page is its type and 0x0a marks a leaf, so the last match wins; Smash then
        // overwrites just that byte.
        for (size_t page = 4096; page < bytes.size(); page += 4096) {
            leaf = bytes[page] == '\x0a' ? static_cast<std::streamoff>(page) : leaf;
        }
    }
    ASSERT_GT(leaf, 0);
    Smash(file, leaf, 1);
    ResilientPrefsStore store(file);
    EXPECT_EQ(store.GetString("a-common"), "new") << "rows read before the damage are newer";
    // Rows that can no longer be read from the file are filled in from the backup, so the result
    // is a mix of both sources.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(store.GetString("k" + std::to_string(100 + i)), filler) << "from the backup " << i;
    }
    EXPECT_TRUE(store.TakeNotice());
    store.SetString("gems", "9");
    EXPECT_TRUE(store.Saved()) << "writes land on the new file";
    EXPECT_EQ(OnDisk(file, "gems"), "9");
}

TEST(ResilientStore, APauseFoldsTheLogSoLosingItLosesNothing) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    ResilientPrefsStore store(file);
    for (int i = 0; i < 20; ++i) {
        store.SetString("k" + std::to_string(i), std::to_string(i));
    }
    store.FlushAndCheckpoint();
    // What a kill followed by a lost log leaves: the main file alone.
    const auto copy = dir.path() / "copy.sqlite";
    // Copies while the store is still open, because closing it could fold the log by itself and
    // hide a pause that did not. Under the new name SQLite finds no log beside the copy.
    std::filesystem::copy_file(file, copy);
    EXPECT_EQ(OnDisk(copy, "k19"), "19");
}

// A game session killed without a pause: a write, a pause, a write, a backup generation,
// a last write, then the kill (no destructor, no checkpoint: the last writes live only in
// prefs.sqlite-wal).
void PlayAndDie(const std::filesystem::path& file, bool backup) {
    // The session runs in a child process, so its end leaves the files just as a killed game
    // would, and the parent has no connection to them.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new ResilientPrefsStore(file);  // never destroyed: a kill runs nothing
        store->SetString("before-pause", "1");
        store->FlushAndCheckpoint();
        store->SetString("after-pause", "2");
        if (backup) {
            store->BackupNow(0);
        }
        store->SetString("after-backup", "3");
        // Skips destructors and exit handlers. A normal close would fold the log into the main
        // file and delete it, leaving nothing for the cases to harm.
        _exit(0);
    }
    int status = 0;
    // A failed ASSERT returns from this function only, and the caller goes on; its own check that
    // the log exists comes next.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What a lost or damaged log costs: the writes after the newest of the last pause and the last
// backup generation, and nothing older. The player is told when the backup is taken.
TEST(ResilientStore, ALostOrDamagedLogLosesOnlyWhatCameAfterThePauseOrBackup) {
    // One way to harm the log and what it should cost: harm gets the path of the log, kept and
    // lost are the keys expected afterwards, and told says whether the player gets a notice of a
    // restore.
    struct Case {
        const char* what;
        bool backup;
        std::function<void(const std::filesystem::path& wal)> harm;
        std::vector<const char*> kept;
        std::vector<const char*> lost;
        bool told;
    };
    auto remove = [](const std::filesystem::path& wal) {
        std::filesystem::remove(wal);
        std::filesystem::path shm = wal;
        // The extension of "prefs.sqlite-wal" is ".sqlite-wal", so this gives "prefs.sqlite-shm".
        // That file is the index of the log and has to go with it.
        shm.replace_extension(".sqlite-shm");
        std::filesystem::remove(shm);
    };
    // 32 bytes is the whole header of a SQLite log; without it SQLite uses none of the frames.
    auto smashHeader = [](const std::filesystem::path& wal) { Smash(wal, 0, 32); };
    auto smashLastFrame = [](const std::filesystem::path& wal) {
        // Hits the page data of the last frame, so its checksum no longer fits, while the file
        // keeps its length and the earlier frames stay whole.
        Smash(wal, static_cast<std::streamoff>(std::filesystem::file_size(wal)) - 100, 50);
    };
    // The pause puts "before-pause" into the main file, so no harm to the log can reach it.
    // "after-pause" lives in the log and in the backup if there is one, and "after-backup" in the
    // log alone.
    const std::vector<Case> cases{
        {"log intact",
         true,
         [](const auto&) {},
         {"before-pause", "after-pause", "after-backup"},
         {},
         false},
        {"log deleted, no backup",
         false,
         remove,
         {"before-pause"},
         {"after-pause", "after-backup"},
         false},
        {"log deleted", true, remove, {"before-pause", "after-pause"}, {"after-backup"}, true},
        {"log header damaged",
         true,
         smashHeader,
         {"before-pause", "after-pause"},
         {"after-backup"},
         true},
        // The frames before the damaged one still check out: only the last write goes.
        {"last frame damaged",
         true,
         smashLastFrame,
         {"before-pause", "after-pause"},
         {"after-backup"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeClock clock;
        // Installed before PlayAndDie forks, so the child takes its backup under the same fake
        // clock.
        ScopedClock scoped(clock);
        const auto file = dir.path() / "prefs.sqlite";
        PlayAndDie(file, c.backup);
        std::filesystem::path wal = file;
        // += extends the file name itself; /= would look for a file inside a folder called
        // prefs.sqlite.
        wal += "-wal";
        ASSERT_TRUE(std::filesystem::exists(wal));
        c.harm(wal);

        ResilientPrefsStore store(file);
        for (const char* key : c.kept) {
            EXPECT_TRUE(store.GetString(key).has_value()) << key;
        }
        for (const char* key : c.lost) {
            EXPECT_FALSE(store.GetString(key).has_value()) << key;
        }
        const std::optional<std::string> notice = store.TakeNotice();
        EXPECT_EQ(notice.has_value(), c.told) << notice.value_or("");
        if (c.told) {
            EXPECT_NE(notice->find("restored from the backup of"), std::string::npos) << *notice;
        }
        EXPECT_TRUE(store.Saved());
        // The search uses a string_view because kept holds plain pointers, and comparing those
        // would compare addresses instead of text.
        EXPECT_EQ(OnDisk(file, "after-pause").has_value(),
                  std::find(c.kept.begin(), c.kept.end(), std::string_view("after-pause")) !=
                      c.kept.end())
            << "what was taken from the backup is in the file again";
        // The store keeps this row for itself, so the game must not see it through GetString.
        EXPECT_FALSE(store.GetString(kWriteCountKey).has_value()) << "internal row";
    }
}

TEST(ResilientStore, BackupsAlternateAndTheToolSeesTheGameHoldingTheStore) {
    TempDir dir;
    FakeClock clock;
    ScopedClock scoped(clock);
    const auto file = dir.path() / "prefs.sqlite";
    {
        ResilientPrefsStore store(file, {.backupEveryMs = 1'000});
        EXPECT_TRUE(StoreIsInUse(file));
        store.SetString("coins", "1");
        // The first tick takes a backup at once, with coins at 1. The next is due 1,000 ms later,
        // so the tick at 500 adds none.
        store.Tick(0);
        clock.Advance(10);
        store.SetString("coins", "2");
        store.Tick(500);
        EXPECT_EQ(store.BackupFiles().size(), 1u) << "not due yet";
        store.Tick(1'000);
        clock.Advance(10);
        store.SetString("coins", "3");
        // Two generations are kept: this third backup, with coins at 3, takes the place of the one
        // with 1, and the list has the newest first.
        store.Tick(2'000);
        ASSERT_EQ(store.BackupFiles().size(), 2u);
        EXPECT_EQ(OnDisk(store.BackupFiles()[0], "coins"), "3");
        EXPECT_EQ(OnDisk(store.BackupFiles()[1], "coins"), "2") << "the older generation replaced";
    }
    // The closing brace above destroyed the store, which ends its hold on the file; the restore
    // below runs only after that.
    EXPECT_FALSE(StoreIsInUse(file));
    const std::vector<BackupGeneration> gens = ListBackups(file);
    ASSERT_EQ(gens.size(), 2u);
    // Index 1 is the older generation, so coins goes from 3 in the file back to 2.
    RestoreBackup(file, gens[1].file);
    EXPECT_EQ(OnDisk(file, "coins"), "2");
}

}  // namespace
}  // namespace bz::test
