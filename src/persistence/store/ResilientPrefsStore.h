// The game's store: the player never loses a session to the disk. Every row lives in memory,
// the SQLite file below is written through, and what the file could not take is written again
// later. Two alternating backup copies are kept beside the file and used when it is damaged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "persistence/store/PrefsStore.h"

namespace bz {

struct ResilientStoreOptions {
    // First wait before retrying a failed write or open; doubles up to the maximum.
    int64_t retryFirstMs = 2'000;
    int64_t retryMaxMs = 120'000;
    // How often a backup generation is made while playing.
    int64_t backupEveryMs = 5 * 60'000;
};

class ResilientPrefsStore final : public IPrefsStore {
public:
    explicit ResilientPrefsStore(std::filesystem::path file, ResilientStoreOptions options = {});
    ~ResilientPrefsStore() override;

    std::optional<std::string> GetString(std::string_view key) override;
    // The change is kept in memory whatever the disk says; true unless the key is empty.
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool Apply(std::span<const PrefsWrite> writes) override;
    std::vector<std::string> Keys() override;

    // Retries what waits, when its back-off has passed, and makes a backup when one is due.
    void Tick(int64_t nowMs);
    // Writes what waits now and folds the log into the main file (pause and quit).
    void FlushAndCheckpoint();
    // A backup generation now; false when the file is not open.
    bool BackupNow(int64_t nowMs);

    // True while every change is on disk.
    bool Saved() const { return pending_.empty() && file_ != nullptr; }
    // What the player should be told, once: a restore, or that progress can't be saved.
    std::optional<std::string> TakeNotice();

    const std::filesystem::path& File() const { return path_; }
    // The two backup generations, newest first when both exist.
    std::vector<std::filesystem::path> BackupFiles() const;

private:
    void OpenAtStart();
    bool TryOpen();
    void Recover(const std::string& why, PrefsRows salvaged);
    bool WriteThrough(std::span<const PrefsWrite> writes);
    bool FlushPending();
    void Failed(int code, int64_t nowMs);
    void Notice(std::string text);
    // Takes the newest backup when it holds later writes than the file (the file lost its log).
    void CatchUpFromBackup();
    std::vector<PrefsWrite> Counted(std::span<const PrefsWrite> writes);

    std::filesystem::path path_;
    ResilientStoreOptions options_;
    std::unique_ptr<SqlitePrefsStore> file_;
    PrefsRows rows_;
    // Keys whose memory value is not yet in the file.
    std::set<std::string, std::less<>> pending_;
    int64_t retryAtMs_ = 0;
    int64_t retryWaitMs_ = 0;
    int64_t lastTickMs_ = 0;
    int64_t nextBackupMs_ = 0;
    bool toldFailure_ = false;
    // Writes that reached the file, stored with each of them under kWriteCountKey.
    int64_t writeCount_ = 0;
    int lockFd_ = -1;
    std::optional<std::string> notice_;
};

// True while a game holds the store (the save tool must not write then).
bool StoreIsInUse(const std::filesystem::path& file);

// One backup generation beside a store file.
struct BackupGeneration {
    std::filesystem::path file;
    int64_t stampMs = 0;
    bool healthy = false;
};
// The generations beside file, newest first.
std::vector<BackupGeneration> ListBackups(const std::filesystem::path& file);
// One line per generation for the save tool; damaged ones start with "BAD".
std::vector<std::string> CheckBackups(const std::filesystem::path& file);
// Puts a healthy generation in the store's place; the current file is kept aside. Throws
// std::runtime_error when the generation is damaged or cannot be copied.
void RestoreBackup(const std::filesystem::path& file, const std::filesystem::path& backup);

// A row of the file itself, never seen through the store: it counts the file's writes, so a
// backup newer than the file shows that the file lost its log (deleted or damaged after a kill).
inline constexpr std::string_view kWriteCountKey = "store-writes";

// The notice shown while the disk refuses writes.
inline constexpr std::string_view kCannotSaveNotice = "Progress can't be saved: storage is full";

}  // namespace bz
