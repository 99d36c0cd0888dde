/*
 * Decides for each client whether a call may go on, with a bucket that refills as time passes and
 * pays one token per allowed call. Allow copies the settings under their own lock and then works
 * under one shard's lock, so it never holds both.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace bz::server {

void RateLimiter::Set(double perSecond, double burst) {
    std::lock_guard lock(settingsMutex_);
    perSecond_ = perSecond;
    // A burst below 1 would cap buckets under the one token a call costs.
    burst_ = std::max(1.0, burst);
}

bool RateLimiter::Allow(const std::string& client, int64_t nowMs, int& retryAfterSeconds) {
    double rate, burst;
    {
        std::lock_guard lock(settingsMutex_);
        rate = perSecond_;
        burst = burst_;
    }
    if (rate <= 0)
        return true;
    Shard& shard = shards_[std::hash<std::string>{}(client) % kShards];
    std::lock_guard lock(shard.mutex);
    auto it = shard.buckets.find(client);
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= kMaxClientsPerShard) {
            // Forget the clients whose buckets are full again: they lose nothing.
            std::erase_if(shard.buckets, [&](const auto& kv) {
                return kv.second.tokens + double(nowMs - kv.second.lastMs) / 1000.0 * rate >= burst;
            });
            if (shard.buckets.size() >= kMaxClientsPerShard)
                shard.buckets.erase(shard.buckets.begin());
        }
        it = shard.buckets.emplace(client, Bucket{burst, nowMs}).first;
    }
    Bucket& b = it->second;
    if (nowMs > b.lastMs) {
        b.tokens = std::min(burst, b.tokens + double(nowMs - b.lastMs) / 1000.0 * rate);
        b.lastMs = nowMs;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // With 0.25 tokens and a rate of 0.5, the missing 0.75 takes 1.5 s and is told as 2.
    retryAfterSeconds = std::max(1, int(std::ceil((1.0 - b.tokens) / rate)));
    return false;
}

}  // namespace bz::server
