/*
 * Stores string pairs in one SQLite table over a single connection. The constructor opens and
 * probes the file, may move a corrupt one aside and start anew, then hands the connection to Impl,
 * which prepares the repeated statements and closes the connection at the end. Reads and writes
 * borrow a prepared statement through a guard that resets it on scope exit. Failed writes,
 * transactions, bulk reads and checkpoints leave their primary SQLite code in a shared field,
 * which is worth reading right after the failed call. Backups are built in a temporary file and
 * renamed into place.
 */
#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <system_error>

#include "numbers/Clock.h"
#include "persistence/store/PrefsStore.h"

namespace bz {
namespace {

// Owns one prepared statement. Copying is off because two owners would finalise the same handle
// twice.
class Statement final {
public:
    // The persistent flag tells SQLite that the statement will be kept for long and reused. When
    // preparing fails SQLite leaves stmt_ null, so throwing here leaks nothing although the
    // destructor does not run.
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
    // Borrows the handle, so the Statement must outlive this guard.
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    ~Use() {
        // A SELECT stopped after its first row, as in GetString, would otherwise keep its read
        // transaction open and hold back checkpoints.
        sqlite3_reset(stmt_);
        // A reset keeps the bindings, and BindText leaves pointers to the caller's text in them.
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

// Binds without copying: SQLITE_STATIC requires the text to stay alive and unchanged until the
// guard clears the bindings. The size is passed along, so the view needs no terminator. Write
// passes std::string data, which is not null, so an empty value is stored as empty text and not as
// NULL.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// UTC down to the second, in an order that sorts by time: 86400000 ms becomes 86400 s and gives
// "19700102-000000".
std::string TimeStamp() {
    std::time_t seconds = static_cast<std::time_t>(GetClock().UtcMilliseconds() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// Opens the file and checks it really is a database; returns the SQLite error otherwise.
int OpenChecked(const std::filesystem::path& file, SqliteOpenMode mode, sqlite3** out) {
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    if (mode == SqliteOpenMode::ReadOnly) {
        rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) {
            // Opening alone does not read the content, so this query is what finds a file that is
            // no database or has no prefs table.
            rc = sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr);
        }
        // Damaged content is reported as it is, because ignoring the log would not mend it. Other
        // failures get the second try.
        if (rc != SQLITE_OK && rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) {
            // A read-only folder holds no shared-memory file for the log; read the file as it
            // stands instead (what a kill left in the log is then not seen).
            sqlite3_close_v2(db);
            db = nullptr;
            // With immutable=1 SQLite takes no locks and needs no side files. The parameter works
            // only in a URI, hence SQLITE_OPEN_URI in the next call.
            std::string uri = "file:" + file.string() + "?immutable=1";
            rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                 nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr);
            }
        }
    } else {
        rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
        if (rc == SQLITE_OK) {
            // Set before the first statement, since the set-up below may need a lock that another
            // connection holds. SQLite then retries for about 2000 ms before it reports busy.
            sqlite3_busy_timeout(db, 2000);
            // The first statement that reads the file also shows whether it is a database. In WAL
            // mode NORMAL syncs at checkpoints rather than at commits: a power cut may lose the
            // latest commits but leaves the database consistent.
            rc = sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL;"
                              "PRAGMA synchronous=NORMAL;"
                              "CREATE TABLE IF NOT EXISTS prefs ("
                              " key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;",
                              nullptr, nullptr, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        // The extended code of the connection says more than the open's own.
        if (db != nullptr && sqlite3_errcode(db) != SQLITE_OK) {
            rc = sqlite3_errcode(db);
        }
        // SQLite may return a connection even when opening fails, so it is closed here, after its
        // error code was read. Closing null does nothing.
        sqlite3_close_v2(db);
        // The low byte is the primary code, which callers can compare with the plain constants.
        return rc & 0xFF;
    }
    *out = db;
    return SQLITE_OK;
}

}  // namespace

// Accepts extended codes too: 267 (SQLITE_CORRUPT_VTAB) masked with 0xFF gives 11, SQLITE_CORRUPT.
bool IsCorruptionCode(int code) {
    code &= 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Reads back the stamp that BackupTo wrote. A missing file, an unreadable one and a database
// without a stamp give the same nullopt.
std::optional<int64_t> BackupStampOf(const std::filesystem::path& backup) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(backup, ec)) {
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    std::optional<int64_t> stamp;
    if (sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT stamp_ms FROM backup_info", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            stamp = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return stamp;
}

// Renames the store within its folder, for example "p.db" to "p.db.unreadable-19700102-000000",
// and returns the new path. The connection must be closed before this is called; OpenChecked does
// so when it fails.
std::optional<std::filesystem::path> MoveStoreAside(const std::filesystem::path& file,
                                                    std::string_view why) {
    std::error_code ec;
    std::filesystem::path aside = file;
    aside += "." + std::string(why) + "-" + TimeStamp();
    // Two moves within one second would get the same name, so later ones end in "-2", "-3" and so
    // on.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = file;
        aside += "." + std::string(why) + "-" + TimeStamp() + "-" + std::to_string(n);
    }
    // The main file goes first: if it cannot be moved, its log stays beside it and nothing has
    // changed.
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        return std::nullopt;
    }
    // A journal left beside a damaged file belongs to it, not to the next database.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        if (std::filesystem::exists(side, ec)) {
            // SQLite finds the log by the database name plus the suffix, so the moved files keep
            // matching names and can still be opened together.
            std::filesystem::path sideAside = aside;
            sideAside += suffix;
            std::filesystem::rename(side, sideAside, ec);
        }
    }
    return aside;
}

// Holds the connection, its prepared statements and the last error. Members are built in
// declaration order, so closer already owns the connection when the first statement is prepared
// and closes it if a later one throws.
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

    // For statements without parameters. The guard resets the statement after the step, so it can
    // be run again.
    bool Run(const Statement& s, const char* what) {
        Use use(s);
        return Step(*use, what);
    }
    // Steps once and records a failure. The message is read here, before the caller's guard resets
    // the statement.
    bool Step(sqlite3_stmt* stmt, const char* what) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            lastError = rc & 0xFF;
            spdlog::error("prefs store: {} failed: {}", what, sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
    // A write without a value means delete; an empty string is a value and is stored. Deleting an
    // absent key counts as success, because SQLite reports DONE for zero rows too.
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
    int lastError = SQLITE_OK;
    // Declared after db so the statements are finalised before the connection closes.
    Closer closer{db};
    Statement get, set, del, keys, begin, commit, rollback;
};

SqlitePrefsStore::SqlitePrefsStore(const std::filesystem::path& file, SqliteOpenMode mode) {
    std::error_code ec;
    if (mode != SqliteOpenMode::ReadOnly && file.has_parent_path()) {
        // The error is not looked at here: if the folder is missing, the open below fails and
        // reports it.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    sqlite3* db = nullptr;
    int rc = OpenChecked(file, mode, &db);
    // Only corruption leads to a move. A busy or inaccessible file may hold good data, so it falls
    // through to the throw below.
    if (mode == SqliteOpenMode::MoveAsideUnreadable && IsCorruptionCode(rc)) {
        movedAside_ = MoveStoreAside(file, "unreadable");
        if (!movedAside_) {
            throw PrefsStoreError("prefs store: cannot move the unreadable " + file.string() +
                                      " aside",
                                  rc);
        }
        spdlog::error(
            "prefs store: {} is not a readable database; moved it to {} and started "
            "a new one",
            file.string(), movedAside_->string());
        // Tried once more, now without the old file. A second failure is thrown, not moved aside
        // again.
        rc = OpenChecked(file, mode, &db);
    }
    if (rc != SQLITE_OK) {
        throw PrefsStoreError("prefs store: cannot open " + file.string() + ": " +
                                  sqlite3_errstr(rc),
                              rc);
    }
    try {
        // Preparing the statements also checks the columns: a prefs table without key or value
        // fails here and is reported as corrupt.
        impl_ = std::make_unique<Impl>(db);
    } catch (const std::exception& e) {
        // Impl owns the connection from its first member on, so it is closed already.
        throw PrefsStoreError(e.what(), SQLITE_CORRUPT);
    }
}

// Defined here because Impl is a complete type only in this file.
SqlitePrefsStore::~SqlitePrefsStore() = default;

// Returns nullopt both for an absent key and for a failed read. The failure is logged but does not
// change LastErrorCode.
std::optional<std::string> SqlitePrefsStore::GetString(std::string_view key) {
    Use use(impl_->get);
    BindText(*use, 1, key);
    int rc = sqlite3_step(*use);
    if (rc == SQLITE_ROW) {
        // The text is fetched before its size, so that the byte count belongs to the UTF-8 form.
        // The copy is made before the guard's reset ends the pointer's life.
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

// Applies the writes in order as one transaction, so for a repeated key the last write wins. An
// empty span commits an empty transaction and returns true.
bool SqlitePrefsStore::Apply(std::span<const PrefsWrite> writes) {
    // BEGIN IMMEDIATE takes the write lock now, so a competing writer is noticed before a row has
    // changed.
    if (!impl_->Run(impl_->begin, "begin")) {
        return false;
    }
    // The error that stopped the transaction is the one to report (a full disk must not read
    // as the rollback's "no transaction"; a failed commit may have rolled back already).
    auto fail = [this] {
        const int code = impl_->lastError;
        // Zero means that a transaction is still open. Rolling back without one would itself fail.
        if (sqlite3_get_autocommit(impl_->db) == 0) {
            impl_->Run(impl_->rollback, "rollback");
        }
        impl_->lastError = code;
        return false;
    };
    for (const PrefsWrite& w : writes) {
        if (!impl_->Write(w)) {
            return fail();
        }
    }
    if (!impl_->Run(impl_->commit, "commit")) {
        return fail();
    }
    return true;
}

// Success does not clear the code, so it is meaningful only after a call that records one.
// QuickCheck and BackupTo return false without setting it.
int SqlitePrefsStore::LastErrorCode() const {
    return impl_->lastError;
}

// Merges the table into rows: equal keys are overwritten, others stay. On failure the rows read so
// far remain, so the result must be checked. Preparing the statement may throw.
bool SqlitePrefsStore::ReadRows(PrefsRows& rows) {
    Statement all(impl_->db, "SELECT key, value FROM prefs");
    Use use(all);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(*use, 0));
        std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(*use, 0)));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(*use, 1));
        rows.insert_or_assign(std::move(k), std::string(value ? value : "",
                                                        static_cast<size_t>(
                                                            sqlite3_column_bytes(*use, 1))));
    }
    if (rc != SQLITE_DONE) {
        impl_->lastError = rc & 0xFF;
        return false;
    }
    return true;
}

bool SqlitePrefsStore::QuickCheck() {
    bool ok = false;
    char* error = nullptr;
    // A sound database yields the single row "ok"; otherwise the rows describe problems and ok
    // ends up false.
    int rc = sqlite3_exec(
        impl_->db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            *static_cast<bool*>(out) = values[0] != nullptr && std::string_view(values[0]) == "ok";
            return 0;
        },
        &ok, &error);
    sqlite3_free(error);
    return rc == SQLITE_OK && ok;
}

// TRUNCATE copies the log into the database file and cuts the log to zero bytes. Other connections
// still using the log can make this fail as busy.
bool SqlitePrefsStore::Checkpoint() {
    int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                       nullptr);
    if (rc != SQLITE_OK) {
        impl_->lastError = rc & 0xFF;
        spdlog::warn("prefs store: checkpoint failed: {}", sqlite3_errstr(rc));
        return false;
    }
    return true;
}

// Writes the copy beside the target, so a failure before the rename leaves the previous backup
// untouched.
bool SqlitePrefsStore::BackupTo(const std::filesystem::path& target, int64_t stampMs) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    // Removes what an interrupted backup may have left.
    std::filesystem::remove(temp, ec);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", impl_->db, "main");
        if (backup == nullptr) {
            rc = sqlite3_errcode(dest);
        } else {
            // -1 copies the remaining pages in a single call, and success is reported as DONE, not
            // OK.
            rc = sqlite3_backup_step(backup, -1);
            int finish = sqlite3_backup_finish(backup);
            // Finish must run even after a failed step, to release the backup. It does not repeat
            // a busy or locked result, so the step's own code is kept.
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    // The copied pages carry the WAL setting, which is switched off here. A backup_info table in
    // the source is copied too, so its old row is deleted before the new stamp goes in.
    if (rc == SQLITE_OK) {
        // A copy is read alone, without a log beside it.
        std::string sql =
            "PRAGMA journal_mode=DELETE;"
            "CREATE TABLE IF NOT EXISTS backup_info (stamp_ms INTEGER NOT NULL);"
            "DELETE FROM backup_info;"
            "INSERT INTO backup_info VALUES (" +
            std::to_string(stampMs) + ");";
        rc = sqlite3_exec(dest, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(dest);
    if (rc != SQLITE_OK) {
        spdlog::warn("prefs store: backup to {} failed: {}", target.string(), sqlite3_errstr(rc));
        std::filesystem::remove(temp, ec);
        return false;
    }
    // The flush comes before the rename so that the new name does not point to content still
    // waiting to be written.
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // Within one folder the rename replaces an existing target in one step.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        spdlog::warn("prefs store: cannot put the backup in place: {}", ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Sorted by the query in byte order, so "B" comes before "a".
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
