// SQLite engine: WAL, a pool of connections, statements prepared once per connection.
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/Database.h"

namespace bz::server {

namespace {

// $1 → ?1: SQLite's numbered parameters.
std::string ToSqliteParams(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '$' && p[1] >= '0' && p[1] <= '9')
            out += '?';
        else
            out += *p;
    }
    return out;
}

class SqliteConn {
public:
    SqliteConn(const std::string& path, bool fullSync) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreUnavailable("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        Run("PRAGMA journal_mode=WAL");
        Run(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        Run("PRAGMA foreign_keys=ON");
        // Pages through mmap and a bigger cache: most of a login's time was read() calls.
        Run("PRAGMA mmap_size=268435456");
        Run("PRAGMA cache_size=-32768");
        Run("PRAGMA temp_store=MEMORY");
        // The checkpointer thread copies the log into the file; a writer never waits for it.
        Run("PRAGMA wal_autocheckpoint=0");
    }
    ~SqliteConn() {
        for (auto& [name, stmt] : stmts_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    SqliteConn(const SqliteConn&) = delete;
    SqliteConn& operator=(const SqliteConn&) = delete;

    void Run(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string why = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            Fail(rc, why);
        }
    }

    [[noreturn]] void Fail(int rc, const std::string& why) {
        int primary = rc & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw StoreUnavailable("store busy: " + why);
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw StoreRetry(why);
        if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
            primary == SQLITE_CORRUPT || primary == SQLITE_READONLY)
            throw StoreUnavailable("store failure: " + why);
        throw std::runtime_error("sqlite: " + why);
    }

    sqlite3_stmt* Prepare(const Sql& sql) {
        auto it = stmts_.find(sql.name);
        if (it != stmts_.end())
            return it->second;
        std::string text = ToSqliteParams(sql.text);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(db_, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc, std::string(sql.name) + ": " + sqlite3_errmsg(db_));
        stmts_.emplace(sql.name, stmt);
        return stmt;
    }

    // Steps a statement to the end; rows into `out` when given.
    int64_t Step(const Sql& sql, const std::vector<Value>& params, std::vector<Row>* out) {
        sqlite3_stmt* stmt = Prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) {
            int idx = int(i + 1);
            const Value& v = params[i];
            int rc;
            if (auto n = std::get_if<int64_t>(&v))
                rc = sqlite3_bind_int64(stmt, idx, *n);
            else if (auto s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text(stmt, idx, s->data(), int(s->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(stmt, idx);
            if (rc != SQLITE_OK)
                Fail(rc, std::string(sql.name) + ": bind failed");
        }
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                Fail(sqlite3_extended_errcode(db_),
                     std::string(sql.name) + ": " + sqlite3_errmsg(db_));
            if (!out)
                continue;
            Row row;
            int n = sqlite3_column_count(stmt);
            row.cells.reserve(std::size_t(n));
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_NULL:
                        row.cells.emplace_back(nullptr);
                        break;
                    case SQLITE_INTEGER:
                        row.cells.emplace_back(int64_t(sqlite3_column_int64(stmt, c)));
                        break;
                    default: {
                        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                        row.cells.emplace_back(
                            std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, c))));
                    }
                }
            }
            out->push_back(std::move(row));
        }
        return sqlite3_changes64(db_);
    }

    sqlite3* db_ = nullptr;

private:
    std::unordered_map<std::string, sqlite3_stmt*> stmts_;
};

class SqliteTx final : public Tx {
public:
    explicit SqliteTx(SqliteConn& c) : c_(c) {}
    std::vector<Row> Query(const Sql& sql, const std::vector<Value>& params) override {
        std::vector<Row> rows;
        c_.Step(sql, params, &rows);
        return rows;
    }
    int64_t Exec(const Sql& sql, const std::vector<Value>& params) override {
        return c_.Step(sql, params, nullptr);
    }
    void RunScript(const std::string& script) override { c_.Run(script.c_str()); }
    // BEGIN IMMEDIATE already holds the one write lock of the file.
    void LockSchema() override {}

private:
    SqliteConn& c_;
};

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(std::string path, const DatabaseOptions& o)
        : path_(std::move(path)), options_(o) {
        // Open one at once so a bad path fails at start, not at the first request.
        idle_.push_back(std::make_unique<SqliteConn>(path_, options_.sqliteFullSync));
        total_ = 1;
        checkpointer_ = std::thread([this] { Checkpoints(); });
    }
    ~SqliteDatabase() override {
        {
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointCv_.notify_all();
        checkpointer_.join();
    }

    void Transact(bool write, const std::function<void(Tx&)>& fn) override {
        if (write) {
            // Writers queue here rather than in SQLite's busy handler, which sleeps in steps
            // of milliseconds. They share one connection: its page cache stays valid from one
            // write to the next, where a pooled connection finds it dropped after every
            // other connection's commit.
            std::lock_guard lock(writeMutex_);
            if (!writer_)
                writer_ = std::make_unique<SqliteConn>(path_, options_.sqliteFullSync);
            for (int attempt = 0; !RunTx(*writer_, true, fn); ++attempt)
                if (attempt >= 4)
                    throw StoreUnavailable("transaction kept conflicting");
            return;
        }
        for (int attempt = 0;; ++attempt) {
            auto conn = Acquire();
            bool done;
            try {
                done = RunTx(*conn, false, fn);
            } catch (...) {
                Release(std::move(conn));
                throw;
            }
            Release(std::move(conn));
            if (done)
                return;
            if (attempt >= 4)
                throw StoreUnavailable("transaction kept conflicting");
        }
    }

    bool Ping() override {
        try {
            static const Sql ping{"ping", "SELECT 1"};
            Transact(false, [](Tx& tx) { tx.Query(ping, {}); });
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::string Kind() const override { return "sqlite"; }

private:
    // False when the transaction lost a race and should run again.
    static bool RunTx(SqliteConn& conn, bool write, const std::function<void(Tx&)>& fn) {
        try {
            conn.Run(write ? "BEGIN IMMEDIATE" : "BEGIN");
            SqliteTx tx(conn);
            try {
                fn(tx);
                conn.Run(tx.rollback ? "ROLLBACK" : "COMMIT");
            } catch (...) {
                sqlite3_exec(conn.db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            return true;
        } catch (const StoreRetry&) {
            return false;
        }
    }

    // Checkpoints on a connection of their own, off the request path: passive ones, which copy
    // the log into the file (and sync both) while writers go on, so no commit waits for an
    // fsync (4 ms typical, 40 ms and more on a busy disk). The log starts over by itself at
    // the first write after a checkpoint has caught up, which needs a pause in writes as long
    // as a checkpoint. Under writes without such a pause it keeps growing, so past
    // kLogLimitFrames the writers are held for one pass over what the last one left (a copy of
    // a few hundred pages and two syncs). Each pass syncs the log first: a commit reaches the
    // disk within one pass interval plus a sync of being answered.
    void Checkpoints() {
        std::unique_ptr<SqliteConn> conn;
        int64_t heldPasses = 0;
        auto lastNote = std::chrono::steady_clock::now() - std::chrono::minutes(1);
        std::unique_lock lock(checkpointMutex_);
        for (;;) {
            checkpointCv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return stopping_; });
            bool last = stopping_;
            lock.unlock();
            try {
                if (!conn)
                    conn = std::make_unique<SqliteConn>(path_, options_.sqliteFullSync);
                int logFrames = 0, copied = 0;
                sqlite3_wal_checkpoint_v2(conn->db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                          &copied);
                if (last || logFrames > kLogLimitFrames) {
                    std::lock_guard writers(writeMutex_);
                    sqlite3_wal_checkpoint_v2(
                        conn->db_, nullptr,
                        last ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr,
                        nullptr);
                    if (!last)
                        ++heldPasses;
                }
                auto now = std::chrono::steady_clock::now();
                if (heldPasses > 0 && now - lastNote > std::chrono::minutes(1)) {
                    spdlog::info("store: writes held {} times for the log to start over (no pause "
                                 "in writes long enough for a checkpoint)",
                                 heldPasses);
                    heldPasses = 0;
                    lastNote = now;
                }
            } catch (const std::exception&) {
                conn.reset();  // try again next time
            }
            lock.lock();
            if (last)
                return;
        }
    }

    // About 270 MB of log at 4 KiB pages: some 6,500 logins of new users (ten pages each),
    // 3 s at 2,000 logins/s. Larger is worse: after a 1 GiB log started over, writes into the
    // file's old part (no longer in the page cache) were slow for seconds. The file keeps its
    // largest size while the server runs, because cutting it makes the next writer wait for
    // the file system to drop the pages; it is emptied at shutdown.
    static constexpr int kLogLimitFrames = 65536;

    std::unique_ptr<SqliteConn> Acquire() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return c;
            }
            if (total_ < options_.poolSize) {
                ++total_;
                lock.unlock();
                try {
                    return std::make_unique<SqliteConn>(path_, options_.sqliteFullSync);
                } catch (...) {
                    lock.lock();
                    --total_;
                    cv_.notify_one();
                    throw;
                }
            }
            if (!cv_.wait_for(lock, std::chrono::seconds(5),
                              [&] { return !idle_.empty() || total_ < options_.poolSize; }))
                throw StoreUnavailable("no free store connection");
        }
    }
    void Release(std::unique_ptr<SqliteConn> c) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
        cv_.notify_one();
    }

    std::string path_;
    DatabaseOptions options_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointCv_;
    bool stopping_ = false;
    std::thread checkpointer_;
    std::mutex writeMutex_;
    std::unique_ptr<SqliteConn> writer_;  // under writeMutex_
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<SqliteConn>> idle_;
    int total_ = 0;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, const DatabaseOptions& options) {
    return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace bz::server
