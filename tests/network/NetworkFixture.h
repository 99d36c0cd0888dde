// A small game server on a free loopback port, login envelopes made like the server makes
// them, and a fixture with a fresh world, player state and network configuration.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/World.h"
#include "network/NetworkConfig.h"
#include "numbers/Clock.h"
#include "support/TestSupport.h"

namespace bz::test {

inline constexpr const char* kPassphrase = "test passphrase \xE2\x9C\x93 of the envelope";

struct RecordedRequest final {
    std::string method;
    std::string path;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct Reply final {
    int status = 200;
    std::string body = "{}";
};

// cpp-httplib on 127.0.0.1; every request is recorded. HTTPS when given a certificate.
class TestServer final {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    TestServer();
    TestServer(const std::string& certFile, const std::string& keyFile);
    ~TestServer();

    int Port() const { return port_; }
    std::string Domain() const { return "127.0.0.1:" + std::to_string(port_); }
    // Answers requests to this path (any other path: 404 with an error body).
    void On(const std::string& path, Handler handler);
    std::vector<RecordedRequest> Requests(const std::string& path = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A loopback port nobody listens on (connections are refused).
int DeadPort();

// The salted OpenSSL format with a fresh random salt, Base64.
std::string EncryptForNet(const std::string& plain, const std::string& passphrase);
// {"data": …, "meta": {"session_token": token}} as the server answers a login.
std::string MakeEnvelope(const nlohmann::json& document, const std::string& token,
                         const std::string& passphrase = kPassphrase);
// A login document with a user record and the given extra members.
nlohmann::json LoginDocument(const std::string& uid, int credits = 120);

// Installs a login handler that answers like the game server: a new uid for uid null.
void ServeLogins(TestServer& server,
                 std::function<nlohmann::json(const RecordedRequest&)> doc = nullptr);

// Collects the log lines written while it lives.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    std::vector<std::string> Containing(const std::string& text) const;

    struct Sink;

private:
    std::shared_ptr<Sink> sink_;
};

class NetworkTest : public ProcessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration the tests start from: the test server as the only domain.
    NetworkConfig ConfigFor(const std::string& domain) const;
    void UseConfig(NetworkConfig config);
    // Steps the world (no game time) until pred holds or `seconds` of real time pass.
    bool Pump(const std::function<bool()>& pred, double seconds = 10.0);
    // Advances game time in frames of `dt`, letting every transfer finish before each frame.
    void AdvanceGameTime(double seconds, float dt = 0.2f);
    // Waits for every request in flight to complete.
    bool Settle(double seconds = 10.0);

    std::unique_ptr<World> world;
    FakeClock clock;
    std::unique_ptr<TestServer> server;
};

}  // namespace bz::test
