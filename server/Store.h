// The game server's books: users, sessions, exchanges and provider credits, on either engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/Database.h"

namespace bz::server {

// What a login tells about the installation; empty strings for missing members.
struct LoginFacts {
    std::string uid;
    std::string appPkg, appId, appVersion, idfa, idfv, country, platform, language, mccMnc, carrier;
    std::string osVersion, deviceModel, deviceName, gaid, androidId;
    std::optional<int64_t> timezone;
};

struct UserRecord {
    std::string uid, rid;
    int64_t credits = 0, creditsSum = 0, exchangedSum = 0;
    std::string appPkg, appId, country, platform, utype;
    int64_t createMs = 0, updateMs = 0;
};

struct LoginResult {
    UserRecord user;
    bool created = false;
    std::string sessionToken;  // the only copy in the clear: the store keeps its hash
};

enum class ExchangeOutcome { Done, Mismatch, BelowMinimum, UnknownUser };
struct ExchangeResult {
    ExchangeOutcome outcome = ExchangeOutcome::UnknownUser;
    int64_t consumed = 0, credits = 0, creditsSum = 0;
};

enum class CreditOutcome { Credited, Duplicate, Conflict, UnknownUser, BalanceLimit };
struct CreditResult {
    CreditOutcome outcome = CreditOutcome::UnknownUser;
    int64_t credits = 0;
};

// Every user's tokens add up: credited = balance + exchanged, by the ledgers too.
struct Books {
    int64_t users = 0;
    int64_t badUsers = 0;   // a user whose counters or ledgers disagree, or with no rid
    int64_t credited = 0;   // sum of the provider ledger
    int64_t exchanged = 0;  // sum of the exchange ledger
    int64_t balance = 0;    // sum of the balances
    int64_t creditRows = 0, exchangeRows = 0;
    bool Balanced() const { return badUsers == 0 && credited == balance + exchanged; }
};

constexpr int64_t kMaxTokens = 2147483647;  // the game reads balances as 32-bit integers

class Store final {
public:
    explicit Store(std::unique_ptr<Database> db);

    // Applies the migrations this database has not seen yet, in order.
    void Migrate();
    int SchemaVersion();

    LoginResult Login(const LoginFacts& facts, int64_t nowMs, int64_t sessionTtlMs);
    // The user of a live session token, or nothing for an unknown or expired one.
    std::optional<std::string> SessionUser(const std::string& token, int64_t nowMs);
    ExchangeResult Exchange(const std::string& uid, int64_t credits, int64_t minimum,
                            int64_t nowMs);
    // False for an unknown user.
    bool ReportActive(const std::string& uid, int64_t clientMs, const std::string& country,
                      int64_t nowMs);
    CreditResult ProviderCredit(const std::string& transactionId, const std::string& uid,
                                int64_t amount, int64_t nowMs);

    std::optional<UserRecord> FindUser(const std::string& uid);
    Books Audit();
    int64_t PurgeExpiredSessions(int64_t nowMs);
    bool Ping() { return db_->Ping(); }
    std::string Kind() const { return db_->Kind(); }

    // 32 lower-case hex characters of 128 random bits, and 8 characters anyone can read out.
    static std::string NewUid();
    static std::string NewRid();
    static std::string NewSessionToken();
    static std::string TokenHash(const std::string& token);

private:
    std::unique_ptr<Database> db_;
};

}  // namespace bz::server
