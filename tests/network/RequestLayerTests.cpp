/*
 * Sends exchange and login requests through NetworkManager to loopback servers and compares the
 * callbacks, the domain scores and the requests the server recorded. A typical test installs a
 * handler for a path, puts its configuration in force with UseConfig, sends, and lets the fixture
 * step the world until the callbacks have run. Domain scores are static per request kind, so a
 * result from one request object steers the next object of that kind. The last tests need no
 * server: they parse configuration text and apply environment variables to it.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "NetworkFixture.h"
#include "engine/Assets.h"
#include "engine/Node.h"
#include "network/LoginComponent.h"
#include "network/LoginHelper.h"
#include "network/NetworkManager.h"
#include "network/ServerRequests.h"

namespace bz::test {
namespace {

using nlohmann::json;

// Turns the callback interface into a plain return value: Send waits for the transfer, so a test
// can read the finished Outcome on the next line.
class RequestLayerTest : public NetworkTest {
protected:
    // One exchange-kind request; the one failure or success it ends with.
    struct Outcome {
        // Counted rather than flagged, so a callback that runs twice shows up as 2.
        int successes = 0;
        int failures = 0;
        // Keeps its default value unless the failure callback ran, so check failures first.
        NetworkError error;
        std::string text;
    };
    // Returns a copy of what the callbacks wrote. If Settle runs out of time, the test is marked
    // as failed but the counts so far are still returned.
    Outcome Send(ExchangeRequest& request) {
        // The callbacks share ownership because they can outlive this call when Settle times out;
        // a reference to a local would then dangle.
        auto out = std::make_shared<Outcome>();
        request.Request(
            [out](RequestOutput o) {
                ++out->successes;
                out->text = o.output;
            },
            [out](NetworkError e) {
                ++out->failures;
                out->error = e;
            });
        EXPECT_TRUE(Settle());
        return *out;
    }
    Outcome Send() {
        ExchangeRequest request;
        // With the flag false the request carries no authorization header, which these handlers do
        // not look at.
        request.ConfigHttpHeader(false, {});
        return Send(request);
    }
    // Handlers must be installed on exactly this path, since the test server answers 404 on a path
    // without one.
    static const char* Route() { return "/protected/kv_game_acts/zorvik_arena/consume_tokens"; }
};

TEST(DomainScores, ChoiceAndUpdates) {
    DomainScores scores{{"a", 0}, {"b", 0}, {"c", 0}};
    // With equal scores the first entry wins; the same rule picks b over c further down.
    EXPECT_EQ(ChooseDomain(scores), "a");
    UpdateDomainScore(scores, "a", false, 0);  // no answer: lowered
    EXPECT_EQ(ChooseDomain(scores), "b");
    // A status of 500 proves that the domain is reachable, so b stays at 0 and is still chosen.
    UpdateDomainScore(scores, "b", false, 500);  // an error status: unchanged
    EXPECT_EQ(ChooseDomain(scores), "b");
    UpdateDomainScore(scores, "b", false, 0);
    EXPECT_EQ(ChooseDomain(scores), "c");
    // Two successes lift a from -1 over 0 to 1. After just one it would only tie with c at 0.
    UpdateDomainScore(scores, "a", true, 0);
    UpdateDomainScore(scores, "a", true, 0);
    EXPECT_EQ(ChooseDomain(scores), "a");
    EXPECT_EQ(scores, (DomainScores{{"a", 1}, {"b", -1}, {"c", 0}}));
}

TEST_F(RequestLayerTest, EmptyBackupsKeepThePrimaryAfterAFailure) {
    UseConfig(ConfigFor("127.0.0.1:" + std::to_string(DeadPort())));
    ExchangeRequest request;
    const std::string primary = request.ApiDomain();
    Send();
    // The refused connection takes the score from 0 to -1. Send used its own request object, but
    // the scores are static, so the object created above sees the change too. As the only entry,
    // the primary is chosen even with a negative score.
    EXPECT_EQ(ExchangeRequest::apiDomainConnDict, (DomainScores{{primary, -1}}));
    EXPECT_EQ(request.ApiDomain(), primary);
}

TEST_F(RequestLayerTest, BackupDomainTakesOverWhenTheFirstIsDown) {
    NetworkConfig config = ConfigFor("127.0.0.1:" + std::to_string(DeadPort()));
    const std::string dead = config.ProServerDomain;
    // The list repeats the primary on purpose, to show that a duplicate does not add a second
    // entry or reset the score.
    config.ProServerDomainBackUp = {dead, server->Domain()};
    UseConfig(config);
    ServeLogins(*server);
    Node& node = world->CreateNode("GameManager");
    LoginComponent& login = node.AddComponent<LoginComponent>();
    login.LoginRetryAction();
    // Long enough for the refused first login and the retry after it. Each transfer finishes
    // before the next frame, so the result does not depend on network speed.
    AdvanceGameTime(3.0);
    EXPECT_TRUE(LoginHelper::Instance().IsLoginSuccess());
    // One failure is enough to switch: the dead domain drops to -1, the backup at 0 becomes the
    // best choice, and the successful retry raises it to 1.
    EXPECT_EQ(login.currentFailureCount, 1);
    // The backup equal to the primary keeps one entry.
    EXPECT_EQ(LoginRequest::apiDomainConnDict, (DomainScores{{dead, -1}, {server->Domain(), 1}}));
    // Scores are per request kind: the exchange still starts at the primary.
    EXPECT_EQ(ExchangeRequest().ApiDomain(), dead);
    EXPECT_EQ(LoginRequest().ApiDomain(), server->Domain());
}

TEST_F(RequestLayerTest, FailuresBecomeOneNetworkErrorEach) {
    server->On(Route(), [](const RecordedRequest& r) {
        // The uid in the request body selects the reply, so one route serves the whole table of
        // cases.
        const std::string kind = r.Json().value("uid", "");
        if (kind == "404") {
            return Reply{404, R"({"code":"not_found","message":"not found"})"};
        }
        if (kind == "500-html") {
            return Reply{500, "<html>oops</html>"};
        }
        if (kind == "500-deep") {
            // Read as it is, the message would be printed by a recursion 100,000 deep.
            return Reply{
                500, R"({"message":)" + std::string(100000, '[') + std::string(100000, ']') + "}"};
        }
        if (kind == "409") {
            return Reply{409, R"({"code":"credits_mismatch","message":"credits do not match"})"};
        }
        if (kind == "huge") {
            // The two quotes make the body 1,048,578 bytes, just 2 more than 1 MiB.
            return Reply{200, "\"" + std::string(1024 * 1024, 'x') + "\""};
        }
        if (kind == "slow") {
            // Sleeps well past the RequestTimeout of 1 set below, so the client gives up before
            // the 200 is sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        return Reply{200, R"({"ok":true})"};
    });
    NetworkConfig config = ConfigFor(server->Domain());
    config.RequestTimeout = 1;
    UseConfig(config);
    struct Case {
        std::string uid;
        ErrorState state;
        int code;
        std::optional<std::string> message;
    };
    // The expected message is the JSON text of the body's message member with spaces removed and
    // quotes kept: "not found" becomes "notfound" inside its quotes. A body that is not JSON, or
    // is nested too deeply, gives no message but still reports its status. A timeout has no
    // status, hence code 0.
    const std::vector<Case> cases = {
        {"404", ErrorState::Unknown, 404, "\"notfound\""},
        {"409", ErrorState::Unknown, 409, "\"creditsdonotmatch\""},
        {"500-html", ErrorState::Unknown, 500, std::nullopt},
        {"500-deep", ErrorState::Unknown, 500, std::nullopt},
        {"slow", ErrorState::TimedOut, 0, "Processing the request Timed Out!"},
    };
    for (const Case& c : cases) {
        ExchangeRequest request;
        request.ConfigHttpHeader(false, {});
        request.RequestAPI.input.uid = c.uid;
        const Outcome out = Send(request);
        EXPECT_EQ(out.successes, 0) << c.uid;
        // Stops here unless exactly one failure arrived, because the error fields mean nothing
        // otherwise. The uid in the output tells which row failed.
        ASSERT_EQ(out.failures, 1) << c.uid;
        EXPECT_EQ(out.error.state, c.state) << c.uid;
        EXPECT_EQ(out.error.code, c.code) << c.uid;
        EXPECT_EQ(out.error.message, c.message) << c.uid;
    }
    // A body over 1 MiB is refused before anyone parses it.
    ExchangeRequest huge;
    huge.ConfigHttpHeader(false, {});
    huge.RequestAPI.input.uid = "huge";
    const Outcome out = Send(huge);
    EXPECT_EQ(out.successes, 0);
    ASSERT_EQ(out.failures, 1);
    // The server answered 200, yet the request ends in the failure callback. Its state is Error,
    // whereas the error statuses above end as Unknown.
    EXPECT_EQ(out.error.state, ErrorState::Error);
    EXPECT_NE(out.error.message.value_or("").find("refused"), std::string::npos);

    UseConfig(ConfigFor("127.0.0.1:" + std::to_string(DeadPort())));
    const Outcome refused = Send();
    ASSERT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.error.state, ErrorState::Error);
    // No connection means no HTTP status, so the code is 0. Only the presence of a message is
    // checked, not its wording.
    EXPECT_EQ(refused.error.code, 0);
    EXPECT_TRUE(refused.error.message.has_value());
    const NetworkError aborted{ErrorState::Aborted, 0, "Request Aborted!"};
    EXPECT_EQ(aborted.ToString(),
              "Request state :Aborted\n Return code:0\n message:Request Aborted!");
}

TEST_F(RequestLayerTest, HeadersBelongToTheRequestTheyWereSetFor) {
    server->On(Route(), [](const RecordedRequest&) { return Reply{}; });
    // Each pair is the add flag and the token. Only the last one may produce an authorization
    // header: the first has no token and the second has the flag off.
    const std::vector<std::pair<bool, std::string>> cases = {
        {true, ""}, {false, "tok"}, {true, "tok"}};
    // Sent back to back: each carries the headers set just before it.
    for (const auto& [add, token] : cases) {
        ExchangeRequest request;
        request.ConfigHttpHeader(add, token);
        // The uid names the case in the body: "+", "tok-" and "tok+". The recorded requests can
        // then be matched in whatever order they arrive.
        request.RequestAPI.input.uid = token + (add ? "+" : "-");
        // The request object is destroyed at the end of this iteration, before Settle, so the
        // transfer must not depend on it. Null callbacks are accepted.
        request.Request(nullptr, nullptr);
    }
    ASSERT_TRUE(Settle());
    const auto requests = server->Requests(Route());
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        const std::string uid = r.Json()["uid"];
        EXPECT_EQ(r.headers.at("content-type"), "application/json");
        if (uid == "tok+") {
            EXPECT_EQ(r.headers.at("authorization"), "Bearer tok");
        } else {
            EXPECT_EQ(r.headers.count("authorization"), 0u) << uid;
        }
    }
}

// At most MaxConnectionPerServer transfers reach one server at a time; completions still
// arrive on the thread that steps the world.
TEST_F(RequestLayerTest, ConnectionLimitPerServerAndCompletionsOnTheMainThread) {
    // The server keeps the handler after this test body has returned, so the counters are held by
    // shared pointers instead of references to locals.
    auto current = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    server->On(Route(), [current, most](const RecordedRequest&) {
        const int now = ++*current;
        int seen = most->load();
        // Raises the maximum to now without a lock. A failed exchange reloads seen, so the loop
        // ends either when now is stored or when another thread has stored a value at least as
        // high.
        while (now > seen && !most->compare_exchange_weak(seen, now)) {
        }
        // Holds the request open so that a second transfer, if one were let through, would overlap
        // and be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --*current;
        return Reply{};
    });
    NetworkConfig config = ConfigFor(server->Domain());
    config.MaxConnectionPerServer = 1;
    UseConfig(config);
    const std::thread::id main = std::this_thread::get_id();
    auto offMain = std::make_shared<int>(0);
    auto done = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i) {
        ExchangeRequest request;
        request.ConfigHttpHeader(false, {});
        request.Request(
            [main, offMain, done](RequestOutput) {
                *offMain += std::this_thread::get_id() != main;
                ++*done;
            },
            nullptr);
    }
    ASSERT_TRUE(Pump([done] { return *done == 3; }));
    EXPECT_EQ(*most, 1);
    EXPECT_EQ(*offMain, 0);
}

TEST_F(RequestLayerTest, AbortEndsTheRequestWithOneAbortedError) {
    server->On(Route(), [](const RecordedRequest&) {
        // Keeps the transfer open long enough for the abort below to hit it in flight.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return Reply{};
    });
    auto errors = std::make_shared<std::vector<NetworkError>>();
    ExchangeRequest request;
    request.ConfigHttpHeader(false, {});
    const std::string tag =
        request.Request(nullptr, [errors](NetworkError e) { errors->push_back(e); });
    EXPECT_TRUE(NetworkManager::Instance().IsInFlight(tag));
    NetworkManager::Instance().AbortRequest(tag);
    // The tag leaves the in-flight set at once, while the error callback is waited for separately
    // by stepping the world.
    EXPECT_FALSE(NetworkManager::Instance().IsInFlight(tag));
    ASSERT_TRUE(Pump([errors] { return !errors->empty(); }));
    // One more step gives a second error, such as one from the cancelled transfer, the chance to
    // arrive before the count is checked.
    world->Step(0.0f);
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_EQ((*errors)[0].state, ErrorState::Aborted);
    EXPECT_EQ((*errors)[0].message, "Request Aborted!");
}

TEST_F(RequestLayerTest, PlainHttpOnlyToLoopback) {
    EXPECT_EQ(SchemeFor("127.0.0.1:8080", true), "http://");
    EXPECT_EQ(SchemeFor("localhost", true), "http://");
    EXPECT_EQ(SchemeFor("game.example.com", true), "https://");
    EXPECT_EQ(SchemeFor("127.0.0.1.example.com", true), "https://");
    EXPECT_EQ(SchemeFor("127.0.0.1:8080", false), "https://");
    // A whole URL in plain HTTP to another host never leaves the machine.
    auto errors = std::make_shared<std::vector<NetworkError>>();
    NetworkManager::Instance().ConfigHTTPHeader(NetworkManager::HeaderMap{});
    NetworkManager::Instance().GetRequest(
        "http://game.example.com/json/", nullptr,
        [errors](const NetworkError& e) { errors->push_back(e); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_EQ((*errors)[0].state, ErrorState::Error);
    // The state alone could also come from a failed name lookup. The word in the message shows
    // that the request was refused by the loopback rule.
    EXPECT_NE((*errors)[0].message.value_or("").find("loopback"), std::string::npos);
}

// The local server's own certificate is trusted through the CA file of the configuration;
// without it the certificate check refuses the server.
TEST_F(RequestLayerTest, HttpsTrustsTheConfiguredCaFileOnly) {
    if (std::system("openssl version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the openssl command line is not installed";
    }
    const std::string d = dir.string();
    const std::string script =
        "cd '" + d +
        "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Test CA' >/dev/null 2>&1 && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' >/dev/null 2>&1 && "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' "
        "> ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
    ASSERT_EQ(std::system(script.c_str()), 0);
    TestServer tls(d + "/server.pem", d + "/server.key");
    ASSERT_GT(tls.Port(), 0);
    tls.On(Route(), [](const RecordedRequest&) { return Reply{200, "{}"}; });

    NetworkConfig config = ConfigFor(tls.Domain());
    config.PlainHttpForLoopback = false;
    UseConfig(config);
    const Outcome untrusted = Send();
    ASSERT_EQ(untrusted.failures, 1);
    EXPECT_EQ(untrusted.error.state, ErrorState::Error);
    // The handshake fails before any HTTP is exchanged, so the server has recorded nothing.
    EXPECT_TRUE(tls.Requests().empty());

    config.CAFile = d + "/ca.pem";
    // UseConfig takes the configuration by value, so the new CA file has no effect until it is
    // passed in again.
    UseConfig(config);
    const Outcome trusted = Send();
    EXPECT_EQ(trusted.successes, 1) << trusted.error.ToString();
    EXPECT_EQ(tls.Requests(Route()).size(), 1u);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

TEST(NetworkConfigLoader, ReadsEveryFieldAndRefusesWrongTypes) {
    const NetworkConfig c = NetworkConfigLoader::Parse(R"({
        "DevServerDomain": "Dev.Example.COM", "ProServerDomain": "127.0.0.1:8080",
        "ProServerDomainBackUp": ["b1.example.com", "B2.example.com:9443"],
        "MaxConnectionPerServer": 6, "RequestTimeout": 30, "ConnectionTimeout": 7,
        "ApplicationId": "app", "SecretKey": "s3cret", "CAFile": "/tmp/ca.pem",
        "PlainHttpForLoopback": false})");
    // Domains are turned to lower case, and a port such as :9443 is kept.
    EXPECT_EQ(c.DevServerDomain, "dev.example.com");
    EXPECT_EQ(c.ProServerDomain, "127.0.0.1:8080");
    EXPECT_EQ(c.ProServerDomainBackUp,
              (std::vector<std::string>{"b1.example.com", "b2.example.com:9443"}));
    EXPECT_EQ(c.MaxConnectionPerServer, 6);
    EXPECT_EQ(c.RequestTimeout, 30);
    EXPECT_EQ(c.ConnectionTimeout, 7);
    EXPECT_EQ(c.ApplicationId, "app");
    EXPECT_EQ(c.SecretKey, "s3cret");
    EXPECT_EQ(c.CAFile, "/tmp/ca.pem");
    EXPECT_FALSE(c.PlainHttpForLoopback);

    // Holds members that suffice for a configuration, so each of the last four texts below is
    // refused for the one member added to it. The first two are refused for an array as root and
    // for a missing DevServerDomain.
    const std::string base = R"("DevServerDomain":"a","ProServerDomain":"a","ApplicationId":"x")";
    for (const std::string& bad :
         {std::string("[]"), std::string("{") + R"("ProServerDomain":"a","ApplicationId":"x"})",
          "{" + base + R"(,"MaxConnectionPerServer":256})",
          "{" + base + R"(,"RequestTimeout":"60"})",
          "{" + base + R"(,"ProServerDomainBackUp":"b"})", "{" + base + R"(,"SecretKey":5})"}) {
        EXPECT_THROW(NetworkConfigLoader::Parse(bad), std::runtime_error) << bad;
    }
}

TEST(NetworkConfigLoader, ShippedConfigurationPointsAtTheLocalServer) {
    const std::optional<std::string> text = Assets::ReadText("Config/NetworkConfig", ".json");
    ASSERT_TRUE(text.has_value());
    const NetworkConfig c = NetworkConfigLoader::Parse(*text);
    EXPECT_EQ(UrlHost(c.ProServerDomain), "127.0.0.1");
    // UrlHost leaves the port out, so the colon is looked for in the full domain: the shipped
    // value has to name a port.
    EXPECT_NE(c.ProServerDomain.find(':'), std::string::npos);
    EXPECT_FALSE(c.SecretKey.empty());
    EXPECT_FALSE(c.ApplicationId.empty());
}

TEST(NetworkConfigLoader, EnvironmentOverridesTheSecretAndTheServer) {
    NetworkConfig c = NetworkConfigLoader::Parse(
        R"({"DevServerDomain":"a","ProServerDomain":"a","ProServerDomainBackUp":["b"],
            "ApplicationId":"x","SecretKey":"from-file"})");
    ::setenv("BZ_ENVELOPE_PASSPHRASE", "from-env", 1);
    ::setenv("BZ_SERVER_URL", "https://127.0.0.1:8443/", 1);
    ::setenv("BZ_SERVER_CA", "/data/dev-ca.pem", 1);
    // The variables are shared by the whole process, so they are set just around this call and
    // removed before the checks.
    NetworkConfigLoader::ApplyEnvironment(c);
    ::unsetenv("BZ_ENVELOPE_PASSPHRASE");
    ::unsetenv("BZ_SERVER_URL");
    ::unsetenv("BZ_SERVER_CA");
    EXPECT_EQ(c.SecretKey, "from-env");
    // The scheme and the trailing slash are stripped, and the one variable replaces both domains.
    // The backups are emptied, so a failure cannot lead back to a server from the file.
    EXPECT_EQ(c.ProServerDomain, "127.0.0.1:8443");
    EXPECT_EQ(c.DevServerDomain, "127.0.0.1:8443");
    EXPECT_TRUE(c.ProServerDomainBackUp.empty());
    EXPECT_FALSE(c.PlainHttpForLoopback);  // https asked for: no plain HTTP even on loopback
    EXPECT_EQ(c.CAFile, "/data/dev-ca.pem");
}

}  // namespace
}  // namespace bz::test
