// PostgreSQL engine on libpq: a pool of connections, statements prepared once per connection.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "server/Database.h"

namespace bz::server {
namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Owns one libpq connection and remembers which statements it has prepared. It has no lock of its
// own: the pool lends it to one transaction at a time.
class PgConn {
public:
    explicit PgConn(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        // The server's message may quote the connection string (its password): keep only the kind.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The destructor does not run when a constructor throws, so the connection is closed
            // here; libpq hands back an object even for a failed attempt.
            PQfinish(conn_);
            throw StoreUnavailable("cannot connect to PostgreSQL");
        }
        Check(Result(PQexec(conn_, "SET client_min_messages TO warning")), "settings");
    }
    ~PgConn() { PQfinish(conn_); }
    PgConn(const PgConn&) = delete;
    PgConn& operator=(const PgConn&) = delete;

    bool Healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
    PGconn* Raw() { return conn_; }

    // Throws the store's error kinds for a failed result; returns it otherwise.
    Result Check(Result r, const char* what) {
        // libpq returns a null result when it could not send the command or ran out of memory;
        // that counts as a fatal error, with the message taken from the connection.
        ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return r;
        std::string state;
        if (r) {
            const char* s = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            if (s)
                state = s;
        }
        std::string why =
            std::string(what) + ": " + (r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // Checked before the SQLSTATE, because on a lost connection the state may be missing and
        // running again on it would be useless.
        if (!Healthy())
            throw StoreUnavailable("postgres connection lost: " + why);
        // 23505 unique key taken, 40001 serialization failure, 40P01 deadlock: run again.
        if (state == "23505" || state == "40001" || state == "40P01")
            throw StoreRetry(why);
        // Class 08 connection, 53 resources, 57 operator intervention (shutdown).
        if (state.rfind("08", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("57", 0) == 0)
            throw StoreUnavailable("postgres: " + why);
        throw std::runtime_error("postgres: " + why);
    }

    Result Simple(const char* sql) { return Check(Result(PQexec(conn_, sql)), sql); }

    // Statements are known by name alone, so two Sql constants with one name would both run the
    // text prepared first. The name is recorded only after PQprepare succeeded, so a failed
    // attempt is repeated next time.
    Result Prepared(const Sql& sql, const std::vector<Value>& params) {
        if (!prepared_.count(sql.name)) {
            Check(Result(PQprepare(conn_, sql.name, sql.text, 0, nullptr)), sql.name);
            prepared_.insert(sql.name);
        }
        // Both vectors get their full size up front: ptrs points into texts, and a reallocation
        // would leave those pointers dangling. A pointer left null is sent as SQL NULL. Values
        // travel as zero-terminated text, so they must not contain zero bytes.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> ptrs(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (auto n = std::get_if<int64_t>(&params[i]))
                texts[i] = std::to_string(*n);
            else if (auto s = std::get_if<std::string>(&params[i]))
                texts[i] = *s;
            else
                continue;
            ptrs[i] = texts[i].c_str();
        }
        return Check(Result(PQexecPrepared(conn_, sql.name, int(params.size()), ptrs.data(),
                                           nullptr, nullptr, 0)),
                     sql.name);
    }

private:
    PGconn* conn_;
    std::set<std::string> prepared_;
};

class PgTx final : public Tx {
public:
    explicit PgTx(PgConn& c) : c_(c) {}

    // Cells arrive in text format, so even integer columns become strings here and Row::Int parses
    // them.
    std::vector<Row> Query(const Sql& sql, const std::vector<Value>& params) override {
        Result r = c_.Prepared(sql, params);
        int rowsN = PQntuples(r.get()), cols = PQnfields(r.get());
        std::vector<Row> rows;
        rows.reserve(std::size_t(rowsN));
        for (int i = 0; i < rowsN; ++i) {
            Row row;
            row.cells.reserve(std::size_t(cols));
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r.get(), i, c))
                    row.cells.emplace_back(nullptr);
                else
                    row.cells.emplace_back(std::string(PQgetvalue(r.get(), i, c),
                                                       std::size_t(PQgetlength(r.get(), i, c))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    int64_t Exec(const Sql& sql, const std::vector<Value>& params) override {
        Result r = c_.Prepared(sql, params);
        // PQcmdTuples gives the row count as text, "3" for three rows, and an empty string for
        // commands that have none.
        const char* n = PQcmdTuples(r.get());
        return (n && *n) ? std::stoll(n) : 0;
    }
    void RunScript(const std::string& script) override { c_.Simple(script.c_str()); }
    // The lock belongs to the transaction, so COMMIT or ROLLBACK releases it. Processes exclude
    // each other only while they all use the same number.
    void LockSchema() override { c_.Simple("SELECT pg_advisory_xact_lock(424242)"); }

private:
    PgConn& c_;
};

// A pool that opens connections on demand, up to poolSize, and lends each to one Transact call.
class PostgresDatabase final : public Database {
public:
    PostgresDatabase(std::string conninfo, const DatabaseOptions& o)
        : conninfo_(std::move(conninfo)), options_(o) {
        // Opening the first connection now makes an unreachable server fail at start-up rather
        // than on the first request.
        idle_.push_back(std::make_unique<PgConn>(conninfo_));
        total_ = 1;
    }

    // Runs fn up to ten times, attempts 0 to 9, each with a newly acquired connection, and then
    // gives up with StoreUnavailable. A unique key that fn violates on every run ends the same
    // way. The write flag is ignored, as this engine takes no write lock up front.
    void Transact(bool, const std::function<void(Tx&)>& fn) override {
        for (int attempt = 0;; ++attempt) {
            auto conn = Acquire();
            try {
                conn->Simple("BEGIN");
                PgTx tx(*conn);
                try {
                    fn(tx);
                    conn->Simple(tx.rollback ? "ROLLBACK" : "COMMIT");
                } catch (...) {
                    // Ends the open transaction before the connection returns to the pool, or the
                    // next user would start inside it. The raw call skips Check, so a failing
                    // ROLLBACK cannot replace the exception being rethrown.
                    if (conn->Healthy())
                        PQclear(PQexec(conn->Raw(), "ROLLBACK"));
                    throw;
                }
            } catch (const StoreRetry&) {
                Release(std::move(conn));
                if (attempt >= 9)
                    throw StoreUnavailable("transaction kept conflicting");
                continue;
            } catch (...) {
                Release(std::move(conn));
                throw;
            }
            Release(std::move(conn));
            return;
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

    std::string Kind() const override { return "postgresql"; }

private:
    // Prefers an idle connection, then opens a new one, then waits up to five seconds for either
    // to become possible.
    std::unique_ptr<PgConn> Acquire() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                // PQstatus only reports what libpq already knows, without asking the server; a
                // connection that died while idle may pass here and fail at BEGIN.
                if (c->Healthy())
                    return c;
                --total_;
                continue;
            }
            if (total_ < options_.poolSize) {
                // The slot is reserved before unlocking, so other threads can use the pool during
                // the slow connect without exceeding poolSize. A failed connect gives the slot
                // back and wakes a waiter.
                ++total_;
                lock.unlock();
                try {
                    return std::make_unique<PgConn>(conninfo_);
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

    // A connection that broke is dropped; the next Acquire opens a fresh one.
    void Release(std::unique_ptr<PgConn> c) {
        std::lock_guard lock(mutex_);
        if (c->Healthy())
            idle_.push_back(std::move(c));
        else
            --total_;
        // Either outcome helps a waiter: an idle connection to take, or a free slot to open one
        // in.
        cv_.notify_one();
    }

    std::string conninfo_;
    DatabaseOptions options_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<PgConn>> idle_;
    // Connections idle, lent out or being opened; guarded by mutex_ like idle_.
    int total_ = 0;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& conninfo,
                                       const DatabaseOptions& options) {
    return std::make_unique<PostgresDatabase>(conninfo, options);
}

}  // namespace bz::server
