// The device's key-value store of texts, and the in-memory store used by tests and tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

// One change of a batch: a value to write, or none to delete the key.
struct PrefsWrite {
    std::string key;
    std::optional<std::string> value;
};

class IPrefsStore {
public:
    virtual ~IPrefsStore() = default;
    virtual std::optional<std::string> GetString(std::string_view key) = 0;
    // Each write is atomic on its own. False when the store could not take it (logged).
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    // All changes land, or none does.
    virtual bool Apply(std::span<const PrefsWrite> writes) = 0;
    // Every key, in key order.
    virtual std::vector<std::string> Keys() = 0;
};

class MemoryPrefsStore final : public IPrefsStore {
public:
    std::optional<std::string> GetString(std::string_view key) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool Apply(std::span<const PrefsWrite> writes) override;
    std::vector<std::string> Keys() override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Every row of a store, by key.
using PrefsRows = std::map<std::string, std::string, std::less<>>;

// A store that could not be opened; code is SQLite's primary result code (SQLITE_CANTOPEN,
// SQLITE_NOTADB, SQLITE_FULL...).
class PrefsStoreError final : public std::runtime_error {
public:
    PrefsStoreError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

enum class SqliteOpenMode {
    // Creates the file; one that is not a database is moved aside and a new one started.
    MoveAsideUnreadable,
    // Creates the file; anything wrong throws PrefsStoreError and touches nothing.
    Strict,
    // Never writes, never creates; also reads a database in a folder it cannot write.
    ReadOnly,
};

// True for the result codes that mean the file itself is damaged.
bool IsCorruptionCode(int code);

// SQLite file, one row per key, WAL journal: a write that returned survives a killed process.
class SqlitePrefsStore final : public IPrefsStore {
public:
    // Opens or creates the database. Throws PrefsStoreError when that fails.
    explicit SqlitePrefsStore(const std::filesystem::path& file,
                              SqliteOpenMode mode = SqliteOpenMode::MoveAsideUnreadable);
    ~SqlitePrefsStore() override;
    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

    std::optional<std::string> GetString(std::string_view key) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool Apply(std::span<const PrefsWrite> writes) override;
    std::vector<std::string> Keys() override;

    // Where the unreadable file was moved at open, if it was.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside_; }

    // SQLite's primary result code of the last failed operation (SQLITE_OK when none).
    int LastErrorCode() const;
    // Every row that can be read; false when reading stopped at an error (rows holds what was
    // read before it).
    bool ReadRows(PrefsRows& rows);
    // SQLite's structural check of the whole file.
    bool QuickCheck();
    // Folds the write-ahead log into the main file, so that file alone holds every write.
    bool Checkpoint();
    // Copies the whole database into target through a temporary file and a rename, so a crash
    // leaves the old copy or the new one; the copy records stampMs as its time.
    bool BackupTo(const std::filesystem::path& target, int64_t stampMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::optional<std::filesystem::path> movedAside_;
};

// The file name of the prefs database inside the app data folder.
inline constexpr std::string_view kPrefsFileName = "prefs.sqlite";

// The time a backup copy records (UTC milliseconds), or none when the file is not one.
std::optional<int64_t> BackupStampOf(const std::filesystem::path& backup);

// Moves a damaged database and its journal files aside under a time-stamped name; returns
// the new name of the main file.
std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file,
                                                    std::string_view why);

}  // namespace bz
