/*
 * Drives LoginComponent and LoginHelper against the fixture's local server and checks what a login
 * sends, what it stores and when the next attempt is due. A test first sets the server's answer,
 * then calls LoginRetryAction, and then either pumps frames without moving game time or advances
 * game time to let the retries fire. The failure count and the pending retry live in the
 * component, while the success and in-progress state lives in the LoginHelper singleton. A test
 * that wants a fresh login within one run therefore destroys the helper and leaves the stored data
 * alone.
 */
#include "NetworkFixture.h"
#include "engine/Node.h"
#include "network/LoginComponent.h"
#include "network/LoginHelper.h"
#include "network/ServerDataManager.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz::test {
namespace {

using nlohmann::json;

class LoginTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        Node& node = world->CreateNode("GameManager");
        // The component belongs to the node, so this pointer is valid only until TearDown drops
        // the world.
        login = &node.AddComponent<LoginComponent>();
    }
    bool LoggedIn() const { return LoginHelper::Instance().IsLoginSuccess(); }
    // The scheduler finds the call by its method name, so this string has to change together with
    // the name that the component schedules.
    bool RetryPending() { return world->GetScheduler().IsInvoking(*login, "LoginRetryAction"); }
    // Game time of every attempt, as the attempt's log line gives it.
    static std::vector<double> AttemptTimes(const LogCapture& log) {
        std::vector<double> times;
        for (const std::string& line : log.Containing("开始登陆时间: ")) {
            // Skips the marker by its length in bytes, and stod stops at the first character after
            // the number, so text behind it does no harm.
            const size_t at = line.find("开始登陆时间: ") + std::string("开始登陆时间: ").size();
            times.push_back(std::stod(line.substr(at)));
        }
        return times;
    }

    LoginComponent* login = nullptr;
};

TEST_F(LoginTest, FirstLoginSendsUidNullAndStoresUserIdAndToken) {
    ServeLogins(*server);
    login->LoginRetryAction();
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));

    const auto requests = server->Requests("/kv_auth/auth_user");
    ASSERT_EQ(requests.size(), 1u);
    const json body = requests[0].Json();
    ASSERT_TRUE(body.is_object());
    // A first login sends the key with an explicit null instead of leaving it out.
    EXPECT_TRUE(body["uid"].is_null());
    EXPECT_EQ(body["app_id"], "test-app");
    EXPECT_EQ(body["platform"], "Android");
    EXPECT_EQ(body["mcc_mnc"], "");
    EXPECT_TRUE(body["timezone"].is_number_integer());
    std::vector<std::string> names;
    for (auto it = body.begin(); it != body.end(); ++it) {
        names.push_back(it.key());
    }
    std::sort(names.begin(), names.end());
    // Compares the complete list of keys, so a field added to or dropped from the request fails
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{"android_id", "app_id", "app_pkg", "app_version",
                                               "carrier", "country", "device_model", "device_name",
                                               "gaid", "idfa", "idfv", "language", "mcc_mnc",
                                               "os_version", "platform", "timezone", "uid"}));
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);

    EXPECT_EQ(CommonDataCollection::UserId(), "uid-new-1");
    EXPECT_EQ(CommonDataCollection::SessionToken(), "session-token-1");
    EXPECT_EQ(ServerDataManager::Instance().UserId, "uid-new-1");
    EXPECT_EQ(login->currentFailureCount, 0);
    EXPECT_FALSE(RetryPending());

    // The next run of the same installation sends the stored id.
    LoginHelper::DestroyInstance();
    // Drops the logged-in state as a restart would, while the stored id remains. The server echoes
    // a uid that it is sent, so the check looks at the request itself.
    login->LoginRetryAction();
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_EQ(server->Requests("/kv_auth/auth_user").back().Json()["uid"], "uid-new-1");
}

// Nothing listens on the dead port, so each attempt fails. The waits are 2, 4, 8, 16, 32 and 64
// seconds, then 120 for each of the remaining 13 gaps: 126 + 1560 = 1686 seconds up to the
// twentieth attempt. The 1800 seconds played leave nearly two minutes in which a further attempt
// would show.
TEST_F(LoginTest, ServerDownRetriesOnTheScheduleThenGivesUp) {
    UseConfig(ConfigFor("127.0.0.1:" + std::to_string(DeadPort())));
    LogCapture log;
    login->LoginRetryAction();
    AdvanceGameTime(1800.0, 0.1f);

    const std::vector<double> times = AttemptTimes(log);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_NEAR(times[0], 0.0, 1e-9);
    for (size_t i = 1; i < times.size(); ++i) {
        // The wait doubles with each failure up to a cap: gap 6 is 64 seconds, and gap 7 would be
        // 128 but is held at 120.
        const double expected = std::min(std::pow(2.0, static_cast<double>(i)), 120.0);
        // Attempts can only start on a frame, and frames are 0.1 seconds apart, so the gaps cannot
        // be exact.
        EXPECT_NEAR(times[i] - times[i - 1], expected, 0.25) << "attempt " << i;
    }
    EXPECT_EQ(login->currentFailureCount, 20);
    EXPECT_EQ(log.Containing("连续失败20次").size(), 1u);
    EXPECT_FALSE(RetryPending());
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(ServerDataManager::Instance().UserId.empty());
}

TEST_F(LoginTest, SuccessAfterFailuresStopsTheRetries) {
    auto calls = std::make_shared<int>(0);
    server->On("/kv_auth/auth_user", [calls](const RecordedRequest&) {
        // Attempts one to three get 503 and the fourth succeeds, after waits of 2 + 4 + 8 = 14
        // seconds of the 300 played.
        if (++*calls <= 3) {
            return Reply{503, R"({"code":"unavailable","message":"store busy"})"};
        }
        return Reply{200, MakeEnvelope(LoginDocument("u-after"), "tok-after")};
    });
    login->LoginRetryAction();
    AdvanceGameTime(300.0);
    EXPECT_TRUE(LoggedIn());
    EXPECT_EQ(server->Requests("/kv_auth/auth_user").size(), 4u);
    // A success ends the retries but does not set the count back to zero.
    EXPECT_EQ(login->currentFailureCount, 3);
    EXPECT_FALSE(RetryPending());
    EXPECT_EQ(CommonDataCollection::UserId(), "u-after");
}

// The token comes from the envelope's meta part, so it is stored even without a user. The
// document's timestamp of 5 is not taken over: the stored server time stays 0.
TEST_F(LoginTest, UserNullIsASuccessfulLoginWithTheTokenOnly) {
    ServeLogins(*server, [](const RecordedRequest&) {
        return json{{"user", nullptr}, {"timestamp_milli", 5}};
    });
    login->LoginRetryAction();
    ASSERT_TRUE(Pump([this] { return LoggedIn(); }));
    EXPECT_EQ(CommonDataCollection::SessionToken(), "session-token-1");
    EXPECT_FALSE(CommonDataCollection::UserId().has_value());
    EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 0);
    EXPECT_FALSE(RetryPending());
}

// An answer that cannot be opened is one failed attempt: one failure, the next retry
// scheduled, nothing stored, no crash.
TEST_F(LoginTest, UnreadableAnswerIsOneFailureAndARetry) {
    // All three arrive with status 200, so the failure comes from opening the answer and not from
    // the HTTP status.
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"wrong passphrase", MakeEnvelope(LoginDocument("u-x"), "tok-x", "not the passphrase")},
        {"not JSON", "Service Temporarily Unavailable"},
        {"not Base64", R"({"data":"@@@","meta":"@@@"})"},
    };
    for (const auto& [name, answer] : answers) {
        // The previous round leaves a scheduled retry and a count of 1. Both are cleared so that
        // each answer is judged alone.
        LoginHelper::DestroyInstance();
        world->GetScheduler().CancelInvoke(*login);
        login->currentFailureCount = 0;
        server->On("/kv_auth/auth_user", [answer](const RecordedRequest&) {
            return Reply{200, answer};
        });
        LogCapture log;
        login->LoginRetryAction();
        ASSERT_TRUE(Pump([this] { return login->currentFailureCount > 0; })) << name;
        // Waits for anything still in flight after the first failure, so that a second failure
        // from the same answer would be seen by the checks below.
        ASSERT_TRUE(Settle()) << name;
        EXPECT_EQ(login->currentFailureCount, 1) << name;
        EXPECT_EQ(log.Containing("登陆失败：").size(), 1u) << name;
        EXPECT_TRUE(RetryPending()) << name;
        EXPECT_FALSE(LoggedIn()) << name;
        EXPECT_FALSE(LoginHelper::Instance().isLogining) << name;
        EXPECT_FALSE(CommonDataCollection::UserId().has_value()) << name;
    }
}

// Calls the helper directly, without the component's retries. The second call reports failure
// before it returns, as no frame runs before the count is checked, and the first login still
// completes with a single request.
TEST_F(LoginTest, AttemptWhileOneIsInFlightFailsAtOnce) {
    ServeLogins(*server);
    int failures = 0;
    LoginHelper::Instance().LoginRetryAction(nullptr, nullptr);
    LoginHelper::Instance().LoginRetryAction(nullptr, [&] { ++failures; });
    EXPECT_EQ(failures, 1);
    ASSERT_TRUE(Pump([] { return LoginHelper::Instance().IsLoginSuccess(); }));
    EXPECT_EQ(server->Requests("/kv_auth/auth_user").size(), 1u);
}

}  // namespace
}  // namespace bz::test
