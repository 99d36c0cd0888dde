// Shared fixtures of the server tests: temporary folders, stores on both engines, an
// in-process server on a free loopback port.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "server/Api.h"
#include "server/Crypto.h"
#include "server/HttpServer.h"
#include "server/Store.h"
#include "support/TestSupport.h"

namespace bz::server::test {

inline constexpr const char* kPassphrase = "test-envelope-passphrase";
inline constexpr const char* kProviderSecret = "test-provider-secret";

// The shared scratch folder named after the test, with the server tests' accessors.
class TempDir final {
public:
    const std::filesystem::path& Path() const { return dir_.path(); }
    std::string File(const std::string& name) const { return (dir_.path() / name).string(); }

private:
    bz::test::TempDir dir_{"server"};
};

// Standard output of a shell command.
inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The PostgreSQL test cluster of scripts/test, when it runs.
inline const char* PostgresUrl() {
    const char* url = std::getenv("BZ_TEST_POSTGRES");
    return url && *url ? url : nullptr;
}

// A store on an empty database of the engine ("sqlite" or "postgres"); null when the engine
// is not available here. On PostgreSQL every store gets a schema of its own, so tests can run
// side by side; `url` receives what reaches it.
inline std::unique_ptr<Store> FreshStore(const std::string& engine, const TempDir& dir,
                                         int pool = 8, std::string* url = nullptr) {
    DatabaseOptions o;
    o.poolSize = pool;
    std::unique_ptr<Database> db;
    if (engine == "sqlite") {
        db = OpenSqlite(dir.File("store.db"), o);
        if (url)
            *url = dir.File("store.db");
    } else {
        const char* base = PostgresUrl();
        if (!base)
            return nullptr;
        std::string schema = "t_" + HexEncode(RandomBytes(8));
        OpenPostgres(base, o)->Transact(true,
                                        [&](Tx& tx) { tx.RunScript("CREATE SCHEMA " + schema); });
        std::string conninfo = std::string(base) + " options='-csearch_path=" + schema + "'";
        db = OpenPostgres(conninfo, o);
        if (url)
            *url = conninfo;
    }
    auto store = std::make_unique<Store>(std::move(db));
    store->Migrate();
    return store;
}

inline ServerSettings TestSettings() {
    ServerSettings s;
    s.envelopePassphrase = kPassphrase;
    s.providerSecret = kProviderSecret;
    s.rateLimitPerSecond = 0;
    s.accessLog = false;
    return s;
}

inline RemoteConfig TestRemoteConfig() {
    return ParseRemoteConfig(
        R"({"switch_config":{"VpnCheck":true,"OfferWall":null},)"
        R"("interstitial_config":{"IntervalTest":{"Inter_MainMergeAnimal":10}}})");
}

inline GeoTable TestGeoTable() {
    return ParseGeoTable(
        R"({"default":{"country":"Germany","countryCode":"DE","offset":3600,"proxy":false,)"
        R"("hosting":false},"addresses":{"10.66.0.1":{"countryCode":"NL","proxy":true,)"
        R"("hosting":true,"offset":3600}}})");
}

// An Api with its server on a free loopback port, served from a thread of its own.
class LocalServer final {
public:
    explicit LocalServer(std::unique_ptr<Store> store, ServerSettings settings = TestSettings(),
                         Api::Clock clock = nullptr, HttpServerOptions http = {})
        : api_(std::move(settings), std::move(store), TestRemoteConfig(), TestGeoTable(),
               std::move(clock)),
          http_(api_, http) {
        port_ = http_.Bind("127.0.0.1", 0);
        if (port_ <= 0)
            throw std::runtime_error("no free port");
        thread_ = std::thread([this] { http_.Run(); });
        // Stop before the loop runs would be lost.
        while (!http_.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        http_.Stop();
        thread_.join();
    }
    int Port() const { return port_; }
    Api& GetApi() { return api_; }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(20);
        return c;
    }

private:
    Api api_;
    HttpServer http_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace bz::server::test
