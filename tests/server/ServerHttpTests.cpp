// The routes over HTTP on a free loopback port, as the game and the provider call them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServerTestSupport.h"

namespace bz::server::test {
namespace {

using nlohmann::json;

// Each ServerHttp test runs its own server over a SQLite store in a temporary folder, with now_ as
// the server's clock, so time moves only when a test adds to it. The usual path is Login, which
// opens the encrypted envelope for uid and token, then Credit, which signs a provider callback,
// then Exchange, which trades the balance in with that token. A test that needs other settings
// must reset server_ before it calls Start again. Log cleaning and TLS are tested at the end
// without the fixture.
constexpr const char* kLogin = "/kv_auth/auth_user";
constexpr const char* kExchange = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
constexpr const char* kActive = "/kv_report/activities/user_active";
constexpr const char* kProvider = "/provider/offerwall/callback";

// The body the game sends at its first start.
json GameLoginBody() {
    return json{{"app_pkg", "com.balloonzoo.game"},
                {"app_id", "balloonzoo"},
                {"app_version", "1.0.0"},
                {"idfa", ""},
                {"idfv", "dev-1"},
                {"country", "DE"},
                {"platform", "Android"},
                {"language", "de"},
                {"timezone", 1},
                {"mcc_mnc", ""},
                {"carrier", ""},
                {"os_version", "Linux"},
                {"device_model", "PC"},
                {"device_name", "desk"},
                {"uid", nullptr},
                {"gaid", ""},
                {"android_id", "dev-1"}};
}

// What Login reads from the envelope: the token comes from the meta member, the uid and data from
// the data member. It is a snapshot, so data keeps the old balance after a Credit until the test
// logs in again.
struct Session {
    std::string uid, token;
    json data;
};

class ServerHttp : public ::testing::Test {
protected:
    // The clock lambda captures this and is read by the server while requests run. A second Start
    // without a reset would build the new server while the old one still has its store in the same
    // folder, because the assignment destroys the old one last.
    void Start(ServerSettings settings = TestSettings()) {
        server_ = std::make_unique<LocalServer>(FreshStore("sqlite", dir_), settings,
                                                [this] { return now_.load(); });
    }
    void SetUp() override { Start(); }

    // Makes a new client for each call, so several threads can post at once without sharing a
    // connection. The result is empty when no answer came, so test it before using -> where that
    // can happen.
    httplib::Result Post(const char* route, const std::string& body,
                         httplib::Headers headers = {}) {
        auto c = server_->Client();
        return c.Post(route, headers, body, "application/json");
    }
    // Sending only a uid logs that user in again, while a new android_id gives a different user.
    // Both envelope members open with the same passphrase.
    Session Login(json body = GameLoginBody()) {
        auto r = Post(kLogin, body.dump());
        EXPECT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        json env = json::parse(r->body);
        Session s;
        s.token = json::parse(EnvelopeDecrypt(env.at("meta").get<std::string>(), kPassphrase))
                      .at("session_token");
        s.data = json::parse(EnvelopeDecrypt(env.at("data").get<std::string>(), kPassphrase));
        s.uid = s.data.at("user").at("uid");
        return s;
    }
    // The body is dumped once, and that same string is both signed and sent. Dumping it twice or
    // changing it after signing would risk a signature that no longer fits the bytes.
    httplib::Result Credit(const std::string& tx, const std::string& uid, int64_t amount) {
        std::string body = json{{"transaction_id", tx}, {"uid", uid}, {"amount", amount}}.dump();
        return Post(kProvider, body,
                    {{"X-Signature", HexEncode(HmacSha256(kProviderSecret, body))}});
    }
    // An empty auth means the session's own bearer token. Any other text replaces the whole header
    // value, scheme included, so a test can also send "Basic abc".
    httplib::Result Exchange(const Session& s, int64_t credits, const std::string& auth = "") {
        json body{{"uid", s.uid},
                  {"app_pkg", "com.balloonzoo.game"},
                  {"app_version", "1.0.0"},
                  {"platform", "Android"},
                  {"credits", credits}};
        return Post(kExchange, body.dump(),
                    {{"Authorization", auth.empty() ? "Bearer " + s.token : auth}});
    }
    // Gives an empty string when the JSON body has no code member, but throws when the body is not
    // JSON at all.
    static std::string Code(const httplib::Result& r) {
        return json::parse(r->body).value("code", "");
    }

    // Declared before server_, because members are destroyed in reverse order: the server must end
    // before the clock it reads and the folder that holds its database.
    TempDir dir_;
    // Milliseconds since 1970; this value is 2026-12-24T16:00:00Z, the create_time the login test
    // expects. Atomic because a test moves it while the server's threads may read it.
    std::atomic<int64_t> now_{1798128000000};
    std::unique_ptr<LocalServer> server_;
};

TEST_F(ServerHttp, LoginAnswersTheEnvelopeTheGameOpens) {
    auto r = Post(kLogin, GameLoginBody().dump());
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    json env = json::parse(r->body);
    // The command line opens both members too.
    WriteFile(dir_.File("meta"), env["meta"].get<std::string>());
    json meta = json::parse(
        Shell(std::string("openssl enc -d -aes-256-cbc -md md5 -base64 -A -pass pass:") +
              kPassphrase + " -in " + dir_.File("meta") + " 2>/dev/null"));
    std::string token = meta.at("session_token");
    // 32 random bytes in Base64 without padding: 256 bits at 6 bits a character need 43
    // characters.
    EXPECT_EQ(token.size(), 43u);
    json data = json::parse(EnvelopeDecrypt(env["data"].get<std::string>(), kPassphrase));
    const json& user = data.at("user");
    EXPECT_EQ(user.at("uid").get<std::string>().size(), 32u);
    EXPECT_EQ(user.at("rid").get<std::string>().size(), 8u);
    EXPECT_EQ(user.at("ref_code"), user.at("rid"));
    EXPECT_EQ(user.at("credits"), 0);
    EXPECT_EQ(user.at("credits_sum"), 0);
    EXPECT_EQ(user.at("utype"), "u_unknown");
    EXPECT_EQ(user.at("country"), "DE");
    EXPECT_EQ(user.at("create_time"), "2026-12-24T16:00:00Z");
    EXPECT_EQ(data.at("config"), TestRemoteConfig().document);
    EXPECT_TRUE(data.at("timestamp_milli").is_number_integer());
    // Equal to the fixture's clock to the millisecond, which shows that the server takes its time
    // from the function it was given.
    EXPECT_EQ(data.at("timestamp_milli"), now_.load());

    // The stored uid brings the same user back, with a new token and a fresh salt.
    json again = GameLoginBody();
    again["uid"] = user["uid"];
    auto r2 = Post(kLogin, again.dump());
    json env2 = json::parse(r2->body);
    EXPECT_NE(env2["meta"], env["meta"]);
    EXPECT_EQ(
        json::parse(EnvelopeDecrypt(env2["data"].get<std::string>(), kPassphrase))["user"]["uid"],
        user["uid"]);
}

TEST_F(ServerHttp, ExchangeTakesTheBalanceOnceAndOnlyWithTheSession) {
    Session s = Login();
    Session other = Login(json{{"android_id", "someone-else"}});
    ASSERT_EQ(Credit("offer-1", s.uid, 120)->status, 200);
    // The first session's data was read before the credit, so a new login is needed to see the
    // 120.
    s = Login(json{{"uid", s.uid}});
    ASSERT_EQ(s.data["user"]["credits"], 120);

    // None of these refusals may touch the balance: the exchange of 120 after the loop succeeds
    // only if it is still whole. The wrong amount is sent with the valid token, so it gets past
    // the session checks and fails on the credits alone.
    struct Case {
        const char* name;
        std::string auth;
        int64_t credits;
        int status;
        const char* code;
    };
    for (const Case& c :
         {Case{"no bearer", "Basic abc", 120, 401, "unauthorized"},
          Case{"unknown token", "Bearer nope", 120, 401, "unauthorized"},
          Case{"other user's token", "Bearer " + other.token, 120, 403, "forbidden"},
          Case{"wrong credits", "", 100, 409, "credits_mismatch"}}) {
        auto r = Exchange(s, c.credits, c.auth);
        EXPECT_EQ(r->status, c.status) << c.name;
        EXPECT_EQ(Code(r), c.code) << c.name;
    }
    // No Authorization header at all, which must end like a bad token and not as a complaint about
    // the body.
    auto missing = Post(kExchange, json{{"uid", s.uid}, {"credits", 120}}.dump());
    EXPECT_EQ(missing->status, 401);

    auto done = Exchange(s, 120);
    ASSERT_EQ(done->status, 200);
    EXPECT_EQ(json::parse(done->body),
              (json{{"uid", s.uid}, {"consumed", 120}, {"credits", 0}, {"credits_sum", 120}}));
    // The same request again: the balance is now 0, so 120 no longer matches. This is what keeps a
    // repeated exchange from paying twice.
    auto second = Exchange(s, 120);
    EXPECT_EQ(second->status, 409);
    EXPECT_EQ(Code(second), "credits_mismatch");

    // Thirty days later the token is dead.
    now_ += 30LL * 24 * 3600 * 1000;
    // Zero credits match the emptied balance, so the 401 can only come from the age of the token.
    EXPECT_EQ(Exchange(s, 0)->status, 401);
}

// The game reads the balance again after offers; only the session's own balance is told.
TEST_F(ServerHttp, TokensTellTheSessionUsersBalance) {
    Session s = Login();
    auto c = server_->Client();
    const char* route = "/protected/kv_game_acts/zorvik_arena/tokens";
    EXPECT_EQ(c.Get(route)->status, 401);
    EXPECT_EQ(c.Get(route, {{"Authorization", "Bearer nope"}})->status, 401);
    // The route exists for GET only, so even a valid token gets 405 here and not 401 or 404.
    EXPECT_EQ(Post(route, "{}", {{"Authorization", "Bearer " + s.token}})->status, 405);
    auto before = c.Get(route, {{"Authorization", "Bearer " + s.token}});
    ASSERT_EQ(before->status, 200);
    EXPECT_EQ(json::parse(before->body),
              (json{{"uid", s.uid}, {"credits", 0}, {"credits_sum", 0}}));
    ASSERT_EQ(Credit("offer-t", s.uid, 40)->status, 200);
    // The token from before the credit already shows the 40, so the balance is read at each
    // request and not kept from the login.
    auto after = c.Get(route, {{"Authorization", "Bearer " + s.token}});
    EXPECT_EQ(json::parse(after->body),
              (json{{"uid", s.uid}, {"credits", 40}, {"credits_sum", 40}}));
}

TEST_F(ServerHttp, ManyConnectionsExchangingAtOnceCreditOnce) {
    Session s = Login();
    ASSERT_EQ(Credit("offer-race", s.uid, 500)->status, 200);
    std::atomic<int> ok{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            // The conditional picks one of the two counters by reference and then increments it. A
            // request without any answer counts as refused, so the two always add up to 16.
            auto r = Exchange(s, 500);
            (r && r->status == 200 ? ok : refused)++;
        });
    for (auto& t : threads)
        t.join();
    // All sixteen ask for the full 500. The first to be booked leaves 0, and the other fifteen
    // then no longer match the balance.
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(refused, 15);
    EXPECT_TRUE(server_->GetApi().GetStore().Audit().Balanced());
}

TEST_F(ServerHttp, ActivityReportStoresAKnownUser) {
    Session s = Login();
    json body{{"uid", s.uid},
              {"app_pkg", "p"},
              {"app_id", "a"},
              {"app_version", "1"},
              {"platform", "Android"},
              {"country", "DE"},
              {"timestamp_milli", "1798128000123"}};
    auto r = Post(kActive, body.dump());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{}");
    body["timestamp_milli"] = 1798128000123;  // a number is not what the game sends
    EXPECT_EQ(Post(kActive, body.dump())->status, 400);
    body["timestamp_milli"] = "12a";
    EXPECT_EQ(Post(kActive, body.dump())->status, 400);
    // The timestamp is valid again, so the unknown uid is the only thing left to refuse, and it
    // gives 404 instead of 400.
    body["timestamp_milli"] = "1";
    body["uid"] = "nobody";
    EXPECT_EQ(Post(kActive, body.dump())->status, 404);
}

TEST_F(ServerHttp, ProviderCallbackNeedsItsSignatureAndCountsATransactionOnce) {
    Session s = Login();
    std::string body = json{{"transaction_id", "tx-1"}, {"uid", s.uid}, {"amount", 25}}.dump();
    std::string sig = HexEncode(HmacSha256(kProviderSecret, body));
    EXPECT_EQ(Post(kProvider, body)->status, 401);
    EXPECT_EQ(
        Post(kProvider, body, {{"X-Signature", HexEncode(HmacSha256("wrong", body))}})->status,
        401);
    // One added space leaves the JSON meaning the same but must still fail, because the signature
    // covers the raw bytes and not the parsed values.
    EXPECT_EQ(Post(kProvider, body + " ", {{"X-Signature", sig}})->status, 401);
    // The signature must also be accepted in upper-case hex, so the server may not compare it as
    // plain text against its own lower-case form.
    for (char& ch : sig)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    auto first = Post(kProvider, body, {{"X-Signature", sig}});
    EXPECT_EQ(json::parse(first->body), (json{{"status", "credited"}, {"credits", 25}}));
    // A repeated callback is answered as a duplicate and the balance stays at 25, so the provider
    // can send again after a lost answer.
    EXPECT_EQ(json::parse(Credit("tx-1", s.uid, 25)->body),
              (json{{"status", "duplicate"}, {"credits", 25}}));
    struct Case {
        std::string tx, uid;
        int64_t amount;
        int status;
    };
    // tx-1 with 26 instead of 25 is a conflict, not a duplicate, since the id is already booked
    // with another amount. The 400 cases are amounts outside the accepted range (0 and 100001) and
    // ids that are empty, 129 characters long or hold a control character.
    for (const Case& c :
         {Case{"tx-1", s.uid, 26, 409}, Case{"tx-2", "nobody", 5, 404}, Case{"tx-3", s.uid, 0, 400},
          Case{"tx-4", s.uid, 100001, 400}, Case{"", s.uid, 5, 400},
          Case{std::string(129, 'x'), s.uid, 5, 400}, Case{"tab\there", s.uid, 5, 400}})
        EXPECT_EQ(Credit(c.tx, c.uid, c.amount)->status, c.status) << c.tx << " " << c.amount;
    // Only the first callback counted: neither the duplicate nor any refused case added to the
    // sum.
    EXPECT_EQ(Login(json{{"uid", s.uid}}).data["user"]["credits_sum"], 25);
}

TEST_F(ServerHttp, BadRequestsGetTheErrorBody) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* code;
    };
    std::string deep(40, '[');
    // 99999999999 is a valid JSON number but does not fit in 32 bits, so it must be refused and
    // not cut down. The body just over the limit has 65536 letters plus 8 characters of JSON
    // around them, 65544 bytes in all. The last case is 4 MiB of spaces, which must be refused for
    // its size before its content matters.
    for (const Case& c :
         {Case{"not json", "{uid:", 400, "invalid_json"},
          Case{"array", "[1,2]", 400, "invalid_json"}, Case{"empty", "", 400, "invalid_json"},
          Case{"number member", R"({"app_pkg":5})", 400, "invalid_field"},
          Case{"timezone text", R"({"timezone":"1"})", 400, "invalid_field"},
          Case{"timezone huge", R"({"timezone":99999999999})", 400, "invalid_field"},
          Case{"long member", json{{"device_name", std::string(600, 'd')}}.dump(), 400,
               "invalid_field"},
          Case{"deep", "{\"a\":" + deep, 400, "invalid_json"},
          Case{"just over 64 KiB", json{{"x", std::string(65536, 'x')}}.dump(), 413,
               "payload_too_large"},
          Case{"megabytes", std::string(4 << 20, ' '), 413, "payload_too_large"}}) {
        auto r = Post(kLogin, c.body);
        // Stops here if the connection broke, because the lines below need a response. The
        // oversized bodies must also get a readable answer and not just a closed connection.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name;
        EXPECT_EQ(Code(r), c.code) << c.name << ": " << r->body;
        EXPECT_TRUE(json::parse(r->body).contains("message")) << c.name;
    }
    auto c = server_->Client();
    EXPECT_EQ(c.Get("/nothing/here")->status, 404);
    EXPECT_EQ(Code(c.Get("/nothing/here")), "not_found");
    // A known path with the wrong method gives 405 for GET, but DELETE is answered like an unknown
    // route.
    EXPECT_EQ(c.Get(kLogin)->status, 405);
    EXPECT_EQ(Code(c.Delete(kLogin)), "not_found");
}

TEST_F(ServerHttp, RateLimitAnswers429WithRetryAfter) {
    ServerSettings s = TestSettings();
    s.rateLimitPerSecond = 1;
    s.rateLimitBurst = 3;
    // The server from SetUp must be gone first, as Start opens a store in the same folder.
    server_.reset();
    Start(s);
    // These three use up the burst. The clock stands still meanwhile, so nothing is refilled and
    // the fourth request is refused however slowly the test runs.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post(kLogin, "{}")->status, 200);
    auto r = Post(kLogin, "{}");
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(Code(r), "rate_limited");
    EXPECT_EQ(r->get_header_value("Retry-After"), "1");
    EXPECT_EQ(server_->Client().Get("/healthz")->status, 200) << "health checks are not limited";
    // At one request per second, a step of 1000 ms gives back room for exactly one, which matches
    // the Retry-After of 1.
    now_ += 1000;
    EXPECT_EQ(Post(kLogin, "{}")->status, 200);
    EXPECT_NE(server_->Client().Get("/metrics")->body.find("bz_rate_limited_total 1"),
              std::string::npos);
}

TEST_F(ServerHttp, GeolocationStandInAnswersFromItsTable) {
    ServerSettings s = TestSettings();
    s.geoApiKey = "abcdefghij12345";
    server_.reset();
    Start(s);
    auto c = server_->Client();
    auto bad = c.Get("/json/?key=wrong");
    EXPECT_EQ(bad->status, 403);
    EXPECT_EQ(json::parse(bad->body), (json{{"status", "fail"}, {"message", "invalid key"}}));
    // The fields list limits the answer to the members it names, but status comes back although it
    // was not asked for. The offset is in seconds, so 3600 is one hour.
    auto vpn = c.Get("/json/10.66.0.1?fields=countryCode,proxy,offset&key=abcdefghij12345");
    EXPECT_EQ(
        json::parse(vpn->body),
        (json{{"status", "success"}, {"countryCode", "NL"}, {"proxy", true}, {"offset", 3600}}));
    // Without an address in the path the server looks up the caller, here the loopback address.
    auto mine = json::parse(c.Get("/json/?key=abcdefghij12345")->body);
    EXPECT_EQ(mine["countryCode"], "DE");
    EXPECT_EQ(mine["query"], "127.0.0.1");
}

TEST_F(ServerHttp, HealthAndMetrics) {
    Session s = Login();
    Credit("m-1", s.uid, 60);
    auto c = server_->Client();
    auto h = c.Get("/healthz");
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(h->body, "ok");
    std::string m = c.Get("/metrics")->body;
    // The figures follow from the two calls above: one login that made one user, and one callback
    // of 60. The login route is counted by path and status, the duration by path alone.
    for (const char* want :
         {"bz_logins_total 1", "bz_new_users_total 1", "bz_tokens_credited_total 60",
          "bz_requests_total{route=\"/kv_auth/auth_user\",status=\"200\"} 1",
          "bz_request_duration_seconds_count{route=\"/provider/offerwall/callback\"} 1"})
        EXPECT_NE(m.find(want), std::string::npos) << want << "\n" << m;
    // The metrics page needs no session, so a token must not show up in it, for example inside a
    // label.
    EXPECT_EQ(m.find(s.token), std::string::npos);
}

TEST(ServerLog, ClientTextReachesTheLogAsOneShortPlainLine) {
    EXPECT_EQ(LogSafe("0123abcd", 64), "0123abcd");
    // The line break, the space, the escape character and the bracket each become one question
    // mark, so client text can neither start a new log line nor send a terminal command.
    EXPECT_EQ(LogSafe("a\nb c\x1b[2J", 64), "a?b?c??2J");
    // The limit counts the kept characters only: 100 become 64 plus three dots, 67 in all.
    EXPECT_EQ(LogSafe(std::string(100, 'u'), 64), std::string(64, 'u') + "...");
    // A dash stands for empty text, so the field stays visible in the log line.
    EXPECT_EQ(LogSafe("", 64), "-");
}

TEST(ServerTls, ServesWithACertificateTheClientTrustsThroughItsCa) {
    TempDir dir;
    std::string d = dir.Path().string();
    std::string made =
        Shell("cd " + d +
              " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
              "-subj /CN=bz-test-ca "
              ">/dev/null 2>&1 && openssl req -newkey rsa:2048 -nodes -keyout key.pem -out req.csr "
              "-subj /CN=127.0.0.1 "
              ">/dev/null 2>&1 && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext && "
              "openssl x509 -req -in req.csr "
              "-CA ca.pem -CAkey ca.key -CAcreateserial -out cert.pem -days 2 -extfile ext "
              ">/dev/null 2>&1 && echo made");
    ASSERT_EQ(made, "made\n");
    LocalServer server(FreshStore("sqlite", dir), TestSettings(), nullptr,
                       HttpServerOptions{dir.File("cert.pem"), dir.File("key.pem"), 4});
    httplib::SSLClient trusted("127.0.0.1", server.Port());
    trusted.set_ca_cert_path(dir.File("ca.pem").c_str());
    trusted.enable_server_certificate_verification(true);
    auto r = trusted.Get("/healthz");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    // The same server and the same checks, but without the test CA. The handshake must fail, which
    // shows that the first client's success came from the CA and not from a check that was off.
    httplib::SSLClient stranger("127.0.0.1", server.Port());
    stranger.enable_server_certificate_verification(true);
    EXPECT_FALSE(stranger.Get("/healthz"));
}

}  // namespace
}  // namespace bz::server::test
