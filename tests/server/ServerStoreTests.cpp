// The store's rules, run on SQLite and (when scripts/test has started one) on PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace bz::server::test {
namespace {

// Time is always passed in by these tests, so expiry can be checked to the millisecond without
// waiting.
constexpr int64_t kNow = 1798128000000;
// 86,400,000 ms. The 64-bit type matters in products: 30 * kDay is 2,592,000,000, which no longer
// fits a 32-bit int.
constexpr int64_t kDay = 24LL * 3600 * 1000;

// Runs each test body once per engine, the parameter being the engine's name, on an empty, already
// migrated store.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // url_ receives the SQLite file path or the PostgreSQL connection string, so a test can
        // open a second connection to the same data.
        store_ = FreshStore(GetParam(), dir_, 8, &url_);
        // A skip raised in SetUp keeps the test body from running, so no test meets a null store_.
        if (!store_)
            GTEST_SKIP() << "no PostgreSQL here: scripts/test starts one (BZ_TEST_POSTGRES)";
    }
    LoginResult Login(LoginFacts f) { return store_->Login(f, kNow, 30 * kDay); }
    // Empty facts match no stored installation, so each call makes another user.
    std::string NewUser() { return Login({}).user.uid; }

    // Declared before store_ and therefore destroyed after it: the store is gone before its folder
    // is.
    TempDir dir_;
    std::string url_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, MigrationsApplyOnce) {
    EXPECT_EQ(store_->SchemaVersion(), 2);
    // FreshStore has migrated once already, so this second run must find nothing left to apply.
    store_->Migrate();
    EXPECT_EQ(store_->SchemaVersion(), 2);
}

TEST_P(StoreTest, LoginRecognisesTheInstallation) {
    LoginFacts first;
    first.androidId = "android-1";
    first.gaid = "gaid-1";
    first.country = "DE";
    LoginResult a = Login(first);
    EXPECT_TRUE(a.created);
    EXPECT_EQ(a.user.uid.size(), 32u);
    EXPECT_EQ(a.user.uid.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.user.rid.size(), 8u);
    EXPECT_EQ(a.user.rid.find_first_not_of("23456789ABCDEFGHJKLMNPQRSTUVWXYZ"), std::string::npos);
    EXPECT_EQ(a.sessionToken.size(), 43u);

    struct Case {
        const char* name;
        LoginFacts facts;
        bool same;
    };
    LoginFacts byUid, byAndroid, byGaid, zeroGaid, strangerUid, nothing;
    byUid.uid = a.user.uid;
    byAndroid.androidId = "android-1";
    byGaid.gaid = "gaid-1";
    zeroGaid.gaid = "00000000-0000-0000-0000-000000000000";
    strangerUid.uid = "ffffffffffffffffffffffffffffffff";
    // Each matching case presents a single fact. Order matters: the uid login carries neither
    // android id nor gaid, yet the next two cases still match by them, so facts missing from a
    // login must not wipe the stored ones.
    for (const Case& c :
         {Case{"uid", byUid, true}, Case{"android_id", byAndroid, true}, Case{"gaid", byGaid, true},
          Case{"zero gaid", zeroGaid, false}, Case{"unknown uid", strangerUid, false},
          Case{"nothing", nothing, false}}) {
        LoginResult r = Login(c.facts);
        EXPECT_EQ(r.user.uid == a.user.uid, c.same) << c.name;
        EXPECT_EQ(r.created, !c.same) << c.name;
        // An unknown uid leads to a new user under a generated id; the id sent is not adopted.
        EXPECT_NE(r.user.uid, "ffffffffffffffffffffffffffffffff")
            << "a client cannot choose its id";
        if (c.same) {
            EXPECT_EQ(r.user.rid, a.user.rid) << c.name;
            EXPECT_EQ(r.user.country, "DE") << "a login without country keeps the stored one";
        }
    }
}

TEST_P(StoreTest, SessionTokensAreHashedExpireAndEndAtTheNextLogin) {
    LoginResult a = Login({});
    EXPECT_EQ(store_->SessionUser(a.sessionToken, kNow + 1), a.user.uid);
    // The end of the lifetime is exclusive: a session made at kNow for 30 days is already over at
    // exactly kNow + 30 * kDay.
    EXPECT_FALSE(store_->SessionUser(a.sessionToken, kNow + 30 * kDay));
    // Presenting the stored hash in place of the token must fail, so reading the table does not
    // yield a usable session.
    EXPECT_FALSE(store_->SessionUser(Store::TokenHash(a.sessionToken), kNow + 1));
    EXPECT_FALSE(store_->SessionUser("", kNow));

    LoginFacts again;
    again.uid = a.user.uid;
    LoginResult b = Login(again);
    EXPECT_NE(b.sessionToken, a.sessionToken);
    // A user has one session at a time: the second login ends the first token long before its 30
    // days are up.
    EXPECT_FALSE(store_->SessionUser(a.sessionToken, kNow + 1));
    EXPECT_EQ(store_->SessionUser(b.sessionToken, kNow + 1), a.user.uid);

    // Nothing in the sessions table is the token itself.
    DatabaseOptions o;
    // Opens the same database beside the store, to see the rows as they are stored and not through
    // the store's own methods.
    auto raw = GetParam() == "sqlite" ? OpenSqlite(url_, o) : OpenPostgres(url_, o);
    static const Sql all{"all_sessions", "SELECT token_hash, uid FROM sessions"};
    raw->Transact(false, [&](Tx& tx) {
        auto rows = tx.Query(all, {});
        // One row, because the second login left nothing of the first session. ASSERT returns from
        // this lambda only, which works because the lambda returns void.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(0), Store::TokenHash(b.sessionToken));
        EXPECT_EQ(rows[0].Text(0).find(b.sessionToken), std::string::npos);
    });
}

TEST_P(StoreTest, ExchangeConsumesTheWholeMatchingBalanceOnce) {
    std::string uid = NewUser(), poor = NewUser();
    ASSERT_EQ(store_->ProviderCredit("t1", uid, 120, kNow).outcome, CreditOutcome::Credited);
    ASSERT_EQ(store_->ProviderCredit("t2", poor, 49, kNow).outcome, CreditOutcome::Credited);

    // The caller names the balance it believes it has. 100 against a real 120 is refused and
    // consumes nothing, so the next call can still take all 120.
    EXPECT_EQ(store_->Exchange(uid, 100, 50, kNow).outcome, ExchangeOutcome::Mismatch);
    ExchangeResult done = store_->Exchange(uid, 120, 50, kNow);
    EXPECT_EQ(done.outcome, ExchangeOutcome::Done);
    EXPECT_EQ(done.consumed, 120);
    EXPECT_EQ(done.credits, 0);
    // The balance drops to 0 while the running sum of credits stays at 120: an exchange does not
    // reduce it.
    EXPECT_EQ(done.creditsSum, 120);
    // Repeating the successful request finds a balance of 0, not 120, so it cannot pay out twice.
    EXPECT_EQ(store_->Exchange(uid, 120, 50, kNow).outcome, ExchangeOutcome::Mismatch);
    // Here the amount does match the balance, so it is the minimum of 50 that refuses it.
    EXPECT_EQ(store_->Exchange(poor, 49, 50, kNow).outcome, ExchangeOutcome::BelowMinimum);
    EXPECT_EQ(store_->Exchange("nobody", 49, 50, kNow).outcome, ExchangeOutcome::UnknownUser);
    EXPECT_EQ(store_->FindUser(poor)->credits, 49);
    EXPECT_TRUE(store_->Audit().Balanced());
}

TEST_P(StoreTest, ProviderCreditsAreIdempotentAndBounded) {
    std::string uid = NewUser(), other = NewUser();
    struct Case {
        const char* tx;
        std::string uid;
        int64_t amount;
        CreditOutcome outcome;
        int64_t credits;
    };
    // The cases build on each other and must stay in this order. Case "a" leaves 25, "c" adds
    // kMaxTokens - 25 and lands exactly on the limit, which is allowed, and "d" would go one over.
    // A repeated id is a duplicate only when user and amount are both the same; otherwise it is a
    // conflict.
    for (const Case& c : {Case{"a", uid, 25, CreditOutcome::Credited, 25},
                          Case{"a", uid, 25, CreditOutcome::Duplicate, 25},
                          Case{"a", uid, 26, CreditOutcome::Conflict, 0},
                          Case{"a", other, 25, CreditOutcome::Conflict, 0},
                          Case{"b", "nobody", 5, CreditOutcome::UnknownUser, 0},
                          Case{"c", uid, kMaxTokens - 25, CreditOutcome::Credited, kMaxTokens},
                          Case{"d", uid, 1, CreditOutcome::BalanceLimit, kMaxTokens}}) {
        CreditResult r = store_->ProviderCredit(c.tx, c.uid, c.amount, kNow);
        EXPECT_EQ(r.outcome, c.outcome) << c.tx << " " << c.amount;
        // For these two outcomes the credits column is only a filler and is not compared.
        if (c.outcome != CreditOutcome::Conflict && c.outcome != CreditOutcome::UnknownUser) {
            EXPECT_EQ(r.credits, c.credits) << c.tx;
        }
    }
    // The refused ones left nothing behind.
    Books b = store_->Audit();
    EXPECT_TRUE(b.Balanced());
    // Only "a" and the one from "c" were booked: 25 + (kMaxTokens - 25) = kMaxTokens.
    EXPECT_EQ(b.creditRows, 2);
    EXPECT_EQ(b.credited, kMaxTokens);
}

TEST_P(StoreTest, RacingExchangesAndRedeliveriesCountOnce) {
    std::string uid = NewUser();
    // More threads than the pool size of 8 given in SetUp.
    constexpr int kThreads = 12;
    std::atomic<int> credited{0}, duplicates{0}, exchanged{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // All threads deliver the same transaction id, so one may book the 300 and the other
            // 11 must see a duplicate.
            auto r = store_->ProviderCredit("race", uid, 300, kNow);
            (r.outcome == CreditOutcome::Credited ? credited : duplicates)++;
        });
    // The credit round has to finish first, so that every exchange below starts from a settled
    // balance of 300.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(duplicates, kThreads - 1);
    threads.clear();
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // The winner empties the balance, so the others no longer match it. Any outcome but
            // Done counts as refused.
            auto r = store_->Exchange(uid, 300, 50, kNow);
            (r.outcome == ExchangeOutcome::Done ? exchanged : refused)++;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(exchanged, 1);
    EXPECT_EQ(refused, kThreads - 1);
    Books b = store_->Audit();
    EXPECT_TRUE(b.Balanced());
    EXPECT_EQ(b.exchanged, 300);
    EXPECT_EQ(b.balance, 0);
}

TEST_P(StoreTest, ActivityNeedsAKnownUser) {
    std::string uid = NewUser();
    EXPECT_TRUE(store_->ReportActive(uid, kNow - 5, "FR", kNow));
    EXPECT_FALSE(store_->ReportActive("nobody", kNow, "FR", kNow));
}

// The engine name becomes the suffix of the test name, which GoogleTest allows only for letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace bz::server::test
