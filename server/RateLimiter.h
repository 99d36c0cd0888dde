// Token buckets per client address, sharded so threads rarely meet on one lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bz::server {

class RateLimiter final {
public:
    RateLimiter(double perSecond, double burst) { Set(perSecond, burst); }
    void Set(double perSecond, double burst);
    // True when the client may go on; else retryAfterSeconds says when it may.
    bool Allow(const std::string& client, int64_t nowMs, int& retryAfterSeconds);

private:
    struct Bucket {
        double tokens;
        int64_t lastMs;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    static constexpr std::size_t kShards = 32;
    static constexpr std::size_t kMaxClientsPerShard = 4096;  // bounded memory under address floods
    std::array<Shard, kShards> shards_;
    std::mutex settingsMutex_;
    double perSecond_ = 0, burst_ = 1;
};

}  // namespace bz::server
