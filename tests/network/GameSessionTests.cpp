// The server session inside the running game: the login at start, the exchange window and the
// activity report on returning to the foreground.
#include <SDL.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "NetworkFixture.h"
#include "ads/VideoLoadingManager.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "network/GameConfigHelper.h"
#include "network/LoginComponent.h"
#include "network/LoginHelper.h"
#include "network/NetworkManager.h"
#include "network/NetworkSession.h"
#include "network/ServerDataManager.h"
#include "network/ServerRequests.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "persistence/state/RemoteConfigHolder.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "screens/StarExchangeView.h"
#include "shell/startup/GameApp.h"
#include "shell/widgets/Toast.h"
#include "shell/windows/UIManager.h"
#include "support/GameHarness.h"

namespace bz::test {
namespace {

// Handlers and recorded requests are looked up by this exact path, so a test registers its answer
// and counts the calls with the same constant.
constexpr const char* kExchange = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
constexpr const char* kActive = "/kv_report/activities/user_active";

// Runs the whole game in the harness against a local TestServer. Start or StartGame must run
// before a test touches the app; the helpers below then step the world until answers have come
// back, and look at windows, toasts and stored data.
class GameSessionTest : public GameHarness {
protected:
    // The hint only works if it is set before SDL brings up video, so it is set once for the
    // suite, ahead of any test. With the dummy driver no display is needed.
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

    void RegisterComponents() override {
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
    }
    // The session attaches to the GameManager node, so it can only be made once the harness has
    // built the world that holds this node.
    void OnBuilt() override {
        session = std::make_unique<NetworkSession>(*GetWorld().Find("GameManager"));
    }

    void SetUp() override {
        GameHarness::SetUp();
        // A fixed seed makes each run draw the same random numbers.
        SharedRandom().Seed(3);
        NetworkConfig config;
        // Both domains point at the test server, so it does not matter which of the two the game
        // picks.
        config.DevServerDomain = config.ProServerDomain = server.Domain();
        config.ApplicationId = "test-app";
        config.SecretKey = kPassphrase;
        NetworkConfigLoader::Instance().SetConfig(config);
    }

    void TearDown() override {
        // The session was built on a node of the harness's world, so it goes before the harness is
        // torn down.
        session.reset();
        GameHarness::TearDown();
    }

    // A returning player's game, started with the real server session.
    // With loginHeld the login answer waits for loginRelease.
    void Start(int credits, bool loginHeld = false) {
        // Read once on the test's thread and copied into the handler, so all logins of one test
        // report the same server time.
        const int64_t serverNowMs = SystemClock().UtcMilliseconds();
        // The handler runs on a server thread and takes its own share of the flag instead of
        // reaching through the fixture, which keeps the flag alive for as long as the handler
        // exists.
        auto release = loginRelease;
        ServeLogins(server, [credits, serverNowMs, loginHeld, release](const RecordedRequest& r) {
            // Sleeps at most 10000 times one millisecond, so a test that fails before releasing
            // the login does not block the server's shutdown for good. When loginHeld is false the
            // loop ends before its first pass.
            for (int i = 0; loginHeld && i < 10000 && !*release; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const nlohmann::json body = r.Json();
            // A stored id is echoed back. A first login sends null for uid and gets "uid-game",
            // the id that the tests expect.
            nlohmann::json doc = LoginDocument(
                body["uid"].is_string() ? body["uid"].get<std::string>() : "uid-game", credits);
            // Replaces the document's fixed timestamp with the present, so that server time and
            // the offline timestamp, which is taken from the current time, belong to the same day.
            doc["timestamp_milli"] = serverNowMs;
            return doc;
        });
        StartGame(loginHeld);
    }

    // The game of a returning player against whatever server the configuration names.
    void StartGame(bool loginHeld = false) {
        // The saved state has to be in place before Launch, so that the game starts as that of a
        // returning player. The 250 gems are the base for the later checks: a refused exchange
        // leaves 250, an accepted one for 120 makes 370.
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(4);
        CommonDataCollection::SetGameUnlockLv(4);
        CommonDataCollection::SetGridsCount(6);
        CommonDataCollection::SetGems(250);
        // Filled in only when it is still zero, so a test can set its own time away before calling
        // Start and keep it.
        if (CommonDataCollection::OfflineTimestamp() == 0) {
            CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        }
        Launch();
        // A held login cannot succeed until the test releases it, so waiting here would only run
        // into the time limit.
        if (!loginHeld) {
            ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); }));
        }
        // Gives the game 2.5 seconds to finish loading. MergeView being open is the sign that the
        // tests may go on.
        Run("wait 2.5");
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("MergeView")) << Run("windows");
    }

    std::string Run(const std::string& line) { return MustRun(line); }

    // Short game frames with real pauses between them, for answers that come over the wire.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app->GetWorld().Step(0.02f);
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look, for a condition that came true right at the deadline, or for a limit of
        // zero, where the loop never runs.
        return pred();
    }
    // Waits until no request is in flight. The first frame runs before the count is read, so a
    // request that this frame starts is waited for as well.
    bool Settle() {
        return PumpUntil([] { return NetworkManager::Instance().InFlightCount() == 0; });
    }

    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (Toast* toast : app->GetWorld().FindComponents<Toast>(true)) {
            // A toast counts only while its node is active in the hierarchy and it has a text
            // component, so hidden ones do not satisfy a check.
            if (toast->_Content && toast->GetNode().ActiveInHierarchy()) {
                out.push_back(toast->_Content->text);
            }
        }
        return out;
    }
    // Compares the whole text, so a changed word or punctuation mark in a message fails the test.
    bool ToastShown(const std::string& text) {
        const auto all = Toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Draws the frame (it must not be blank); writes it when BZ_LOOK_SHOTS names a folder.
    void Shot(const std::string& name) {
        const char* shots = std::getenv("BZ_LOOK_SHOTS");
        // An unset and an empty variable are treated alike: the frame is drawn and checked, but no
        // file is written.
        if (shots == nullptr || *shots == '\0') {
            EXPECT_TRUE(Screenshot()) << name;
            return;
        }
        std::filesystem::create_directories(shots);
        EXPECT_TRUE(Screenshot((std::filesystem::path(shots) / (name + ".png")).string())) << name;
    }

    // Its thread is joined only when the fixture is destroyed, after TearDown, so a handler may
    // still be running during TearDown. That is why handlers share their flags through shared_ptr.
    TestServer server;
    std::shared_ptr<std::atomic<bool>> loginRelease = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<NetworkSession> session;
};

// Plays one refused and one accepted exchange through the same open window, with the server's
// answer switched between the two.
TEST_F(GameSessionTest, ExchangeCreditsGemsOnlyWhenTheServerAccepts) {
    Start(120);
    EXPECT_EQ(CommonDataCollection::UserId(), "uid-game");
    auto accept = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);  // holds the answer back
    server.On(kExchange, [accept, release](const RecordedRequest&) {
        // Gives up after 5000 sleeps of one millisecond. Since release stays true after the first
        // exchange, the second one is answered without delay.
        for (int i = 0; i < 5000 && !*release; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return *accept ? Reply{200, R"({"consumed":120,"credits":0})"}
                       : Reply{401, R"({"code":"unauthorized","message":"token expired"})"};
    });
    StarExchangeView::Open();
    Run("wait 0.6");
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("StarExchangeView")) << Run("windows");
    auto* view = app->GetWorld().FindComponents<StarExchangeView>().at(0);
    // The login's 120 credits appear on both sides, as one credit buys one gem.
    EXPECT_EQ(view->_StarsNum->text, "120");
    EXPECT_EQ(view->_GemsNum->text, "120");
    Shot("StarExchangeView");

    // Refused: the network-error toast, the window stays, no gems.
    Run("press StarExchangeView/_BtnConfirm");
    // The answer is still held back at this point, so the loading window must be up. Without the
    // hold a quick answer could close it before the check.
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    *release = true;
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    EXPECT_TRUE(ToastShown("A network error occurred, please retry a moment later!"))
        << testing::PrintToString(Toasts());
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("StarExchangeView"));
    EXPECT_EQ(CommonDataCollection::Gems(), 250);

    // Accepted: the gems, the claimed toast, the window closed.
    *accept = true;
    // Three seconds of game time separate the two attempts, so the second press does not follow
    // directly on the refused one.
    Run("wait 3");
    Run("press StarExchangeView/_BtnConfirm");
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    // 250 gems from StartGame plus the 120 exchanged.
    EXPECT_EQ(CommonDataCollection::Gems(), 370);
    EXPECT_TRUE(ToastShown("You have claimed 120 gems!")) << testing::PrintToString(Toasts());
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("StarExchangeView"));
    const auto requests = server.Requests(kExchange);
    // Exactly two, one for each press: the refused request was not sent again on its own.
    ASSERT_EQ(requests.size(), 2u);
    // The test server stores header names in lower case. If no token is stored, the "?" makes the
    // comparison fail with a readable message instead of reading an empty optional.
    EXPECT_EQ(requests[1].headers.at("authorization"),
              "Bearer " + CommonDataCollection::SessionToken().value_or("?"));
    EXPECT_EQ(requests[1].Json()["credits"], 120);
}

// A login that succeeds after the island is up still offers the offline earnings.
TEST_F(GameSessionTest, LoginAfterLoadingOffersTheOfflineEarnings) {
    // 5400 seconds is an hour and a half away. It is set before Start because StartGame writes the
    // present time only over a zero.
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 5400);
    Start(0, true);
    // The island is up while the login still waits, and no offline offer may have appeared yet.
    // These two checks give the later one its meaning, since they show that the login is what
    // brings the window.
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("PlanetUIView"));
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("OfflineView"));
    *loginRelease = true;
    ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); }));
    Run("wait 0.5");
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("OfflineView")) << Run("windows");
}

// 49 is the largest balance below the minimum of 50. The game has to refuse by itself, so besides
// the toast the test checks that no request reached the server.
TEST_F(GameSessionTest, BalanceUnderTheMinimumSendsNothing) {
    Start(49);
    StarExchangeView::Open();
    Run("wait 0.6");
    Run("press StarExchangeView/_BtnConfirm");
    Run("wait 0.2");
    EXPECT_TRUE(ToastShown("You need a minimum of 50 gems to exchange!"))
        << testing::PrintToString(Toasts());
    EXPECT_TRUE(server.Requests(kExchange).empty());
    EXPECT_EQ(CommonDataCollection::Gems(), 250);
}

TEST_F(GameSessionTest, EveryReturnToTheForegroundReportsActivity) {
    // Without a handler the test server would answer this path with 404.
    server.On(kActive, [](const RecordedRequest&) { return Reply{}; });
    Start(0);
    World& world = app->GetWorld();
    // One round is a single trip to the background and back. Settling inside the loop finishes
    // each report before the next trip begins.
    for (int i = 0; i < 2; ++i) {
        world.NotifyPause(true);
        world.NotifyPause(false);
        ASSERT_TRUE(Settle());
    }
    const auto reports = server.Requests(kActive);
    // Two trips give two reports, so neither the start of the game nor the move to the background
    // sends one.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Json()["uid"], "uid-game");
    // The time travels as a JSON string here, unlike the number in the login document.
    EXPECT_TRUE(reports[0].Json()["timestamp_milli"].is_string());
}

#ifdef BZ_SERVER_BINARY
// The real game server program on a free loopback port, over TLS with a certificate of its
// own CA, as scripts/play runs it: the game logs in, tokens arrive through the provider
// callback, the game exchanges them, and the server's books agree afterwards.
class LiveServerGameTest : public GameSessionTest {
protected:
    void SetUp() override {
        GameSessionTest::SetUp();
        // A skip in SetUp leaves out the test body but TearDown still runs. By then pid is still
        // -1, so nothing is killed.
        if (std::system("openssl version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "the openssl command line is not installed";
        }
        const std::string d = dir.string();
        const std::string certs =
            "cd '" + d +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Live CA' >/dev/null 2>&1 && "
            "openssl req -newkey rsa:2048 -nodes -keyout key.pem -out server.csr "
            "-subj '/CN=127.0.0.1' >/dev/null 2>&1 && "
            "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' "
            "> ext.cnf && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out cert.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
        ASSERT_EQ(std::system(certs.c_str()), 0);
        // The passphrase must equal the SecretKey given to the game below, and the provider secret
        // must equal the one ProviderCredit signs with. Otherwise the two sides cannot read or
        // accept each other's messages.
        const nlohmann::json settings{
            {"envelope_passphrase", kPassphrase},
            {"provider_secret", kSecret},
            {"rate_limit_per_second", 0},
            {"threads", 8},
            {"remote_config_file", std::string(BZ_SERVER_CONFIG_DIR) + "/remote_config.json"},
            {"geo_table_file", std::string(BZ_SERVER_CONFIG_DIR) + "/geo_table.json"}};
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the server starts to read it.
        std::ofstream(dir / "server.json") << settings.dump();
        ASSERT_TRUE(StartServer()) << Log();

        NetworkConfig config;
        // The port is known only once StartServer has read it, so this configuration comes last
        // and replaces the one that the base SetUp made for the in-process server.
        config.DevServerDomain = config.ProServerDomain = "127.0.0.1:" + std::to_string(port);
        config.ApplicationId = "test-app";
        config.SecretKey = kPassphrase;
        config.CAFile = d + "/ca.pem";
        config.PlainHttpForLoopback = false;  // TLS, as scripts/play speaks to it
        NetworkConfigLoader::Instance().SetConfig(config);
    }

    void TearDown() override {
        // The guard matters: kill with -1 would signal every process the user is allowed to
        // signal. The waitpid that follows collects the child so that no zombie is left.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        GameSessionTest::TearDown();
    }

    std::vector<std::string> ServerArgs() const {
        const std::string d = dir.string();
        // Port 0 lets the system choose a free port, which the program writes to the port file for
        // StartServer to read. The audit run uses the same list with one more argument, so it
        // opens the same data directory.
        return {BZ_SERVER_BINARY, "--config", d + "/server.json", "--data-dir", d + "/data",
                "--port",         "0",        "--port-file",     d + "/port",  "--cert",
                d + "/cert.pem",  "--key",    d + "/key.pem"};
    }
    // Runs the program with extra arguments; its exit status when `wait`, else its pid.
    int Spawn(std::vector<std::string> args, bool wait) const {
        const pid_t child = ::fork();
        if (child == 0) {
            // Opened for appending, so a later audit run adds to the log of the server run instead
            // of erasing it. The dup2 then sends standard output to the same file.
            FILE* log = std::freopen((dir / "server.log").c_str(), "a", stderr);
            (void)log;
            ::dup2(2, 1);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            // execv needs a null pointer at the end of the array and returns only when it fails.
            // The child then leaves through _exit, so it does not run the exit handlers copied
            // from the test process.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (!wait) {
            return child;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A program ended by a signal has no exit status and yields -1, so it never passes for a
        // clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool StartServer() {
        pid = Spawn(ServerArgs(), false);
        // Looks every 10 ms, up to 3000 times, so the server gets about 30 seconds to come up.
        for (int i = 0; i < 3000; ++i) {
            std::ifstream in(dir / "port");
            // While the file is absent or still empty the read fails and the loop tries again.
            if (in >> port && port > 0) {
                return true;
            }
            // The program has ended before giving a port, so waiting longer is pointless. This
            // call has already collected the child, hence pid is cleared to keep TearDown from
            // signalling a number that may by then belong to another process.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // SIGTERM and its exit status.
    int StopServer() {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child is collected, so TearDown must not signal this pid again.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const {
        std::ifstream in(dir / "server.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // What the offer-wall provider sends: a credit signed with the provider secret.
    int ProviderCredit(const std::string& uid, int amount) const {
        // The text is built once, and the same bytes are signed and sent, because a signature over
        // any other rendering of the JSON would not match. The transaction id is fixed, so a
        // second call would repeat the same transaction.
        const std::string body =
            nlohmann::json{{"transaction_id", "live-tx-1"}, {"uid", uid}, {"amount", amount}}
                .dump();
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLen = 0;
        HMAC(EVP_sha256(), kSecret, int(std::strlen(kSecret)),
             reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &macLen);
        std::string hex;
        // Writes each byte as two lower-case digits, high half first: 0xAF gives index 10, "a",
        // then 15, "f". The 32 bytes of SHA-256 become 64 characters.
        for (unsigned int i = 0; i < macLen; ++i) {
            hex += "0123456789abcdef"[mac[i] >> 4];
            hex += "0123456789abcdef"[mac[i] & 15];
        }
        httplib::SSLClient c("127.0.0.1", port);
        // The server's certificate comes from the CA made in SetUp, which no system store knows,
        // so the client has to be given it.
        c.set_ca_cert_path((dir / "ca.pem").c_str());
        auto r = c.Post("/provider/offerwall/callback", {{"X-Signature", hex}}, body,
                        "application/json");
        // Zero means that no HTTP answer came at all, for example when the connection or the TLS
        // handshake failed.
        return r ? r->status : 0;
    }

    static constexpr const char* kSecret = "live-provider-secret";
    // -1 stands for no running child, and TearDown relies on it.
    pid_t pid = -1;
    int port = 0;
};

TEST_F(LiveServerGameTest, GameLogsInAndExchangesTokensWithTheRealServer) {
    // StartGame and not Start, because Start would only set up answers on the in-process server,
    // which this configuration does not name.
    StartGame();
    const std::string uid = CommonDataCollection::UserId().value_or("");
    ASSERT_EQ(uid.size(), 32u) << uid;
    ASSERT_TRUE(CommonDataCollection::SessionToken().has_value());
    ASSERT_EQ(ProviderCredit(uid, 120), 200) << Log();

    // The next login brings the balance; the exchange takes it whole, once.
    LoginHelper::DestroyInstance();
    auto* login = app->GetWorld().Find("GameManager")->GetComponent<LoginComponent>();
    ASSERT_NE(login, nullptr);
    login->LoginRetryAction();
    ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); })) << Log();
    // The same id came back, so the credit and the exchange concern one account.
    EXPECT_EQ(CommonDataCollection::UserId(), uid);
    StarExchangeView::Open();
    Run("wait 0.6");
    auto* view = app->GetWorld().FindComponents<StarExchangeView>().at(0);
    EXPECT_EQ(view->_StarsNum->text, "120");
    Run("press StarExchangeView/_BtnConfirm");
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    EXPECT_EQ(CommonDataCollection::Gems(), 370);
    EXPECT_TRUE(ToastShown("You have claimed 120 gems!")) << testing::PrintToString(Toasts());

    // Stopped on SIGTERM like scripts/play stops it; the store's books agree.
    EXPECT_EQ(StopServer(), 0) << Log();
    std::vector<std::string> audit = ServerArgs();
    audit.push_back("--audit");
    EXPECT_EQ(Spawn(audit, true), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("route=/protected/kv_game_acts/zorvik_arena/consume_tokens status=200"),
              std::string::npos)
        << log;
    // The session token must not be written to the log, although the requests carried it.
    EXPECT_EQ(log.find(*CommonDataCollection::SessionToken()), std::string::npos);
}
#endif

}  // namespace
}  // namespace bz::test
