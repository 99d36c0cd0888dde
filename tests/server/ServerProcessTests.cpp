// The server program itself: start-up checks, reload on SIGHUP, and its books across SIGKILLs.
#include <gtest/gtest.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "ServerTestSupport.h"

namespace bz::server::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs the real server program as a child process and checks it from outside, through its answers,
// exit code, log and database. ServerProcess writes the settings, starts the program and learns
// its port from a file; LoginData and Deliver then speak to it as the game and the provider do. A
// restart in the same folder finds the earlier data and log again. The kill test keeps its own
// Ledger of what was sent and confirmed, and compares it with an audit of the database while the
// server is down.
const char* kRemoteA = R"({"switch_config":{"VpnCheck":true},"custom_config":{"AdUnitOWTest":{}}})";
// Differs from the first one in VpnCheck and in its sections, so a login shows which of the two
// the server is using.
const char* kRemoteB =
    R"({"switch_config":{"VpnCheck":false},"interstitial_config":{"IntervalTest":{"Inter_MainMergeAnimal":10}}})";

// One server program in a folder of its own: settings, tables, data, log.
class ServerProcess final {
public:
    // Port 0 lets the system choose a free port, so tests can run side by side; Start reads the
    // real one from the port file.
    explicit ServerProcess(const TempDir& dir) : dir_(dir) {
        json settings{{"listen", "127.0.0.1"},
                      {"port", 0},
                      {"threads", 8},
                      {"envelope_passphrase", kPassphrase},
                      {"provider_secret", kProviderSecret},
                      {"rate_limit_per_second", 0},
                      {"access_log", false}};
        WriteFile(dir.File("server.json"), settings.dump());
        // A remote configuration the test has already written is kept; the other files are
        // overwritten.
        if (!std::filesystem::exists(dir.File("remote_config.json")))
            WriteFile(dir.File("remote_config.json"), kRemoteA);
        WriteFile(dir.File("geo_table.json"), R"({"default":{"countryCode":"DE"}})");
    }
    ~ServerProcess() {
        // Ends a child that is still running when an ASSERT leaves the test early, and collects it
        // so that no zombie stays behind.
        if (pid_ > 0)
            Signal(SIGKILL), Wait();
    }

    // Starts the program and waits for its port; false when it exits first.
    bool Start(std::vector<std::string> extra = {}) {
        // The file from an earlier run would be read at once and give the old port.
        std::filesystem::remove(dir_.File("port"));
        std::vector<std::string> args{BZ_SERVER_BINARY, "--config",        dir_.File("server.json"),
                                      "--data-dir",     dir_.File("data"), "--port-file",
                                      dir_.File("port")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            // Opened for appending, so the log keeps the lines of earlier runs in this folder.
            // Standard output then goes to the same file.
            FILE* log = freopen(dir_.File("server.log").c_str(), "a", stderr);
            (void)log;
            dup2(2, 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            // execv needs a null pointer at the end of the list. The other pointers lead into the
            // strings of args, which must stay unchanged until the call.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and buffers copied
            // from the test program, which must not run a second time in the child.
            _exit(127);
        }
        for (auto until = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < until;) {
            // The file can exist before the number is in it, so empty text means wait on.
            if (auto text = ReadFile(dir_.File("port")); text && !text->empty()) {
                port_ = std::stoi(*text);
                return true;
            }
            int status = 0;
            // Looks without blocking whether the child has already ended, for example after a
            // refused configuration. Exit code -1 means that a signal ended it.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        // After 30 seconds without a port the child may still be running. pid_ stays set, so the
        // destructor ends it.
        return false;
    }
    // Call only while a child is running. After Wait pid_ is -1, and kill with -1 signals every
    // process the user is allowed to reach.
    void Signal(int sig) { kill(pid_, sig); }
    // Blocks until the child has ended, so its files are no longer in use by it afterwards. Gives
    // -1 when a signal ended it.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int ExitCode() const { return exitCode_; }
    int Port() const { return port_; }
    // Holds the output of all runs in this folder; to look for something new, remember the size
    // first and search from there.
    std::string Log() const { return ReadFile(dir_.File("server.log")).value_or(""); }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(5);
        return c;
    }

private:
    // Only a reference, so the folder must be declared before the process and outlive it.
    const TempDir& dir_;
    pid_t pid_ = -1;
    int port_ = 0, exitCode_ = 0;
};

// Gives JSON null when there was no answer or not a 200. Reading a member of that null gives null
// again, so a comparison in a polling loop is simply false and is tried again.
json LoginData(const ServerProcess& p, const json& body, std::string* token = nullptr) {
    auto r = p.Client().Post("/kv_auth/auth_user", body.dump(), "application/json");
    if (!r || r->status != 200)
        return nullptr;
    json env = json::parse(r->body);
    if (token)
        *token = json::parse(
            EnvelopeDecrypt(env["meta"].get<std::string>(), kPassphrase))["session_token"];
    return json::parse(EnvelopeDecrypt(env["data"].get<std::string>(), kPassphrase));
}

// Needed after a signal, because kill returns before the server has acted on it. Tries every 20 ms
// for about 10 seconds.
bool EventuallyTrue(const std::function<bool()>& f) {
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until;) {
        if (f())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(ServerProgram, RefusesToStartUnsafeOrBroken) {
    TempDir dir;
    ServerProcess p(dir);
    EXPECT_FALSE(p.Start({"--listen", "0.0.0.0"}));
    EXPECT_EQ(p.ExitCode(), 1);
    EXPECT_NE(p.Log().find("plain HTTP is only allowed on a loopback address"), std::string::npos);
    // A text where a number belongs. The log must name the full path of the bad member, so that it
    // can be found in a large file.
    WriteFile(dir.File("remote_config.json"),
              R"({"interstitial_config":{"IntervalTest":{"Inter_X":"ten"}}})");
    EXPECT_FALSE(p.Start());
    EXPECT_NE(p.Log().find("config.interstitial_config.IntervalTest.Inter_X"), std::string::npos);
    // The log now holds both failed starts, and neither may have printed the passphrase from the
    // settings.
    EXPECT_EQ(p.Log().find(kPassphrase), std::string::npos);
}

TEST(ServerProgram, ReloadsTheRemoteConfigurationOnSighupAndKeepsTheLastGoodOne) {
    TempDir dir;
    ServerProcess p(dir);
    ASSERT_TRUE(p.Start()) << p.Log();
    EXPECT_EQ(LoginData(p, json::object())["config"], json::parse(kRemoteA));

    WriteFile(dir.File("remote_config.json"), kRemoteB);
    p.Signal(SIGHUP);
    EXPECT_TRUE(EventuallyTrue(
        [&] { return LoginData(p, json::object())["config"] == json::parse(kRemoteB); }));

    for (const char* broken : {"{not json", R"({"switch_config":{"VpnCheck":"yes"}})"}) {
        WriteFile(dir.File("remote_config.json"), broken);
        // The search starts at the old end of the log. Without this the second round would find
        // the message of the first and pass too early.
        std::size_t before = p.Log().size();
        p.Signal(SIGHUP);
        EXPECT_TRUE(EventuallyTrue(
            [&] { return p.Log().find("not reloaded", before) != std::string::npos; }));
        EXPECT_EQ(LoginData(p, json::object())["config"], json::parse(kRemoteB)) << broken;
    }
    EXPECT_NE(p.Log().find("config.switch_config.VpnCheck must be true or false"),
              std::string::npos);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_NE(p.Log().find("stopped"), std::string::npos);
}

// The provider keeps every credit it sent until the server has said yes to it.
struct Ledger {
    // The transaction id is the key in the map. While acked is false the server may or may not
    // have booked the credit, since the kill can fall before the commit or between the commit and
    // the answer.
    struct Credit {
        std::string uid;
        int64_t amount;
        bool acked;
    };
    // Guards the map and the sum while the driver threads run. The main thread reads them without
    // it, but only before the drivers start or after they are joined.
    std::mutex mutex;
    std::map<std::string, Credit> credits;
    // Counts only exchanges that were answered with 200, so the books may show more than this but
    // never less.
    int64_t exchangedAcked = 0;
};

// False covers both a refusal and a lost answer. A credit that was already booked must also be
// answered with 200, or sending it again after a kill would never be confirmed.
bool Deliver(const ServerProcess& p, const std::string& tx, const Ledger::Credit& c) {
    std::string body = json{{"transaction_id", tx}, {"uid", c.uid}, {"amount", c.amount}}.dump();
    auto r = p.Client().Post("/provider/offerwall/callback",
                             {{"X-Signature", HexEncode(HmacSha256(kProviderSecret, body))}}, body,
                             "application/json");
    return r && r->status == 200;
}

// SIGTERM stops taking connections but answers the request it is reading.
TEST(ServerProgram, AnswersTheRequestInFlightOnSigterm) {
    TempDir dir;
    ServerProcess p(dir);
    ASSERT_TRUE(p.Start()) << p.Log();
    // A plain socket, because the HTTP client offers no way to stop in the middle of a body.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(p.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string body = json{{"android_id", "in-flight"}}.dump();
    std::string head = "POST /kv_auth/auth_user HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/json\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n";
    // The header announces the full length but only five bytes of the body follow, so the server
    // has to keep reading.
    std::string first = head + body.substr(0, 5);
    ASSERT_EQ(send(sock, first.data(), first.size(), 0), ssize_t(first.size()));
    std::this_thread::sleep_for(200ms);  // the server is now waiting for the rest
    p.Signal(SIGTERM);
    std::this_thread::sleep_for(200ms);
    std::string rest = body.substr(5);
    ASSERT_EQ(send(sock, rest.data(), rest.size(), 0), ssize_t(rest.size()));
    std::string answer;
    char buf[4096];
    // Reads until the server closes the connection, which it must do on its way out for this loop
    // to end.
    for (ssize_t n; (n = recv(sock, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, std::size_t(n));
    close(sock);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\"meta\""), std::string::npos);
    EXPECT_EQ(p.Wait(), 0) << p.Log();
    // And nothing new is taken once it stopped.
    EXPECT_FALSE(p.Client().Get("/healthz"));
}

TEST(ServerProgram, BooksBalanceAfterEverySigkill) {
    TempDir dir;
    ServerProcess p(dir);
    ASSERT_TRUE(p.Start()) << p.Log();
    std::vector<std::string> users;
    // The users are made once and the server is killed right after, so the user count in each
    // round also shows that these confirmed logins survived.
    for (int i = 0; i < 6; ++i)
        users.push_back(
            LoginData(p, json{{"android_id", "kill-" + std::to_string(i)}})["user"]["uid"]);
    p.Signal(SIGKILL);
    p.Wait();

    int rounds = 8;
    // More rounds can be set from outside. Text that is not a number gives 0 and is raised to one
    // round.
    if (const char* r = std::getenv("BZ_KILL_ROUNDS"))
        rounds = std::max(1, std::atoi(r));
    Ledger ledger;
    std::mt19937 rng(std::random_device{}());
    int64_t inFlightKills = 0;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(p.Start()) << p.Log();
        // Whatever the last kill cut off, the provider sends again.
        for (auto& [tx, c] : ledger.credits)
            if (!c.acked) {
                // The same transaction id goes out again, so a credit that was booked just before
                // the kill is not booked a second time.
                ASSERT_TRUE(Deliver(p, tx, c)) << tx;
                c.acked = true;
            }
        std::atomic<bool> stop{false};
        std::vector<std::thread> drivers;
        for (int t = 0; t < 2; ++t) {
            // t is copied because the loop changes it, and the seed is drawn here on the main
            // thread because rng is not made for use from several threads.
            drivers.emplace_back([&, t, seed = rng()] {
                std::mt19937 r(seed);
                for (int n = 0; !stop; ++n) {
                    // Round, thread and number make each id unique, such as k3-1-17, so a
                    // duplicate can only come from sending again.
                    std::string tx = "k" + std::to_string(round) + "-" + std::to_string(t) + "-" +
                                     std::to_string(n);
                    Ledger::Credit c{users[r() % users.size()], int64_t(1 + r() % 200), false};
                    {
                        std::lock_guard lock(ledger.mutex);
                        // Entered before it is sent. If the kill fell in between the other way
                        // round, the books could hold a credit that the ledger does not know.
                        ledger.credits[tx] = c;
                    }
                    // The server is gone. The entry stays unconfirmed, and the next round sends it
                    // again.
                    if (!Deliver(p, tx, c))
                        return;
                    std::lock_guard lock(ledger.mutex);
                    ledger.credits[tx].acked = true;
                }
            });
            drivers.emplace_back([&, seed = rng()] {
                std::mt19937 r(seed);
                while (!stop) {
                    std::string token;
                    json data = LoginData(p, json{{"uid", users[r() % users.size()]}}, &token);
                    if (data.is_null())
                        return;
                    int64_t credits = data["user"]["credits"];
                    // Lets the balance grow a little before it is exchanged, so that credits and
                    // exchanges overlap.
                    if (credits < 50)
                        continue;
                    json body{{"uid", data["user"]["uid"]}, {"credits", credits}};
                    auto res = p.Client().Post(
                        "/protected/kv_game_acts/zorvik_arena/consume_tokens",
                        {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
                    // No answer leaves open whether the exchange was booked, so it is not added to
                    // the confirmed sum.
                    if (!res)
                        return;
                    // Other answers are normal here: a credit or another exchange can change the
                    // balance after the login, and then the amount no longer matches. The loop
                    // just logs in again.
                    if (res->status == 200) {
                        std::lock_guard lock(ledger.mutex);
                        ledger.exchangedAcked += credits;
                    }
                }
            });
        }
        // Waits 100 to 499 ms, so the kill falls at a different point of the work each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 400));
        p.Signal(SIGKILL);
        p.Wait();
        // Set after the kill, so that the drivers are still sending when it falls.
        stop = true;
        for (auto& d : drivers)
            d.join();

        DatabaseOptions o;
        o.poolSize = 1;
        // Opened only after Wait, when no server has the file open. It shows what the killed
        // process really left on disk.
        Store store(OpenSqlite(dir.File("data/balloonzoo.db"), o));
        Books b = store.Audit();
        int64_t acked = 0, ackedAmount = 0;
        for (auto& [tx, c] : ledger.credits)
            if (c.acked)
                ++acked, ackedAmount += c.amount;
        // Earlier rounds' credits were all confirmed at the start of this one, so this adds only
        // the ones just cut off, at most one for each of the two credit drivers.
        inFlightKills += int64_t(ledger.credits.size()) - acked;
        EXPECT_TRUE(b.Balanced()) << "round " << round << ": credited " << b.credited << " balance "
                                  << b.balance << " exchanged " << b.exchanged << " bad users "
                                  << b.badUsers;
        EXPECT_EQ(b.users, int64_t(users.size()));
        // The books must lie between what was confirmed and what was sent. With 40 credits sent
        // and 38 confirmed, 38 to 40 rows are right; fewer means a loss, more a double booking.
        EXPECT_GE(b.creditRows, acked) << "an acknowledged credit was lost";
        EXPECT_GE(b.credited, ackedAmount);
        EXPECT_LE(b.creditRows, int64_t(ledger.credits.size())) << "a credit was booked twice";
        EXPECT_GE(b.exchanged, ledger.exchangedAcked) << "an acknowledged exchange was lost";
    }
    // Deliver the last cut-off credits; then every credit is in the books exactly once.
    ASSERT_TRUE(p.Start()) << p.Log();
    int64_t total = 0;
    for (auto& [tx, c] : ledger.credits) {
        if (!c.acked) {
            ASSERT_TRUE(Deliver(p, tx, c));
        }
        total += c.amount;
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
    DatabaseOptions o;
    Store store(OpenSqlite(dir.File("data/balloonzoo.db"), o));
    Books b = store.Audit();
    EXPECT_TRUE(b.Balanced());
    // Nothing is open any more, so the range from the rounds becomes an exact match in number and
    // amount. Exchanges keep a lower bound, because a cut-off exchange is not sent again.
    EXPECT_EQ(b.creditRows, int64_t(ledger.credits.size()));
    EXPECT_EQ(b.credited, total);
    EXPECT_GE(b.exchanged, ledger.exchangedAcked);
    std::printf(
        "kill test: %d rounds, %zu credits (%lld cut off by a kill and sent again), %lld "
        "exchanges' tokens "
        "acknowledged, books: credited %lld = balance %lld + exchanged %lld\n",
        rounds, ledger.credits.size(), (long long)inFlightKills, (long long)ledger.exchangedAcked,
        (long long)b.credited, (long long)b.balance, (long long)b.exchanged);
}

}  // namespace
}  // namespace bz::server::test
