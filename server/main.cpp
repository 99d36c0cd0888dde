// balloonzoo-server: the game's own server (login, gem exchange, activity report, provider
// callback, remote configuration, geolocation stand-in).
#include <httplib.h>
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <fstream>
#include <pthread.h>
#include <thread>

#include "server/Api.h"

namespace fs = std::filesystem;
using namespace bz::server;

namespace {

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

RemoteConfig LoadRemoteConfig(const fs::path& path) {
    auto text = ReadFile(path);
    if (!text) throw std::runtime_error("cannot read " + path.string());
    try {
        return ParseRemoteConfig(*text);
    } catch (const std::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

GeoTable LoadGeoTable(const fs::path& path) {
    auto text = ReadFile(path);
    if (!text) throw std::runtime_error("cannot read " + path.string());
    try {
        return ParseGeoTable(*text);
    } catch (const std::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

fs::path Below(const fs::path& dir, const std::string& file) {
    fs::path p(file);
    return p.is_absolute() ? p : dir / p;
}

HttpRequest FromHttplib(const httplib::Request& req) {
    HttpRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) {
        std::string name = k;
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        r.headers.emplace(std::move(name), v);
    }
    r.body = req.body;
    r.remoteAddr = req.remote_addr;
    return r;
}

void ToHttplib(const HttpResponse& from, httplib::Response& res) {
    res.status = from.status;
    for (const auto& [k, v] : from.headers) res.set_header(k, v);
    res.set_content(from.body, from.contentType.c_str());
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Balloon Zoo game server"};
    std::string configFile = std::string(BZ_SOURCE_DIR) + "/server/config/server.json";
    std::string dataDir = ".", listen, cert, key, store, portFile;
    int port = -1, threads = 0;
    double rateLimit = -1, rateBurst = -1;
    bool noAccessLog = false, audit = false;
    app.add_option("--config", configFile, "server settings (server.json); the remote configuration and the "
                                           "geolocation table are read from its folder");
    app.add_option("--data-dir", dataDir, "folder of the SQLite store");
    app.add_option("--listen", listen, "address to listen on (plain HTTP only on a loopback address)");
    app.add_option("--port", port, "port; 0 picks a free one (see --port-file)");
    app.add_option("--port-file", portFile, "write the port listened on to this file");
    app.add_option("--cert", cert, "TLS certificate chain (PEM)");
    app.add_option("--key", key, "TLS private key (PEM)");
    app.add_option("--store", store, "sqlite:PATH or a PostgreSQL connection string (or BZ_STORE_URL)");
    app.add_option("--threads", threads, "request threads (each keep-alive connection holds one)");
    app.add_option("--rate-limit", rateLimit, "requests per second per client address; 0 switches it off");
    app.add_option("--rate-burst", rateBurst, "burst of the rate limit");
    app.add_flag("--no-access-log", noAccessLog, "no line per request");
    app.add_flag("--audit", audit, "check the books of the store, print them and exit (2 when they disagree)");
    CLI11_PARSE(app, argc, argv);

    spdlog::set_default_logger(spdlog::stderr_logger_mt("server"));
    spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);

    ServerSettings settings;
    fs::path configDir = fs::path(configFile).parent_path();
    try {
        auto text = ReadFile(configFile);
        if (!text) throw std::runtime_error("cannot read " + configFile);
        settings = ParseServerSettings(*text);
        ApplyEnvironment(settings);
        if (!listen.empty()) settings.listen = listen;
        if (port >= 0) settings.port = port;
        if (!store.empty()) settings.store = store;
        if (threads > 0) settings.threads = threads;
        if (rateLimit >= 0) settings.rateLimitPerSecond = rateLimit;
        if (rateBurst >= 0) settings.rateLimitBurst = rateBurst;
        if (noAccessLog) settings.accessLog = false;
        CheckServerSettings(settings);
        if (cert.empty() != key.empty()) throw std::runtime_error("--cert and --key go together");
        if (cert.empty() && !IsLoopback(settings.listen))
            throw std::runtime_error("plain HTTP is only allowed on a loopback address: give --cert and --key");
    } catch (const std::exception& e) {
        spdlog::error("settings: {}", e.what());
        return 1;
    }

    // Signals go to one thread that waits for them; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Api> api;
    fs::path remotePath = Below(configDir, settings.remoteConfigFile);
    fs::path geoPath = Below(configDir, settings.geoTableFile);
    try {
        std::string url = settings.store;
        bool sqlite = url.find("://") == std::string::npos && url.find('=') == std::string::npos;
        if (sqlite) {
            std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
            fs::create_directories(dataDir);
            url = Below(dataDir, path).string();
        }
        DatabaseOptions options;
        options.poolSize = settings.storePool;
        options.sqliteFullSync = settings.sqliteFullSync;
        auto db = sqlite ? OpenSqlite(url, options) : OpenDatabase(url, options);
        auto st = std::make_unique<Store>(std::move(db));
        st->Migrate();
        if (audit) {
            Books b = st->Audit();
            std::printf("{\"users\":%lld,\"bad_users\":%lld,\"credited\":%lld,\"exchanged\":%lld,\"balance\":%lld,"
                        "\"credit_rows\":%lld,\"exchange_rows\":%lld,\"balanced\":%s}\n",
                        (long long)b.users, (long long)b.badUsers, (long long)b.credited, (long long)b.exchanged,
                        (long long)b.balance, (long long)b.creditRows, (long long)b.exchangeRows,
                        b.Balanced() ? "true" : "false");
            return b.Balanced() ? 0 : 2;
        }
        int64_t purged = st->PurgeExpiredSessions(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        spdlog::info("store {} at schema version {}; {} expired sessions removed", st->Kind(), st->SchemaVersion(),
                     purged);
        api = std::make_unique<Api>(settings, std::move(st), LoadRemoteConfig(remotePath), LoadGeoTable(geoPath));
    } catch (const std::exception& e) {
        spdlog::error("start: {}", e.what());
        return 1;
    }

    std::unique_ptr<httplib::Server> svr;
    if (!cert.empty()) {
        svr = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!svr->is_valid()) {
            spdlog::error("cannot load the TLS certificate or key");
            return 1;
        }
    } else {
        svr = std::make_unique<httplib::Server>();
    }
    std::size_t poolSize = std::size_t(settings.threads);
    svr->new_task_queue = [poolSize] { return new httplib::ThreadPool(poolSize); };
    // One byte over the limit still reaches the handler, which answers 413 itself; longer
    // bodies are refused by the library before it reads them.
    svr->set_payload_max_length(settings.maxBodyBytes + 1);
    svr->set_keep_alive_max_count(10000);
    svr->set_keep_alive_timeout(5);
    svr->set_read_timeout(10);
    svr->set_write_timeout(10);
    auto handler = [&api](const httplib::Request& req, httplib::Response& res) {
        ToHttplib(api->Handle(FromHttplib(req)), res);
    };
    svr->Get(".*", handler);
    svr->Post(".*", handler);
    // Answers the library makes itself (too large, bad request line, other methods) get the
    // same error body as ours.
    svr->set_error_handler(httplib::Server::HandlerWithResponse([&api](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        HttpResponse e = res.status == 413   ? ErrorResponse(413, "payload_too_large", "the body is over the size limit")
                         : res.status == 404 ? ErrorResponse(404, "not_found", "no such route")
                                             : ErrorResponse(res.status, "bad_request", "the request cannot be read");
        api->GetMetrics().Request("other", res.status, 0);
        if (api->Settings().accessLog)
            spdlog::info("access method={} route=other status={} ms=0 uid=- client={}", req.method, res.status,
                         req.remote_addr);
        ToHttplib(e, res);
        return httplib::Server::HandlerResponse::Handled;
    }));

    int bound = settings.port == 0 ? svr->bind_to_any_port(settings.listen) : settings.port;
    if (settings.port != 0 && !svr->bind_to_port(settings.listen, settings.port)) bound = -1;
    if (bound <= 0) {
        spdlog::error("cannot listen on {}:{}", settings.listen, settings.port);
        return 1;
    }
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << bound << '\n';
        fs::rename(tmp, portFile);
    }
    spdlog::info("listening on {}://{}:{} with {} threads", cert.empty() ? "http" : "https", settings.listen, bound,
                 settings.threads);

    std::thread signalThread([&] {
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
            if (sig == SIGHUP) {
                try {
                    api->SetRemoteConfig(LoadRemoteConfig(remotePath));
                    ++api->GetMetrics().configReloads;
                    spdlog::info("remote configuration reloaded from {}", remotePath.string());
                } catch (const std::exception& e) {
                    ++api->GetMetrics().configReloadFailures;
                    spdlog::warn("remote configuration not reloaded, the last good one stays: {}", e.what());
                }
                try {
                    api->SetGeoTable(LoadGeoTable(geoPath));
                    spdlog::info("geolocation table reloaded from {}", geoPath.string());
                } catch (const std::exception& e) {
                    ++api->GetMetrics().configReloadFailures;
                    spdlog::warn("geolocation table not reloaded, the last good one stays: {}", e.what());
                }
                continue;
            }
            if (sig == SIGTERM || sig == SIGINT) spdlog::info("stopping: finishing the requests in flight");
            svr->stop();
            return;
        }
    });
    svr->listen_after_bind();
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    spdlog::info("stopped");
    return 0;
}
