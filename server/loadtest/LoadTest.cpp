// balloonzoo-loadtest: logins against a local game server, bounded in requests and time,
// reporting throughput and latency percentiles.
#include <httplib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "server/Crypto.h"
#include "server/HttpServer.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the JSON of one login. Only androidId tells devices apart: it goes into both idfv and
// android_id, while the other device facts are fixed.
std::string LoginBody(const std::string& uid, const std::string& androidId) {
    json body{{"app_pkg", "com.balloonzoo.game"},
              {"app_id", "balloonzoo"},
              {"app_version", "1.0.0"},
              {"idfa", ""},
              {"idfv", androidId},
              {"country", "DE"},
              {"platform", "Android"},
              {"language", "de"},
              {"timezone", 1},
              {"mcc_mnc", ""},
              {"carrier", ""},
              {"os_version", "Android OS 13 / API-33"},
              {"device_model", "Pixel 7"},
              {"device_name", "loadtest"},
              {"gaid", ""},
              {"android_id", androidId}};
    // An empty uid is sent as JSON null rather than as an empty string.
    body["uid"] = uid.empty() ? json(nullptr) : json(uid);
    return body.dump();
}

// What one thread measured. Each worker writes only its own element, so no lock is needed, and
// main reads them after the joins. micros has an entry for every request sent, failed ones
// included.
struct WorkerResult {
    std::vector<uint32_t> micros;
    int64_t errors = 0;
};

// User plus system CPU seconds a process has used so far, from /proc; -1 when unknown.
double CpuSeconds(int pid) {
    if (pid <= 0)
        return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain spaces or parentheses, so
    // fields are counted from the last closing one. An unreadable file gives empty text and ends
    // here too.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the parenthesis and the space after it, which makes the next word field 3.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Fields 14 and 15 are user and system time in clock ticks: 250 and 50 ticks at 100 ticks a
    // second make 3.0 seconds.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Takes microseconds sorted in ascending order and returns milliseconds, or 0 for no samples. It
// picks an existing sample and does not interpolate.
double Percentile(const std::vector<uint32_t>& sorted, double p) {
    if (sorted.empty())
        return 0;
    // With 4 samples, p 50 gives index 2, the third smallest. The min keeps p 100 on the last
    // element.
    std::size_t i = std::min(sorted.size() - 1, std::size_t(p / 100.0 * double(sorted.size())));
    return sorted[i] / 1000.0;
}

}  // namespace

// Prepares users if needed, runs one thread per connection, then merges and prints the samples.
// Returns 1 when the host is refused or the preparation fails, and 2 when any measured login
// failed.
int main(int argc, char** argv) {
    CLI::App app{"Balloon Zoo server load generator (loopback only)"};
    std::string host = "127.0.0.1", mode = "new";
    int port = 0, connections = 8, users = 2000, serverPid = 0;
    int64_t requests = 20000;
    double duration = 20, rate = 0;
    bool jsonOut = false;
    app.add_option("--host", host, "server address; loopback only");
    app.add_option("--port", port, "server port (plain HTTP)")->required();
    app.add_option("--mode", mode,
                   "new: every login makes a user; returning: logins by uid of known users")
        ->check(CLI::IsMember({"new", "returning"}));
    app.add_option("--connections", connections, "keep-alive connections, one thread each")
        ->check(CLI::Range(1, 256));
    app.add_option("--requests", requests, "logins in all (at most 2,000,000)")
        ->check(CLI::Range(1, 2000000));
    app.add_option("--duration", duration, "seconds at most (at most 600)")
        ->check(CLI::Range(0.1, 600.0));
    app.add_option("--rate", rate,
                   "target logins per second in all; 0 sends as fast as answers come");
    app.add_option("--users", users, "returning mode: users made before the run")
        ->check(CLI::Range(1, 100000));
    app.add_option("--server-pid", serverPid,
                   "the server's process id: also report its CPU time per login");
    app.add_flag("--json", jsonOut, "one JSON line instead of text");
    CLI11_PARSE(app, argc, argv);
    if (!bz::server::IsLoopbackHost(host)) {
        std::fprintf(stderr, "loadtest: only a loopback server may be loaded (%s is not)\n",
                     host.c_str());
        return 1;
    }

    // Returning users are found again by their android_id (their uid sits in the envelope).
    std::string runTag = "lt-" + bz::server::HexEncode(bz::server::RandomBytes(4));
    // Runs before the clock and the CPU reading start, so making the users does not count in the
    // results. The names end in 0 to users - 1, and the workers must build exactly the same ones.
    if (mode == "returning") {
        httplib::Client c(host, port);
        for (int i = 0; i < users; ++i) {
            auto r = c.Post("/kv_auth/auth_user",
                            LoginBody("", runTag + "-returning-" + std::to_string(i)),
                            "application/json");
            // A false result means no HTTP answer came at all; it is reported as status 0.
            if (!r || r->status != 200) {
                std::fprintf(stderr, "loadtest: preparing users failed (status %d)\n",
                             r ? r->status : 0);
                return 1;
            }
        }
    }

    // The budget shared by all workers. Each takes one before a request, so fast connections do
    // more of the work; the count ends below zero when several workers find it used up.
    std::atomic<int64_t> left{requests};
    // Tested before a request and not during one, so the run can last longer than this by a
    // pending answer or a paced wait.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(duration));
    // Sized before the threads start and never resized, because each worker keeps a reference to
    // its element.
    std::vector<WorkerResult> results(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    auto started = Clock::now();
    double cpuBefore = CpuSeconds(serverPid);
    for (int w = 0; w < connections; ++w) {
        // w is captured by value since the loop changes it while the threads are starting.
        threads.emplace_back([&, w] {
            httplib::Client c(host, port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(10);
            WorkerResult& out = results[std::size_t(w)];
            // An even share plus one, 20000 / 8 + 1 = 2501 by default; a worker that takes more
            // simply grows the vector.
            out.micros.reserve(std::size_t(requests / connections + 1));
            // The worker number and random bytes, with the request counter added later, make every
            // new login a different device, in this run and the next.
            std::string deviceBase =
                "lt-" + std::to_string(w) + "-" + bz::server::HexEncode(bz::server::RandomBytes(4));
            // Each connection carries an equal part of the rate: 8 connections at 100 logins a
            // second send every 0.08 s each.
            auto interval = rate > 0
                                ? std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(double(connections) / rate))
                                : Clock::duration::zero();
            auto next = Clock::now();
            for (int64_t i = 0; left.fetch_sub(1) > 0 && Clock::now() < deadline; ++i) {
                std::string body;
                // Spreads the known users over the workers: with 8 connections worker 3 asks for
                // users 3, 11, 19 and so on, wrapping round at the number of users.
                if (mode == "new")
                    body = LoginBody("", deviceBase + "-" + std::to_string(i));
                else
                    body = LoginBody(
                        "", runTag + "-returning-" + std::to_string((i * connections + w) % users));
                auto sent = Clock::now();
                if (rate > 0) {
                    // Paced: latency counts from when the request was due, so a slow
                    // answer also charges the requests it held up.
                    std::this_thread::sleep_until(next);
                    // With an interval of 80 ms and an answer that took 200 ms, the next request
                    // is already 120 ms late, and those 120 ms count in its latency.
                    sent = next;
                    // Advances from the due time and not from now, so a worker that fell behind
                    // sends without pause until it has caught up.
                    next += interval;
                }
                auto r = c.Post("/kv_auth/auth_user", body, "application/json");
                auto took =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent)
                        .count();
                if (!r || r->status != 200)
                    ++out.errors;
                // Clamped so that a long wait cannot wrap round to a small number.
                out.micros.push_back(uint32_t(std::min<int64_t>(took, UINT32_MAX)));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    // Stays -1 when no process id was given or its times could not be read at the start.
    double cpu = cpuBefore >= 0 ? CpuSeconds(serverPid) - cpuBefore : -1;
    std::vector<uint32_t> all;
    int64_t errors = 0;
    for (auto& r : results) {
        all.insert(all.end(), r.micros.begin(), r.micros.end());
        errors += r.errors;
    }
    // Percentile needs this order, and the maximum is read from the last element.
    std::sort(all.begin(), all.end());
    // Counts failed requests as well, so read it together with the error count.
    double rps = double(all.size()) / elapsed;
    if (jsonOut) {
        std::printf(
            "{\"mode\":\"%s\",\"connections\":%d,\"requests\":%zu,\"errors\":%lld,\"seconds\":%.3f,"
            "\"per_second\":%.1f,\"p50_ms\":%.3f,\"p90_ms\":%.3f,\"p99_ms\":%.3f,\"p999_ms\":%.3f,"
            "\"max_ms\":%.3f,\"server_cpu_s\":%.2f,\"per_cpu_second\":%.0f}\n",
            mode.c_str(), connections, all.size(), (long long)errors, elapsed, rps,
            Percentile(all, 50), Percentile(all, 90), Percentile(all, 99), Percentile(all, 99.9),
            all.empty() ? 0.0 : all.back() / 1000.0, cpu, cpu > 0 ? double(all.size()) / cpu : 0.0);
    } else {
        std::printf(
            "%s logins: %zu in %.2f s = %.0f/s, %lld errors; latency ms p50 %.2f p90 %.2f p99 %.2f "
            "p99.9 %.2f max %.2f\n",
            mode.c_str(), all.size(), elapsed, rps, (long long)errors, Percentile(all, 50),
            Percentile(all, 90), Percentile(all, 99), Percentile(all, 99.9),
            all.empty() ? 0.0 : all.back() / 1000.0);
        if (cpu > 0)
            std::printf("  server CPU %.2f s: %.0f logins per CPU-second\n", cpu,
                        double(all.size()) / cpu);
    }
    return errors == 0 ? 0 : 2;
}
