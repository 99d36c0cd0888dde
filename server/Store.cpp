/*
 * Keeps users, sessions and the credit ledger in the database, with each login, exchange or credit
 * done in one transaction. Transact may run its function again after a clash, so results that
 * could carry over from a failed run are reset at the top of the function. Credits come in through
 * ProviderCredit and go out through Exchange; both change the user's totals and add a ledger row
 * together, and Audit compares the two. Migrate has to create the tables before the other
 * operations can work.
 */
#include "server/Store.h"

#include <array>
#include <chrono>
#include <stdexcept>

#include "server/Crypto.h"

namespace bz::server {
namespace {

// Versioned migrations, written in the SQL both engines speak. Never edit a shipped one:
// add the next version. {WITHOUT_ROWID} is SQLite's table kind that keeps rows in the key's
// tree (a login then writes half the pages); PostgreSQL has no such word and needs none.
struct Migration {
    int version;
    const char* script;
};
// Migrate runs these in array order, and a later script may build on an earlier one: the tables of
// version 2 refer to users from version 1.
constexpr std::array kMigrations{
    Migration{1, R"(
CREATE TABLE users (
    uid TEXT PRIMARY KEY,
    rid TEXT NOT NULL UNIQUE,
    credits BIGINT NOT NULL DEFAULT 0 CHECK (credits >= 0),
    credits_sum BIGINT NOT NULL DEFAULT 0,
    exchanged_sum BIGINT NOT NULL DEFAULT 0,
    utype TEXT NOT NULL DEFAULT 'u_unknown',
    app_pkg TEXT NOT NULL DEFAULT '', app_id TEXT NOT NULL DEFAULT '',
    app_version TEXT NOT NULL DEFAULT '', platform TEXT NOT NULL DEFAULT '',
    country TEXT NOT NULL DEFAULT '', language TEXT NOT NULL DEFAULT '', timezone BIGINT,
    idfa TEXT NOT NULL DEFAULT '', idfv TEXT NOT NULL DEFAULT '',
    gaid TEXT NOT NULL DEFAULT '', android_id TEXT NOT NULL DEFAULT '',
    os_version TEXT NOT NULL DEFAULT '', device_model TEXT NOT NULL DEFAULT '',
    device_name TEXT NOT NULL DEFAULT '',
    create_ms BIGINT NOT NULL, update_ms BIGINT NOT NULL,
    last_active_ms BIGINT, last_active_client_ms BIGINT, active_country TEXT
){WITHOUT_ROWID};
CREATE INDEX users_android_id ON users (android_id);
CREATE INDEX users_gaid ON users (gaid);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users (uid),
    created_ms BIGINT NOT NULL,
    expires_ms BIGINT NOT NULL
){WITHOUT_ROWID};
CREATE INDEX sessions_uid ON sessions (uid);
)"},
    Migration{2, R"(
CREATE TABLE exchanges (
    exchange_id TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users (uid),
    amount BIGINT NOT NULL CHECK (amount > 0),
    at_ms BIGINT NOT NULL
){WITHOUT_ROWID};
CREATE INDEX exchanges_uid ON exchanges (uid);
CREATE TABLE provider_credits (
    transaction_id TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users (uid),
    amount BIGINT NOT NULL CHECK (amount > 0),
    at_ms BIGINT NOT NULL
){WITHOUT_ROWID};
CREATE INDEX provider_credits_uid ON provider_credits (uid);
)"},
};

// The first string of an Sql must be unique in the program: the SQLite engine caches prepared
// statements by it, so a second text under a used name would run the first one. The ascending
// order here is what SchemaVersion relies on.
const Sql kVersions{"versions", "SELECT version FROM schema_migrations ORDER BY version"};
const Sql kAddVersion{"add_version",
                      "INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, $2)"};

// ReadUser picks these columns by position, from 0 for uid to 11 for update_ms. A change in their
// order or number has to be made in both places.
#define BZ_USER_COLUMNS                                                                          \
    "uid, rid, credits, credits_sum, exchanged_sum, app_pkg, app_id, country, platform, utype, " \
    "create_ms, update_ms"
const Sql kUserByUid{"user_by_uid", "SELECT " BZ_USER_COLUMNS " FROM users WHERE uid = $1"};
// The android_id index is not unique, so several users may share one; the one updated last is
// taken. The gaid lookup does the same.
const Sql kUserByAndroid{"user_by_android",
                         "SELECT " BZ_USER_COLUMNS
                         " FROM users WHERE android_id = $1 ORDER BY update_ms DESC LIMIT 1"};
const Sql kUserByGaid{"user_by_gaid",
                      "SELECT " BZ_USER_COLUMNS
                      " FROM users WHERE gaid = $1 ORDER BY update_ms DESC LIMIT 1"};
// The last parameter fills both create_ms and update_ms. The credit columns and utype are left to
// their defaults in the table.
const Sql kInsertUser{
    "insert_user",
    "INSERT INTO users (uid, rid, app_pkg, app_id, app_version, platform, country, language, "
    "timezone, idfa, idfv, gaid, android_id, os_version, device_model, device_name, create_ms, "
    "update_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, "
    "$17, $17)"};
// A fact the client did not send this time keeps its earlier value.
const Sql kUpdateUser{
    "update_user",
    "UPDATE users SET app_pkg = COALESCE(NULLIF($2, ''), app_pkg), "
    "app_id = COALESCE(NULLIF($3, ''), app_id), app_version = COALESCE(NULLIF($4, ''), "
    "app_version), "
    "platform = COALESCE(NULLIF($5, ''), platform), country = COALESCE(NULLIF($6, ''), country), "
    "language = COALESCE(NULLIF($7, ''), language), timezone = COALESCE($8, timezone), "
    "idfa = COALESCE(NULLIF($9, ''), idfa), idfv = COALESCE(NULLIF($10, ''), idfv), "
    "gaid = COALESCE(NULLIF($11, ''), gaid), android_id = COALESCE(NULLIF($12, ''), android_id), "
    "os_version = COALESCE(NULLIF($13, ''), os_version), "
    "device_model = COALESCE(NULLIF($14, ''), device_model), "
    "device_name = COALESCE(NULLIF($15, ''), device_name), update_ms = $16 WHERE uid = $1"};
// Sessions are dropped by user, not by token, so one login ends every earlier session of that
// user.
const Sql kDropSessions{"drop_sessions", "DELETE FROM sessions WHERE uid = $1"};
const Sql kInsertSession{
    "insert_session",
    "INSERT INTO sessions (token_hash, uid, created_ms, expires_ms) VALUES ($1, $2, $3, $4)"};
// A session whose expires_ms equals the current time is already over. The purge below uses <=, the
// exact opposite, so it never removes a session that this query would still accept.
const Sql kSessionUser{"session_user",
                       "SELECT uid FROM sessions WHERE token_hash = $1 AND expires_ms > $2"};
const Sql kPurgeSessions{"purge_sessions", "DELETE FROM sessions WHERE expires_ms <= $1"};
// The whole balance or nothing: the WHERE clause is the check, so two exchanges racing for
// the same row cannot both pass it.
const Sql kConsume{
    "consume",
    "UPDATE users SET credits = 0, exchanged_sum = exchanged_sum + credits, update_ms = $3 "
    "WHERE uid = $1 AND credits = $2 AND credits >= $4 RETURNING credits_sum"};
const Sql kInsertExchange{
    "insert_exchange",
    "INSERT INTO exchanges (exchange_id, uid, amount, at_ms) VALUES ($1, $2, $3, $4)"};
const Sql kBalance{"balance", "SELECT credits, credits_sum FROM users WHERE uid = $1"};
const Sql kActive{"active",
                  "UPDATE users SET last_active_ms = $2, last_active_client_ms = $3, "
                  "active_country = $4 WHERE uid = $1"};
const Sql kCreditByTx{"credit_by_tx",
                      "SELECT uid, amount FROM provider_credits WHERE transaction_id = $1"};
// The cap is on credits_sum, the lifetime total: at 2147483600 an amount of 47 still fits and 48
// does not. No returned row means either the cap or an unknown uid, which ProviderCredit tells
// apart with kBalance.
const Sql kAddCredits{
    "add_credits",
    "UPDATE users SET credits = credits + $2, credits_sum = credits_sum + $2, update_ms = $3 "
    "WHERE uid = $1 AND credits_sum + $2 <= 2147483647 RETURNING credits"};
const Sql kInsertCredit{
    "insert_credit",
    "INSERT INTO provider_credits (transaction_id, uid, amount, at_ms) VALUES ($1, $2, $3, $4)"};
// Each ledger is summed in a subquery of its own. Joining both at once would pair every credit
// with every exchange, so 2 credits and 3 exchanges would give 6 rows and inflated sums. COALESCE
// is needed because SUM over no rows is NULL.
const Sql kAudit{"audit",
                 "SELECT u.uid, u.rid, u.credits, u.credits_sum, u.exchanged_sum, "
                 "(SELECT COALESCE(SUM(p.amount), 0) FROM provider_credits p WHERE p.uid = u.uid), "
                 "(SELECT COALESCE(SUM(e.amount), 0) FROM exchanges e WHERE e.uid = u.uid), "
                 "(SELECT COUNT(*) FROM provider_credits p WHERE p.uid = u.uid), "
                 "(SELECT COUNT(*) FROM exchanges e WHERE e.uid = u.uid) FROM users u"};

UserRecord ReadUser(const Row& r) {
    UserRecord u;
    u.uid = r.Text(0);
    u.rid = r.Text(1);
    u.credits = r.Int(2);
    u.creditsSum = r.Int(3);
    u.exchangedSum = r.Int(4);
    u.appPkg = r.Text(5);
    u.appId = r.Text(6);
    u.country = r.Text(7);
    u.platform = r.Text(8);
    u.utype = r.Text(9);
    u.createMs = r.Int(10);
    u.updateMs = r.Int(11);
    return u;
}

// An advertising id of zeros is what a device sends when the player opted out: not an id.
bool UsableGaid(const std::string& gaid) {
    // An empty id falls through the loop as well and is not usable.
    for (char c : gaid)
        if (c != '0' && c != '-')
            return true;
    return false;
}

// NULL is kept apart from 0, which is a real value here: kUpdateUser takes NULL as "keep the
// earlier timezone", while 0 overwrites it.
Value OptionalInt(const std::optional<int64_t>& v) {
    if (v)
        return *v;
    return nullptr;
}

}  // namespace

Store::Store(std::unique_ptr<Database> db) : db_(std::move(db)) {
    if (!db_)
        throw std::invalid_argument("store without database");
}

void Store::Migrate() {
    for (const Migration& m : kMigrations) {
        // Each version has a transaction of its own, which holds the script and its version row
        // together. If a script fails, neither stays, and the next start tries that version again
        // while the earlier ones remain.
        db_->Transact(true, [&](Tx& tx) {
            // The lock comes before the versions are read. Otherwise two servers starting together
            // could both find a version missing and both run its script.
            tx.LockSchema();
            // This runs ahead of the query because on a new database there is no table to read
            // versions from.
            tx.RunScript(
                "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, "
                "applied_ms BIGINT NOT NULL)");
            // The return inside leaves only this function, so an applied version is skipped and
            // the loop goes on to the next one.
            for (const Row& r : tx.Query(kVersions, {}))
                if (r.Int(0) == m.version)
                    return;
            std::string script = m.script;
            const std::string mark = "{WITHOUT_ROWID}";
            std::string kind = db_->Kind() == "sqlite" ? " WITHOUT ROWID" : "";
            // The search may resume at the same position, because the text put in never contains
            // the mark.
            for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at))
                script.replace(at, mark.size(), kind);
            tx.RunScript(script);
            tx.Exec(kAddVersion, {int64_t(m.version),
                                  int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count())});
        });
    }
}

// The rows come in ascending order, so the last one assigned is the highest version; an empty
// table gives 0.
int Store::SchemaVersion() {
    int version = 0;
    db_->Transact(false, [&](Tx& tx) {
        for (const Row& r : tx.Query(kVersions, {}))
            version = int(r.Int(0));
    });
    return version;
}

std::string Store::NewUid() {
    // 16 bytes become 32 hex characters, the length Audit expects of a uid.
    return HexEncode(RandomBytes(16));
}

std::string Store::NewRid() {
    static constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    constexpr unsigned n = sizeof alphabet - 1;  // 32: every byte maps evenly
    std::string bytes = RandomBytes(8), out;
    // One character per byte: 71 % 32 is 7, which gives '9'. Audit expects the resulting length of
    // 8.
    for (unsigned char b : bytes)
        out += alphabet[b % n];
    return out;
}

std::string Store::NewSessionToken() {
    return Base64UrlEncode(RandomBytes(32));
}
// The sessions table holds this hash and not the token, and SessionUser hashes again to look it
// up. Changing the hash would therefore end all stored sessions.
std::string Store::TokenHash(const std::string& token) {
    return Sha256Hex(token);
}

// Looks for the user by uid, then by android id, then by advertising id, and creates one only when
// all three fail. An unknown uid from the client is not adopted: the search goes on, and a new
// user gets a fresh draw. The plain session token is returned here only; the database gets its
// hash.
LoginResult Store::Login(const LoginFacts& f, int64_t nowMs, int64_t sessionTtlMs) {
    LoginResult result;
    db_->Transact(true, [&](Tx& tx) {
        // Clears what a failed run left behind, such as a user found or made before the clash.
        result = {};
        std::optional<Row> found;
        if (!f.uid.empty())
            found = tx.QueryOne(kUserByUid, {f.uid});
        if (!found && !f.androidId.empty())
            found = tx.QueryOne(kUserByAndroid, {f.androidId});
        if (!found && UsableGaid(f.gaid))
            found = tx.QueryOne(kUserByGaid, {f.gaid});
        // An id of zeros is stored as empty, so an update keeps the earlier id, and opted-out
        // devices do not end up sharing one value.
        std::string gaid = UsableGaid(f.gaid) ? f.gaid : std::string();
        if (found) {
            result.user = ReadUser(*found);
            tx.Exec(kUpdateUser,
                    {result.user.uid, f.appPkg, f.appId, f.appVersion, f.platform, f.country,
                     f.language, OptionalInt(f.timezone), f.idfa, f.idfv, gaid, f.androidId,
                     f.osVersion, f.deviceModel, f.deviceName, nowMs});
            tx.Exec(kDropSessions, {result.user.uid});
            // The record was read before the update, so these lines repeat the rule of kUpdateUser
            // on it: a fact that was sent replaces the old one, and an empty one does not.
            if (!f.appPkg.empty())
                result.user.appPkg = f.appPkg;
            if (!f.appId.empty())
                result.user.appId = f.appId;
            if (!f.country.empty())
                result.user.country = f.country;
            if (!f.platform.empty())
                result.user.platform = f.platform;
            result.user.updateMs = nowMs;
        } else {
            // A taken uid or rid (a one-in-billions draw) fails the insert and the store runs
            // this again with new draws.
            UserRecord& u = result.user;
            u.uid = NewUid();
            u.rid = NewRid();
            u.appPkg = f.appPkg;
            u.appId = f.appId;
            u.country = f.country;
            u.platform = f.platform;
            // Must match the column default of utype, since kInsertUser does not write it.
            u.utype = "u_unknown";
            u.createMs = u.updateMs = nowMs;
            tx.Exec(kInsertUser,
                    {u.uid, u.rid, f.appPkg, f.appId, f.appVersion, f.platform, f.country,
                     f.language, OptionalInt(f.timezone), f.idfa, f.idfv, gaid, f.androidId,
                     f.osVersion, f.deviceModel, f.deviceName, nowMs});
            result.created = true;
        }
        result.sessionToken = NewSessionToken();
        // This comes after the user's insert because sessions.uid refers to users, and the SQLite
        // connections enforce foreign keys.
        tx.Exec(kInsertSession,
                {TokenHash(result.sessionToken), result.user.uid, nowMs, nowMs + sessionTtlMs});
    });
    return result;
}

// An unknown token and an expired one both give nullopt; the caller cannot tell them apart.
std::optional<std::string> Store::SessionUser(const std::string& token, int64_t nowMs) {
    std::optional<std::string> uid;
    std::string hash = TokenHash(token);
    db_->Transact(false, [&](Tx& tx) {
        uid.reset();
        if (auto r = tx.QueryOne(kSessionUser, {hash, nowMs}))
            uid = r->Text(0);
    });
    return uid;
}

// Exchanges the whole balance or nothing. With a balance of 120 and a minimum of 50, asking for
// 120 empties the balance and adds 120 to exchanged_sum. Asking for 100 gives Mismatch. With a
// balance of 30, asking for 30 gives BelowMinimum.
ExchangeResult Store::Exchange(const std::string& uid, int64_t credits, int64_t minimum,
                               int64_t nowMs) {
    ExchangeResult result;
    db_->Transact(true, [&](Tx& tx) {
        result = {};
        if (auto r = tx.QueryOne(kConsume, {uid, credits, nowMs, minimum})) {
            // The ledger row is written in the same transaction as kConsume, so the user's
            // exchanged_sum and the sum of the rows move together.
            tx.Exec(kInsertExchange, {HexEncode(RandomBytes(16)), uid, credits, nowMs});
            result = {ExchangeOutcome::Done, credits, 0, r->Int(0)};
            return;
        }
        // Reached only when kConsume changed no row. The balance is read to find out why, and an
        // unknown uid leaves the result as it was default-made.
        auto b = tx.QueryOne(kBalance, {uid});
        if (!b)
            return;
        result.credits = b->Int(0);
        result.creditsSum = b->Int(1);
        // The mismatch is tested first: a request for 40 against a balance of 30 is a Mismatch
        // even when both are below the minimum.
        result.outcome =
            result.credits != credits ? ExchangeOutcome::Mismatch : ExchangeOutcome::BelowMinimum;
    });
    return result;
}

bool Store::ReportActive(const std::string& uid, int64_t clientMs, const std::string& country,
                         int64_t nowMs) {
    bool known = false;
    db_->Transact(true, [&](Tx& tx) {
        // uid is the primary key, so the count is 1 for a known user and 0 for an unknown one.
        known = tx.Exec(kActive, {uid, nowMs, clientMs, country}) > 0;
    });
    return known;
}

// Credits one transaction id at most once, so a provider may deliver it again. A repeat with the
// same uid and amount changes nothing and gives Duplicate with the balance of now, not that of the
// first delivery. The same id with another uid or amount is a Conflict.
CreditResult Store::ProviderCredit(const std::string& transactionId, const std::string& uid,
                                   int64_t amount, int64_t nowMs) {
    CreditResult result;
    db_->Transact(true, [&](Tx& tx) {
        result = {};
        if (auto seen = tx.QueryOne(kCreditByTx, {transactionId})) {
            if (seen->Text(0) != uid || seen->Int(1) != amount) {
                result.outcome = CreditOutcome::Conflict;
                return;
            }
            auto b = tx.QueryOne(kBalance, {uid});
            result = {CreditOutcome::Duplicate, b ? b->Int(0) : 0};
            return;
        }
        // Adding the credits first also tests the user: for an unknown uid no row comes back, and
        // the ledger insert, which would break its foreign key, is not tried.
        if (auto r = tx.QueryOne(kAddCredits, {uid, amount, nowMs})) {
            // Two deliveries of one new id racing: the second insert fails, its whole
            // transaction is undone and run again, and then finds the first.
            tx.Exec(kInsertCredit, {transactionId, uid, amount, nowMs});
            result = {CreditOutcome::Credited, r->Int(0)};
            return;
        }
        // The update found no row, so a user who exists must have hit the cap; for an unknown one
        // the default result stands.
        if (auto b = tx.QueryOne(kBalance, {uid}))
            result = {CreditOutcome::BalanceLimit, b->Int(0)};
    });
    return result;
}

std::optional<UserRecord> Store::FindUser(const std::string& uid) {
    std::optional<UserRecord> user;
    db_->Transact(false, [&](Tx& tx) {
        user.reset();
        if (auto r = tx.QueryOne(kUserByUid, {uid}))
            user = ReadUser(*r);
    });
    return user;
}

// Sums the books over all users and counts those whose totals disagree with their ledger rows. One
// statement reads everything, so a credit or exchange committed meanwhile cannot show up half.
Books Store::Audit() {
    Books books;
    db_->Transact(false, [&](Tx& tx) {
        books = {};
        for (const Row& r : tx.Query(kAudit, {})) {
            ++books.users;
            int64_t credits = r.Int(2), sum = r.Int(3), exchanged = r.Int(4);
            int64_t credited = r.Int(5), consumed = r.Int(6);
            books.credited += credited;
            books.exchanged += consumed;
            books.balance += credits;
            books.creditRows += r.Int(7);
            books.exchangeRows += r.Int(8);
            // A sound user credited 300 in all who exchanged 120 has credits 180: the ledgers sum
            // to 300 and 120, and 300 is 180 + 120. The sizes are those made by NewRid and NewUid.
            bool ok = r.Text(1).size() == 8 && r.Text(0).size() == 32 && credits >= 0 &&
                      sum == credited && exchanged == consumed && sum == credits + exchanged;
            if (!ok)
                ++books.badUsers;
        }
    });
    return books;
}

// Returns the number of rows deleted. SessionUser already ignores expired sessions, so the time of
// a purge affects only the table's size, not who is logged in.
int64_t Store::PurgeExpiredSessions(int64_t nowMs) {
    int64_t n = 0;
    db_->Transact(true, [&](Tx& tx) { n = tx.Exec(kPurgeSessions, {nowMs}); });
    return n;
}

}  // namespace bz::server
