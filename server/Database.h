// The small SQL layer under the store: prepared statements, transactions, two engines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace bz::server {

// A statement known at build time. Parameters are written $1, $2, …; each engine
// prepares it once per connection. There is no way to run SQL built from input.
struct Sql {
    const char* name;
    const char* text;
};

using Value = std::variant<std::nullptr_t, int64_t, std::string>;

struct Row {
    std::vector<Value> cells;
    bool IsNull(std::size_t i) const { return std::holds_alternative<std::nullptr_t>(cells.at(i)); }
    int64_t Int(std::size_t i) const;
    std::string Text(std::size_t i) const;  // empty for null
};

// The store cannot answer now (down, busy, out of connections): the request may be retried.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A transaction lost a race (unique key taken meanwhile, serialization failure):
// Database::Transact runs it again from the start.
struct StoreRetry : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Tx {
public:
    virtual ~Tx() = default;
    virtual std::vector<Row> Query(const Sql& sql, const std::vector<Value>& params) = 0;
    // Rows changed.
    virtual int64_t Exec(const Sql& sql, const std::vector<Value>& params) = 0;
    std::optional<Row> QueryOne(const Sql& sql, const std::vector<Value>& params) {
        auto rows = Query(sql, params);
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    // Unparameterised statements: migrations only, never anything built from input.
    virtual void RunScript(const std::string& script) = 0;
    // Holds off other processes that migrate the same database until this transaction ends.
    virtual void LockSchema() = 0;
    // Undo everything of this transaction when the function returns.
    void Rollback() { rollback = true; }
    bool rollback = false;
};

class Database {
public:
    virtual ~Database() = default;
    // Runs fn in one transaction and commits unless fn asked for a rollback or threw.
    // A StoreRetry restarts fn (a few times); fn must therefore only touch the store
    // and its own locals. `write` takes the write lock up front where the engine has one.
    virtual void Transact(bool write, const std::function<void(Tx&)>& fn) = 0;
    virtual bool Ping() = 0;
    virtual std::string Kind() const = 0;
};

// "sqlite:PATH" or a plain path: SQLite in WAL mode. "postgresql://…" or "postgres://…"
// or "host=… dbname=…": PostgreSQL. Throws StoreUnavailable when it cannot open.
struct DatabaseOptions {
    int poolSize = 8;
    bool sqliteFullSync = false;
};
std::unique_ptr<Database> OpenDatabase(const std::string& url, const DatabaseOptions& options);
std::unique_ptr<Database> OpenSqlite(const std::string& path, const DatabaseOptions& options);
std::unique_ptr<Database> OpenPostgres(const std::string& conninfo, const DatabaseOptions& options);

}  // namespace bz::server
