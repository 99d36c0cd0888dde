/*
 * Runs the network client against a local test server and examines both the callbacks and the
 * requests that arrived. A test registers a reply for a path, starts a call, pumps until the
 * callback has answered or traffic has settled, and then reads the recorded requests. Calls that
 * spend or read the balance need LogIn first, since it supplies the session token, the user id and
 * the credits they work with. The last test turns the file log on and checks what such a run
 * leaves in it.
 */
#include <fstream>
#include <mutex>
#include <sstream>

#include "NetworkFixture.h"
#include "engine/Log.h"
#include "network/Client.h"
#include "network/LoginHelper.h"
#include "network/ServerDataManager.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz::test {
namespace {

using nlohmann::json;

constexpr const char* kExchange = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
constexpr const char* kActive = "/kv_report/activities/user_active";

class ClientTest : public NetworkTest {
protected:
    // The credits are captured by value because the handler is called after this helper's argument
    // could have gone. The two provider strings matter to the log test, which searches for them. A
    // failed ASSERT here returns from LogIn alone, so the calling test still goes on.
    void LogIn(int credits = 120) {
        ServeLogins(*server, [credits](const RecordedRequest&) {
            json doc = LoginDocument("uid-1", credits);
            doc["config"] = {{"switch_config",
                              {{"OfferWall",
                                {{"APIKey", "provider-api-key-secret"},
                                 {"SecurityToken", "provider-token-secret"}}}}}};
            return doc;
        });
        LoginHelper::Instance().LoginRetryAction(nullptr, nullptr);
        ASSERT_TRUE(Pump([] { return LoginHelper::Instance().IsLoginSuccess(); }));
    }
    // The result is shared with the callback, so a late answer still has somewhere to write after
    // this method returns. An empty optional means no answer came, which equals neither true nor
    // false in the tests' comparisons.
    std::optional<bool> Exchange() {
        auto result = std::make_shared<std::optional<bool>>();
        Client::ExchangeTokens([result](bool ok) { *result = ok; });
        EXPECT_TRUE(Pump([result] { return result->has_value(); }));
        return *result;
    }
};

TEST_F(ClientTest, ExchangeSendsTheBearerTokenAndTheWholeBalance) {
    LogIn(120);
    server->On(kExchange, [](const RecordedRequest&) {
        return Reply{200, R"({"uid":"uid-1","consumed":120,"credits":0})"};
    });
    EXPECT_EQ(Exchange(), true);
    const auto requests = server->Requests(kExchange);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer session-token-1");
    // The body is compared as text, so member order and the lack of spaces count too. The 120 is
    // the balance from the login; the caller passes no amount.
    EXPECT_EQ(requests[0].body, R"({"uid":"uid-1","app_pkg":")" + CommonDataCollection::AppPkg() +
                                    R"(","app_version":")" + CommonDataCollection::AppVersion() +
                                    R"(","platform":"Android","credits":120})");
}

TEST_F(ClientTest, ExchangeRefusedOrWithoutTokenReportsFalse) {
    LogIn(60);
    // The two refusals keep the calls apart: the first carries a token and gets 409, the second
    // has none and gets 401. Both must reach the callback as false.
    server->On(kExchange, [](const RecordedRequest& r) {
        if (r.headers.count("authorization") == 0) {
            return Reply{401, R"({"code":"unauthorized","message":"no token"})"};
        }
        return Reply{409, R"({"code":"credits_mismatch","message":"credits do not match"})"};
    });
    EXPECT_EQ(Exchange(), false);
    CommonDataCollection::SetSessionToken(std::nullopt);
    EXPECT_EQ(Exchange(), false);
    const auto requests = server->Requests(kExchange);
    // Two requests show that a missing token does not hold the call back; it is sent without the
    // authorization header.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u);
}

// The balance read again: only a whole answer for this user replaces the login's balance.
TEST_F(ClientTest, TokenBalanceTakesOnlyAWholeAnswerForThisUser) {
    LogIn(120);
    auto answer = std::make_shared<std::string>();
    // The handler and the test share the reply text, so each takes this lock around its access.
    auto mutex = std::make_shared<std::mutex>();
    server->On("/protected/kv_game_acts/zorvik_arena/tokens",
               [answer, mutex](const RecordedRequest&) {
                   std::lock_guard lock(*mutex);
                   return Reply{200, *answer};
               });
    auto refresh = [this, answer, mutex](const std::string& body) {
        {
            std::lock_guard lock(*mutex);
            *answer = body;
        }
        auto result = std::make_shared<std::optional<bool>>();
        Client::RefreshTokens([result](bool ok) { *result = ok; });
        EXPECT_TRUE(Pump([result] { return result->has_value(); }));
        return result->value_or(false);
    };
    // Apart from the two bodies that are not objects, each answer breaks one rule: another user's
    // uid, negative credits, credits as text, no credits_sum, or 3000000000, which exceeds the
    // 32-bit limit of 2147483647. The 120 from the login must survive each of them.
    for (const char* bad :
         {"not json", "[]", R"({"uid":"uid-2","credits":5,"credits_sum":5})",
          R"({"uid":"uid-1","credits":-5,"credits_sum":5})",
          R"({"uid":"uid-1","credits":"5","credits_sum":5})", R"({"uid":"uid-1","credits":5})",
          R"({"uid":"uid-1","credits":3000000000,"credits_sum":5})"}) {
        EXPECT_FALSE(refresh(bad)) << bad;
        EXPECT_EQ(ServerDataManager::Instance().Tokens, 120) << bad;
    }
    EXPECT_TRUE(refresh(R"({"uid":"uid-1","credits":160,"credits_sum":400})"));
    EXPECT_EQ(ServerDataManager::Instance().Tokens, 160);
    EXPECT_EQ(ServerDataManager::Instance().TokensSum, 400);
    const auto requests = server->Requests("/protected/kv_game_acts/zorvik_arena/tokens");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().headers.at("authorization"), "Bearer session-token-1");
}

TEST_F(ClientTest, ActivityReportNeedsAStoredUserIdAndSendsTimeAsText) {
    server->On(kActive, [](const RecordedRequest&) { return Reply{}; });
    // Neither this call, made before the test stores an id, nor the next one with an empty id may
    // send anything.
    Client::ReportUserActiveEvent();
    CommonDataCollection::SetUserId("");
    Client::ReportUserActiveEvent();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(server->Requests(kActive).empty());

    CommonDataCollection::SetUserId("uid-9");
    clock.SetUtcMilliseconds(1798128000123);
    Client::ReportUserActiveEvent();
    ASSERT_TRUE(Settle());  // two in flight may reach the server in either order
    clock.Advance(5.0);
    Client::ReportUserActiveEvent();
    ASSERT_TRUE(Settle());
    const auto requests = server->Requests(kActive);
    ASSERT_EQ(requests.size(), 2u);
    const json first = requests[0].Json();
    EXPECT_EQ(first["uid"], "uid-9");
    EXPECT_EQ(first["app_id"], "test-app");
    EXPECT_EQ(first["platform"], "Android");
    EXPECT_EQ(first["timestamp_milli"], "1798128000123");
    // Five seconds on the test clock add 5000 to the milliseconds: 1798128000123 becomes
    // 1798128005123.
    EXPECT_EQ(requests[1].Json()["timestamp_milli"], "1798128005123");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
}

// After a login, an exchange and a report, the log file holds none of the run's secrets.
TEST_F(ClientTest, SecretsNeverReachTheLogFile) {
    // Logging starts before the login, so that the lines written during it are in the file as
    // well.
    InitLog(dir, "debug");
    LogIn(80);
    server->On(kExchange, [](const RecordedRequest&) { return Reply{}; });
    server->On(kActive, [](const RecordedRequest&) { return Reply{}; });
    EXPECT_EQ(Exchange(), true);
    Client::ReportUserActiveEvent();
    ASSERT_TRUE(Settle());
    // Buffered lines must be on disk before the file is read back.
    spdlog::default_logger()->flush();
    std::ifstream in(dir / "logs" / "balloonzoo.log");
    std::stringstream text;
    text << in.rdbuf();
    // Done ahead of the assertions, because a failed ASSERT returns at once and would skip it.
    InitLog({});
    const std::string log = text.str();
    // These two searches must succeed first: an empty or missing log would pass every search for
    // absent text below.
    ASSERT_NE(log.find("TimestampMS"), std::string::npos) << "the log file was not written";
    ASSERT_NE(log.find("uid-1"), std::string::npos);
    for (const char* secret : {kPassphrase, "session-token-1", "provider-api-key-secret",
                               "provider-token-secret", "credential-secret", "Bearer"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace bz::test
