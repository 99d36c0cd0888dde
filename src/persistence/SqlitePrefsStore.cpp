#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <ctime>
#include <stdexcept>
#include <system_error>

#include "numbers/Clock.h"
#include "persistence/PrefsStore.h"

namespace bz {
namespace {

class Statement final {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(std::string("prefs store: cannot prepare statement: ") +
                                     sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Leaves the statement ready for the next use whatever happened.
class Use final {
public:
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string TimeStamp() {
    std::time_t seconds = static_cast<std::time_t>(GetClock().UtcMilliseconds() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// Opens the file and checks it really is a database; returns the SQLite error otherwise.
int OpenChecked(const std::filesystem::path& file, sqlite3** out) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        rc = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL;"
                          "PRAGMA synchronous=NORMAL;"
                          "CREATE TABLE IF NOT EXISTS prefs ("
                          " key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rc;
    }
    *out = db;
    return SQLITE_OK;
}

}  // namespace

struct SqlitePrefsStore::Impl {
    explicit Impl(sqlite3* handle)
        : db(handle),
          get(db, "SELECT value FROM prefs WHERE key = ?1"),
          set(db,
              "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
              " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
          del(db, "DELETE FROM prefs WHERE key = ?1"),
          keys(db, "SELECT key FROM prefs ORDER BY key"),
          begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          rollback(db, "ROLLBACK") {}
    ~Impl() = default;

    bool Run(const Statement& s, const char* what) {
        Use use(s);
        return Step(*use, what);
    }
    bool Step(sqlite3_stmt* stmt, const char* what) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            spdlog::error("prefs store: {} failed: {}", what, sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
    bool Write(const PrefsWrite& w) {
        if (w.value) {
            Use use(set);
            BindText(*use, 1, w.key);
            BindText(*use, 2, *w.value);
            return Step(*use, "write");
        }
        Use use(del);
        BindText(*use, 1, w.key);
        return Step(*use, "delete");
    }

    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    };
    sqlite3* db;
    // Declared after db so the statements are finalised before the connection closes.
    Closer closer{db};
    Statement get, set, del, keys, begin, commit, rollback;
};

SqlitePrefsStore::SqlitePrefsStore(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    sqlite3* db = nullptr;
    int rc = OpenChecked(file, &db);
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        std::filesystem::path aside = file;
        aside += ".unreadable-" + TimeStamp();
        for (int n = 2; std::filesystem::exists(aside); ++n) {
            aside = file;
            aside += ".unreadable-" + TimeStamp() + "-" + std::to_string(n);
        }
        std::filesystem::rename(file, aside);
        // A journal left beside a foreign file belongs to it, not to the new database.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path side = file;
            side += suffix;
            if (std::filesystem::exists(side, ec)) {
                std::filesystem::path sideAside = aside;
                sideAside += suffix;
                std::filesystem::rename(side, sideAside, ec);
            }
        }
        spdlog::error(
            "prefs store: {} is not a readable database; moved it to {} and started "
            "a new one",
            file.string(), aside.string());
        movedAside_ = aside;
        rc = OpenChecked(file, &db);
    }
    if (rc != SQLITE_OK) {
        throw std::runtime_error("prefs store: cannot open " + file.string() + ": " +
                                 sqlite3_errstr(rc));
    }
    impl_ = std::make_unique<Impl>(db);
}

SqlitePrefsStore::~SqlitePrefsStore() = default;

std::optional<std::string> SqlitePrefsStore::GetString(std::string_view key) {
    Use use(impl_->get);
    BindText(*use, 1, key);
    int rc = sqlite3_step(*use);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*use, 0));
        int size = sqlite3_column_bytes(*use, 0);
        return std::string(text ? text : "", static_cast<size_t>(size));
    }
    if (rc != SQLITE_DONE) {
        spdlog::error("prefs store: read failed: {}", sqlite3_errmsg(impl_->db));
    }
    return std::nullopt;
}

bool SqlitePrefsStore::SetString(std::string_view key, std::string_view value) {
    return impl_->Write(PrefsWrite{std::string(key), std::string(value)});
}

bool SqlitePrefsStore::DeleteKey(std::string_view key) {
    return impl_->Write(PrefsWrite{std::string(key), std::nullopt});
}

bool SqlitePrefsStore::Apply(std::span<const PrefsWrite> writes) {
    if (!impl_->Run(impl_->begin, "begin")) {
        return false;
    }
    for (const PrefsWrite& w : writes) {
        if (!impl_->Write(w)) {
            impl_->Run(impl_->rollback, "rollback");
            return false;
        }
    }
    if (!impl_->Run(impl_->commit, "commit")) {
        impl_->Run(impl_->rollback, "rollback");
        return false;
    }
    return true;
}

std::vector<std::string> SqlitePrefsStore::Keys() {
    std::vector<std::string> result;
    Use use(impl_->keys);
    while (sqlite3_step(*use) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*use, 0));
        result.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(*use, 0)));
    }
    return result;
}

}  // namespace bz
