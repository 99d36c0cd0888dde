/*
 * Provides the local HTTP server, the log capture, the encrypted login answers and the world
 * stepping that the network tests are built on. The server runs on its own threads, records each
 * request and answers from handlers that tests register by path; a mutex guards what it shares
 * with the test thread. Login answers are JSON documents encrypted into an envelope with the
 * passphrase that the game is configured with. NetworkTest ties this together: its SetUp starts
 * the server before pointing the configuration at it, and its TearDown ends the network manager
 * before the world and the server.
 */
#include "NetworkFixture.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "network/AESUtils.h"
#include "network/GameConfigHelper.h"
#include "network/LoginHelper.h"
#include "network/NetworkManager.h"
#include "network/ServerDataManager.h"
#include "network/ServerRequests.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "persistence/state/RemoteConfigHolder.h"

namespace bz::test {

// The mutex covers handlers and requests, which the test thread and the server's threads both use.
struct TestServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Handler> handlers;
    std::vector<RecordedRequest> requests;
};

namespace {

void Serve(TestServer::Impl& impl, const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        // Header names are case-insensitive in HTTP, so they are stored in lower case and tests
        // look them up that way. If a name occurs more than once, one value is kept.
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        r.headers[lower] = value;
    }
    TestServer::Handler handler;
    {
        std::lock_guard lock(impl.mutex);
        // The request is recorded before the handler runs, so a test can already see it while the
        // answer is held back.
        impl.requests.push_back(r);
        if (auto it = impl.handlers.find(r.path); it != impl.handlers.end()) {
            // The handler is copied out and called after the lock is released. Some handlers sleep
            // until the test lets them go, and under the lock they would block On and Requests
            // meanwhile.
            handler = it->second;
        }
    }
    Reply reply{404, R"({"code":"not_found","message":"not found"})"};
    if (handler) {
        reply = handler(r);
    }
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
}

void Start(TestServer::Impl& impl, int& port) {
    TestServer::Impl* p = &impl;
    auto handler = [p](const httplib::Request& req, httplib::Response& res) {
        Serve(*p, req, res);
    };
    impl.server->Post(R"(/.*)", handler);
    impl.server->Get(R"(/.*)", handler);
    // Binding comes before the thread starts, so the port is known to the caller and connections
    // can already queue up.
    port = impl.server->bind_to_any_port("127.0.0.1");
    impl.thread = std::thread([p] { p->server->listen_after_bind(); });
    // Waits up to about two seconds for the listening loop to run, so that a destructor following
    // at once finds a running server to stop.
    for (int i = 0; i < 2000 && !impl.server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
    impl_->server = std::make_unique<httplib::Server>();
    Start(*impl_, port_);
}

TestServer::TestServer(const std::string& certFile, const std::string& keyFile)
    : impl_(std::make_unique<Impl>()) {
    // SSLServer derives from Server, so routing, recording and shutdown are the same as for plain
    // HTTP.
    impl_->server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    Start(*impl_, port_);
}

// stop makes the listening call return, and the join then waits for the thread. Both must happen
// before impl_ goes away, because the thread works with a plain pointer to it.
TestServer::~TestServer() {
    impl_->server->stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

// Replaces an earlier handler for the path. A request already being answered keeps its own copy of
// the old one.
void TestServer::On(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handlers[path] = std::move(handler);
}

// An empty path selects all requests. The result is a copy in order of arrival, so it does not
// grow with later traffic.
std::vector<RecordedRequest> TestServer::Requests(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->requests) {
        if (path.empty() || r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    // The base class locks its own mutex around sink_it_, but Lines reads from outside that lock,
    // so the list has one of its own.
    std::mutex linesMutex;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::lock_guard lock(linesMutex);
        // Copies the bare message without the logger's pattern, because the payload is only a view
        // into memory that the logger owns.
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    spdlog::default_logger()->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    auto& sinks = spdlog::default_logger()->sinks();
    // Removes only this capture's sink, found by pointer, so the logger's other sinks stay in
    // place.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(sink_->linesMutex);
    return sink_->lines;
}

std::vector<std::string> LogCapture::Containing(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
        if (line.find(text) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// Binds to port 0 so that the system picks a free port, reads its number and closes the socket.
// Nothing listens there afterwards, so connections are refused.
int DeadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Builds the layout that the OpenSSL command line uses for salted data: "Salted__", 8 bytes of
// salt, then the cipher text, all in Base64. The salt is random, so the same text encrypts
// differently each time.
std::string EncryptForNet(const std::string& plain, const std::string& passphrase) {
    Bytes salt(8);
    RAND_bytes(salt.data(), 8);
    Bytes key;
    Bytes iv;
    AESUtils::DeriveKeyAndIV(Bytes(passphrase.begin(), passphrase.end()), salt, 1, key, iv);
    // EncrtyptToStr returns Base64, so it is decoded here to raw bytes. The header can then be put
    // in front and the whole encoded once.
    const std::string cipher = Base64Encryptor::Descrypt(AESUtils::EncrtyptToStr(plain, key, iv));
    return Base64Encryptor::Encrypt("Salted__" + std::string(salt.begin(), salt.end()) + cipher);
}

std::string MakeEnvelope(const nlohmann::json& document, const std::string& token,
                         const std::string& passphrase) {
    const nlohmann::json meta{{"session_token", token}};
    // Document and token are encrypted separately, each with its own salt.
    return nlohmann::json{{"data", EncryptForNet(document.dump(), passphrase)},
                          {"meta", EncryptForNet(meta.dump(), passphrase)}}
        .dump();
}

nlohmann::json LoginDocument(const std::string& uid, int credits) {
    return {{"user",
             {{"uid", uid},
              {"rid", "K7QX2MPA"},
              {"credits", credits},
              {"credits_sum", 300},
              {"credential", "credential-secret"},
              {"country", "DE"},
              {"utype", "u_good"},
              {"ref_code", "K7QX2MPA"},
              {"referee_id", ""}}},
            {"timestamp_milli", 1798128000000}};
}

void ServeLogins(TestServer& server, std::function<nlohmann::json(const RecordedRequest&)> doc) {
    // Counts logins from 1 and is shared by all copies of the handler. It rises on each login, so
    // a returning user keeps the uid but gets a new token: first "session-token-1", then
    // "session-token-2".
    auto counter = std::make_shared<int>(0);
    server.On("/kv_auth/auth_user", [doc, counter](const RecordedRequest& r) {
        const nlohmann::json body = r.Json();
        std::string uid = "uid-new-" + std::to_string(++*counter);
        // The object check comes first because value throws on any other kind of JSON.
        if (body.is_object() && body.value("uid", nlohmann::json()).is_string()) {
            uid = body["uid"].get<std::string>();
        }
        // A supplied function decides the whole document, including the uid. The token still
        // follows the counter.
        nlohmann::json document = doc ? doc(r) : LoginDocument(uid);
        return Reply{200, MakeEnvelope(document, "session-token-" + std::to_string(*counter))};
    });
}

void NetworkTest::SetUp() {
    ProcessTest::SetUp();
    // The test clock is installed before the world is made, and the server is started before its
    // address goes into the configuration.
    SetClock(&clock);
    world = std::make_unique<World>();
    server = std::make_unique<TestServer>();
    UseConfig(ConfigFor(server->Domain()));
}

void NetworkTest::TearDown() {
    // The transfers end before the world they report to.
    NetworkManager::DestroyInstance();
    world.reset();
    server.reset();
    ProcessTest::TearDown();
}

NetworkConfig NetworkTest::ConfigFor(const std::string& domain) const {
    NetworkConfig c;
    c.DevServerDomain = domain;
    c.ProServerDomain = domain;
    c.MaxConnectionPerServer = 2;
    c.RequestTimeout = 10;
    c.ConnectionTimeout = 5;
    c.ApplicationId = "test-app";
    c.SecretKey = kPassphrase;
    c.PlainHttpForLoopback = true;
    return c;
}

void NetworkTest::UseConfig(NetworkConfig config) {
    NetworkManager::DestroyInstance();  // the client takes its settings at creation
    // The scores belong to the request types and not to the manager, so they outlive it. Without
    // the reset, failures against one test's server would carry over to the next.
    LoginRequest::ResetDomainScores();
    ExchangeRequest::ResetDomainScores();
    UserActiveRequest::ResetDomainScores();
    NetworkConfigLoader::Instance().SetConfig(std::move(config));
}

bool NetworkTest::Pump(const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // A step of zero seconds lets answers be delivered without moving game time, so no
        // scheduled retry comes due during the wait.
        world->Step(0.0f);
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

bool NetworkTest::Settle(double seconds) {
    return Pump([] { return NetworkManager::Instance().InFlightCount() == 0; }, seconds);
}

// Before each step all requests finish, so game time stands still while the network works and
// retry gaps do not depend on real speed. World and clock move by the same dt, which keeps
// scheduled calls and logged times in agreement.
void NetworkTest::AdvanceGameTime(double seconds, float dt) {
    for (double t = 0; t < seconds; t += dt) {
        EXPECT_TRUE(Settle());
        world->Step(dt);
        clock.Advance(dt);
    }
    // The last frame may have started a request, so it is waited for too.
    EXPECT_TRUE(Settle());
}

}  // namespace bz::test
