// Hashes collection names into store keys and encrypts what is stored under them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/Singleton.h"
#include "persistence/store/PrefsStore.h"

namespace bz {

class ResilientPrefsStore;

// Appended to a store key (or a save-file name) when an unreadable entry is put aside.
inline constexpr std::string_view kQuarantineSuffix = ".quarantined-";

class PersistenceManager final : public Singleton<PersistenceManager> {
public:
    // Installs the store, the app data folder (for the file storage) and the password.
    // The engine does this once at start; tests and tools with their own store.
    // previous: passwords of earlier versions, tried when the current one does not open an
    // entry.
    void Configure(std::unique_ptr<IPrefsStore> store, std::filesystem::path dataDir,
                   std::string password, std::vector<std::string> previous = {});
    // Opens dataDir/prefs.sqlite (kept in memory too, so a refusing disk never stops the
    // game) and reads the password from the deployment settings.
    void ConfigureDefault(const std::filesystem::path& dataDir);

    // Storage upkeep of the game's store; nothing for a plain store. nowMs is any steady
    // millisecond count: it paces the retries of refused writes and the backups.
    void StorageTick(int64_t nowMs);
    // Every change to disk now, the log folded into the file (pause and quit).
    void FlushStorage();
    // What the player should be told about the storage, once.
    std::optional<std::string> TakeStorageNotice();

    // False when the store did not take the write (already logged).
    bool SetPrefs(std::string_view key, std::string_view val);
    // None when never written. Throws std::invalid_argument when it does not decrypt.
    std::optional<std::string> GetPrefs(std::string_view key);
    void DeletePrefs(std::string_view key);

    bool SetFile(std::string_view key, std::string_view val);
    std::optional<std::string> GetFile(std::string_view key);
    void DeleteFile(std::string_view key);

    // Moves the raw stored text of an unreadable entry to a quarantine key (prefs) or a
    // quarantine file, so nothing is lost and the next start does not trip on it again.
    // Returns the name it was kept under.
    std::optional<std::string> QuarantinePrefs(std::string_view key);
    std::optional<std::filesystem::path> QuarantineFile(std::string_view key);

    // Writes between these two land in the store together, or not at all (a purchase is the
    // coins, the board and the purchase count). Nested batches join the outermost one.
    void BeginBatch();
    bool CommitBatch();

    // The stored form of a collection's text and back; entries are bound to their key.
    std::string SealEntry(std::string_view name, std::string_view plain);
    // Throws std::invalid_argument when the text does not open (damaged, forged, foreign).
    std::string OpenEntry(std::string_view name, std::string_view stored);
    // The same by the store key itself, for tools that walk every row.
    std::string OpenStoredRow(std::string_view storeKey, std::string_view stored);
    // Rows of the store that hold no collection (the install's salt).
    static bool IsInternalKey(std::string_view storeKey);

    std::string HashedKey(std::string_view key) const;
    std::filesystem::path FilePath(std::string_view key) const;
    IPrefsStore& Store();
    const std::filesystem::path& DataDir() const { return dataDir_; }
    // For tools that encrypt archives the same way; never log it.
    const std::string& Password();

private:
    friend class Singleton<PersistenceManager>;
    PersistenceManager() = default;
    void EnsureConfigured();
    ResilientPrefsStore* Resilient();

    bool Write(std::string key, std::optional<std::string> value);

    void EnsureEntryKeys();

    std::unique_ptr<IPrefsStore> store_;
    std::vector<std::string> previous_;
    // Derived from the current password first, then from the previous ones.
    std::vector<std::string> entryKeys_;
    // The salt of a fresh store, written with its first entry.
    std::optional<PrefsWrite> pendingSalt_;
    int batchDepth_ = 0;
    std::vector<PrefsWrite> batch_;
    std::filesystem::path dataDir_;
    std::string password_;
};

// One batch of store writes for the scope's life.
class StoreBatch final {
public:
    StoreBatch() { PersistenceManager::Instance().BeginBatch(); }
    ~StoreBatch() { PersistenceManager::Instance().CommitBatch(); }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;
};

// Writes a whole file so that a crash leaves either the old or the new content: temporary
// file, fsync, rename, fsync of the folder. False on failure (logged).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace bz
