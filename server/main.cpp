// balloonzoo-server: the game's own server (login, gem exchange, activity report, provider
// callback, remote configuration, geolocation stand-in).
#include <pthread.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>
#include <thread>

#include "server/Api.h"
#include "server/HttpServer.h"

namespace fs = std::filesystem;
using namespace bz::server;

namespace {

// Reads the file afresh on each call and throws with its path in the message, whether it is
// unreadable or malformed. Callers rely on the throw: at the start it ends the program, on a
// reload it leaves the current configuration in place.
RemoteConfig LoadRemoteConfig(const fs::path& path) {
    auto text = ReadFile(path);
    if (!text)
        throw std::runtime_error("cannot read " + path.string());
    try {
        return ParseRemoteConfig(*text);
    } catch (const std::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

// Follows the same contract as LoadRemoteConfig: a complete table or an exception naming the file.
GeoTable LoadGeoTable(const fs::path& path) {
    auto text = ReadFile(path);
    if (!text)
        throw std::runtime_error("cannot read " + path.string());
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

}  // namespace

// Goes from settings to signals, store, Api and socket, then serves until a signal stops it.
// Returns 1 when settings or the start fail, 2 when an audit finds the books unbalanced.
int main(int argc, char** argv) {
    CLI::App app{"Balloon Zoo game server"};
    std::string configFile = std::string(BZ_SOURCE_DIR) + "/server/config/server.json";
    std::string dataDir = ".", listen, cert, key, store, portFile;
    // Values that mean "not given". Port 0 and a rate limit of 0 are real choices, so those
    // options need -1; for threads 0 will do.
    int port = -1, threads = 0;
    double rateLimit = -1, rateBurst = -1;
    bool noAccessLog = false, audit = false;
    app.add_option("--config", configFile,
                   "server settings (server.json); the remote configuration and the "
                   "geolocation table are read from its folder");
    app.add_option("--data-dir", dataDir, "folder of the SQLite store");
    app.add_option("--listen", listen,
                   "address to listen on (plain HTTP only on a loopback address)");
    app.add_option("--port", port, "port; 0 picks a free one (see --port-file)");
    app.add_option("--port-file", portFile, "write the port listened on to this file");
    app.add_option("--cert", cert, "TLS certificate chain (PEM)");
    app.add_option("--key", key, "TLS private key (PEM)");
    app.add_option("--store", store,
                   "sqlite:PATH or a PostgreSQL connection string (or BZ_STORE_URL)");
    app.add_option("--threads", threads, "request threads (each keep-alive connection holds one)");
    app.add_option("--rate-limit", rateLimit,
                   "requests per second per client address; 0 switches it off");
    app.add_option("--rate-burst", rateBurst, "burst of the rate limit");
    app.add_flag("--no-access-log", noAccessLog, "no line per request");
    app.add_flag("--audit", audit,
                 "check the books of the store, print them and exit (2 when they disagree)");
    CLI11_PARSE(app, argc, argv);

    // Logs go to stderr, which leaves stdout to the JSON line of --audit.
    spdlog::set_default_logger(spdlog::stderr_logger_mt("server"));
    // The Z in the pattern is literal text, so the time has to be formatted as UTC to match it.
    spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);

    ServerSettings settings;
    fs::path configDir = fs::path(configFile).parent_path();
    try {
        auto text = ReadFile(configFile);
        if (!text)
            throw std::runtime_error("cannot read " + configFile);
        settings = ParseServerSettings(*text);
        // Later sources override earlier ones: the settings file, then the environment, then the
        // options given on the command line.
        ApplyEnvironment(settings);
        if (!listen.empty())
            settings.listen = listen;
        if (port >= 0)
            settings.port = port;
        if (!store.empty())
            settings.store = store;
        if (threads > 0)
            settings.threads = threads;
        if (rateLimit >= 0)
            settings.rateLimitPerSecond = rateLimit;
        if (rateBurst >= 0)
            settings.rateLimitBurst = rateBurst;
        if (noAccessLog)
            settings.accessLog = false;
        // Checked only after all overrides, so that a bad value is caught whichever source it came
        // from.
        CheckServerSettings(settings);
        // True when exactly one of the two is given.
        if (cert.empty() != key.empty())
            throw std::runtime_error("--cert and --key go together");
        if (cert.empty() && !IsLoopbackHost(settings.listen))
            throw std::runtime_error(
                "plain HTTP is only allowed on a loopback address: give --cert and --key");
    } catch (const std::exception& e) {
        spdlog::error("settings: {}", e.what());
        return 1;
    }

    // Signals go to one thread that waits for them; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&signals, s);
    // Threads inherit this mask, so it must be set before anything below can start one. A thread
    // without it could receive SIGTERM and end the process at once, bypassing the orderly stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Api> api;
    // Worked out once and kept, because the signal thread reads the same files again on SIGHUP.
    fs::path remotePath = Below(configDir, settings.remoteConfigFile);
    fs::path geoPath = Below(configDir, settings.geoTableFile);
    try {
        std::string url = settings.store;
        // Anything with "://" or an equals sign counts as a connection string, such as "host=db
        // dbname=game"; "sqlite:game.db" and a bare "game.db" have neither and are SQLite paths.
        bool sqlite = url.find("://") == std::string::npos && url.find('=') == std::string::npos;
        if (sqlite) {
            // Drops the 7 characters of the prefix, so "sqlite:game.db" ends up as game.db in the
            // data folder.
            std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
            // SQLite creates a missing database file but not a missing folder.
            fs::create_directories(dataDir);
            url = Below(dataDir, path).string();
        }
        DatabaseOptions options;
        options.poolSize = settings.storePool;
        options.sqliteFullSync = settings.sqliteFullSync;
        auto db = sqlite ? OpenSqlite(url, options) : OpenDatabase(url, options);
        auto st = std::make_unique<Store>(std::move(db));
        // Comes before the audit and the purge, which both need the current tables; an audit
        // therefore also upgrades an older store.
        st->Migrate();
        if (audit) {
            // The audit returns before the purge and before any socket is opened, so it removes no
            // sessions and serves no requests.
            Books b = st->Audit();
            std::printf(
                "{\"users\":%lld,\"bad_users\":%lld,\"credited\":%lld,\"exchanged\":%lld,"
                "\"balance\":%lld,"
                "\"credit_rows\":%lld,\"exchange_rows\":%lld,\"balanced\":%s}\n",
                (long long)b.users, (long long)b.badUsers, (long long)b.credited,
                (long long)b.exchanged, (long long)b.balance, (long long)b.creditRows,
                (long long)b.exchangeRows, b.Balanced() ? "true" : "false");
            return b.Balanced() ? 0 : 2;
        }
        // Wall-clock time, because expiry times in the store must still make sense after a
        // restart.
        int64_t purged =
            st->PurgeExpiredSessions(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
        // Has to come before the next statement, which moves st away and leaves it null.
        spdlog::info("store {} at schema version {}; {} expired sessions removed", st->Kind(),
                     st->SchemaVersion(), purged);
        // A broken configuration or geolocation file is fatal here, unlike on a reload, since
        // there is no earlier one to keep.
        api = std::make_unique<Api>(settings, std::move(st), LoadRemoteConfig(remotePath),
                                    LoadGeoTable(geoPath));
    } catch (const std::exception& e) {
        spdlog::error("start: {}", e.what());
        return 1;
    }

    std::unique_ptr<HttpServer> svr;
    try {
        // The server works on the Api by reference; api is declared first and so is destroyed
        // after it.
        svr = std::make_unique<HttpServer>(*api, HttpServerOptions{cert, key, settings.threads});
    } catch (const std::exception& e) {
        spdlog::error("start: {}", e.what());
        return 1;
    }
    // Returns the port really in use, which matters when port 0 asked for a free one; zero or less
    // means failure. The failure return below comes before signalThread exists, as leaving main
    // with an unjoined thread would terminate the program.
    int bound = svr->Bind(settings.listen, settings.port);
    if (bound <= 0) {
        spdlog::error("cannot listen on {}:{}", settings.listen, settings.port);
        return 1;
    }
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        // The temporary stream is flushed and closed at the end of this statement, so the rename
        // puts a complete file in place and a waiting script never reads half a number.
        std::ofstream(tmp) << bound << '\n';
        fs::rename(tmp, portFile);
    }
    spdlog::info("listening on {}://{}:{} with {} threads", cert.empty() ? "http" : "https",
                 settings.listen, bound, settings.threads);

    // Signals that arrived since they were blocked stay pending and are taken once this thread
    // waits.
    std::thread signalThread([&] {
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0)
                continue;
            if (sig == SIGHUP) {
                try {
                    // Loading finishes or throws before the setter is called, so requests never
                    // see a half-read configuration.
                    api->SetRemoteConfig(LoadRemoteConfig(remotePath));
                    ++api->GetMetrics().configReloads;
                    spdlog::info("remote configuration reloaded from {}", remotePath.string());
                } catch (const std::exception& e) {
                    ++api->GetMetrics().configReloadFailures;
                    spdlog::warn("remote configuration not reloaded, the last good one stays: {}",
                                 e.what());
                }
                // A separate try, so that a broken remote configuration does not keep a good table
                // from loading. When both files are bad, one SIGHUP adds 2 to the failure count.
                try {
                    api->SetGeoTable(LoadGeoTable(geoPath));
                    spdlog::info("geolocation table reloaded from {}", geoPath.string());
                } catch (const std::exception& e) {
                    ++api->GetMetrics().configReloadFailures;
                    spdlog::warn("geolocation table not reloaded, the last good one stays: {}",
                                 e.what());
                }
                continue;
            }
            // SIGUSR1 leaves the loop without this message; main uses it to wake the thread after
            // Run has returned.
            if (sig == SIGTERM || sig == SIGINT)
                spdlog::info("stopping: finishing the requests in flight");
            svr->Stop();
            return;
        }
    });
    svr->Run();
    // If Run ended by itself, the thread is still in sigwait and the join would wait forever; this
    // wakes it.
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    spdlog::info("stopped");
    return 0;
}
