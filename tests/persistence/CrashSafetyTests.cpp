#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "PersistenceTestSupport.h"
#include "persistence/store/AESEncryptor.h"
#include "persistence/store/PersistenceManager.h"

namespace bz {
namespace {

using test::kTestPassword;

// Runs in the child: writes prefs entries and a save file of changing sizes until killed.
// Once every entry exists it says so on `ready_fd` (when given).
[[noreturn]] void WriteForever(const std::filesystem::path& dir, unsigned seed, int ready_fd = -1) {
    PersistenceManager& pm = PersistenceManager::Instance();
    pm.Configure(std::make_unique<SqlitePrefsStore>(dir / kPrefsFileName), dir, kTestPassword);
    std::mt19937 rng(seed);
    for (int i = 0; i < 100000; ++i) {
        ordered_json doc = ordered_json::object();
        doc["i"] = i;
        doc["pad"] = std::string(rng() % 20000, static_cast<char>('a' + i % 26));
        std::string text = doc.dump();
        pm.SetPrefs("Collection" + std::to_string(i % 3), text);
        if (i % 4 == 0) {
            pm.SetFile("FileCollection", text);
        }
        if (i == 2 && ready_fd >= 0) {
            [[maybe_unused]] ssize_t n = write(ready_fd, "r", 1);
        }
    }
    _exit(0);
}

// Every entry of the store and every save file decrypts and parses.
void ExpectEverythingReadable(const std::filesystem::path& dir, int round) {
    auto owned = std::make_unique<SqlitePrefsStore>(dir / kPrefsFileName);
    ASSERT_FALSE(owned->MovedAside().has_value()) << "round " << round;
    SqlitePrefsStore& store = *owned;
    PersistenceManager& pm = PersistenceManager::Instance();
    pm.Configure(std::move(owned), dir, kTestPassword);
    for (const std::string& key : store.Keys()) {
        if (PersistenceManager::IsInternalKey(key)) {
            continue;
        }
        std::string plain = pm.OpenStoredRow(key, store.GetString(key).value());
        EXPECT_TRUE(ordered_json::accept(plain)) << "round " << round << " key " << key;
    }
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(dir / "Files", ec)) {
        if (file.path().extension() != ".save") {
            continue;  // a temporary the kill left behind is not an entry
        }
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(ordered_json::accept(pm.OpenEntry("FileCollection", text.str())))
            << "round " << round;
    }
}

TEST(CrashSafety, AWriterKilledAtAnyMomentLeavesEveryEntryReadable) {
    test::TempDir dir;
    std::mt19937 rng(12345);
    for (int round = 0; round < 30; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteForever(dir.path(), static_cast<unsigned>(round));
        }
        usleep(static_cast<useconds_t>(1000 + rng() % 25000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ExpectEverythingReadable(dir.path(), round);
        if (HasFailure()) {
            return;
        }
    }
    // A busy machine may have killed every writer before it wrote much: the last one is killed
    // only after it has written every entry once, and the store must still hold all of them
    // (and the salt).
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        WriteForever(dir.path(), 99u, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(rng() % 5000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ExpectEverythingReadable(dir.path(), 30);
    EXPECT_EQ(SqlitePrefsStore(dir.path() / kPrefsFileName).Keys().size(), 4u);
}

}  // namespace
}  // namespace bz
