// The device's key-value store of texts, and the in-memory store used by tests and tools.
#pragma once

#include <filesystem>
#include <map>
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

// SQLite file, one row per key, WAL journal: a write that returned survives a killed process.
class SqlitePrefsStore final : public IPrefsStore {
public:
    // Opens or creates the database. A file that is not a database is moved aside under a
    // time-stamped name and a new one is started. Throws std::runtime_error when even that fails.
    explicit SqlitePrefsStore(const std::filesystem::path& file);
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::optional<std::filesystem::path> movedAside_;
};

// The file name of the prefs database inside the app data folder.
inline constexpr std::string_view kPrefsFileName = "prefs.sqlite";

}  // namespace bz
