/*
 * Records request counts and latencies and prints them with the event counters as one text page.
 * Request updates both maps under the mutex, and Render holds the same mutex while it walks them.
 * The event counters are atomics read before the lock, so one page may show them slightly out of
 * step with the maps.
 */
#include "server/Metrics.h"

#include <sstream>

namespace bz::server {

// A new route or status creates its entry, which is never removed, so routes should come from a
// small fixed set.
void Metrics::Request(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    Histogram& h = latency_[route];
    // Buckets are cumulative, as Prometheus expects: 0.003 s raises the 0.005 bucket and all
    // larger ones. Anything above 2.5 s raises only count, which Render prints as the +Inf bucket.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i])
            ++h.counts[i];
    ++h.count;
    h.sum += seconds;
}

std::string Metrics::Render() const {
    std::ostringstream out;
    auto counter = [&](const char* name, const char* help, int64_t v) {
        out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " counter\n"
            << name << ' ' << v << '\n';
    };
    counter("bz_logins_total", "Logins answered.", logins.load());
    counter("bz_new_users_total", "Users created by a login.", newUsers.load());
    counter("bz_exchanges_total", "Gem exchanges accepted.", exchanges.load());
    counter("bz_tokens_exchanged_total", "Tokens consumed by exchanges.", tokensExchanged.load());
    counter("bz_provider_credits_total", "Provider credits booked (duplicates not counted).",
            providerCredits.load());
    counter("bz_tokens_credited_total", "Tokens credited by the provider.", tokensCredited.load());
    counter("bz_rate_limited_total", "Requests refused by the rate limit.", rateLimited.load());
    counter("bz_config_reloads_total", "Configuration reloads that took effect.",
            configReloads.load());
    counter("bz_config_reload_failures_total",
            "Reloads refused; the last good configuration stays.", configReloadFailures.load());
    std::lock_guard lock(mutex_);
    out << "# HELP bz_requests_total Requests by route and status.\n# TYPE bz_requests_total "
           "counter\n";
    // Routes go into the labels unescaped, so they must not contain quotes, backslashes or line
    // breaks.
    for (const auto& [key, n] : requests_)
        out << "bz_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} "
            << n << '\n';
    out << "# HELP bz_request_duration_seconds Time to answer, by route.\n"
           "# TYPE bz_request_duration_seconds histogram\n";
    for (const auto& [route, h] : latency_) {
        for (std::size_t i = 0; i < kBuckets.size(); ++i)
            out << "bz_request_duration_seconds_bucket{route=\"" << route << "\",le=\""
                << kBuckets[i] << "\"} " << h.counts[i] << '\n';
        out << "bz_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} "
            << h.count << '\n';
        out << "bz_request_duration_seconds_sum{route=\"" << route << "\"} " << h.sum << '\n';
        out << "bz_request_duration_seconds_count{route=\"" << route << "\"} " << h.count << '\n';
    }
    return out.str();
}

}  // namespace bz::server
