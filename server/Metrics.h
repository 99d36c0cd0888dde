// Counters and latency histograms, written out in the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace bz::server {

// Shared by the request threads: callers raise the public atomics directly, while the maps are
// reached only through Request and Render.
class Metrics final {
public:
    void Request(const std::string& route, int status, double seconds);
    std::atomic<int64_t> logins{0}, newUsers{0}, exchanges{0}, tokensExchanged{0},
        tokensCredited{0}, providerCredits{0}, rateLimited{0}, configReloads{0},
        configReloadFailures{0};
    std::string Render() const;

    // Upper bounds in seconds, in ascending order. Their number also sizes Histogram::counts, so
    // both change together.
    static constexpr std::array<double, 12> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

private:
    struct Histogram {
        std::array<int64_t, kBuckets.size()> counts{};
        int64_t count = 0;
        double sum = 0;
    };
    // Guards requests_ and latency_; mutable because the const Render locks it.
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, int64_t> requests_;
    std::map<std::string, Histogram> latency_;
};

}  // namespace bz::server
