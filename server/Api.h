// The game server's routes, free of any HTTP library: the server, the tests and the fuzz
// target all call Api::Handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace bz::server {

struct HttpRequest {
    std::string method;  // "GET", "POST"
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remoteAddr;
    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class Api final {
public:
    using Clock = std::function<int64_t()>;  // UTC milliseconds

    Api(ServerSettings settings, std::unique_ptr<Store> store, RemoteConfig config, GeoTable geo,
        Clock clock = nullptr);

    HttpResponse Handle(const HttpRequest& request);

    // Swapped in whole; requests already running keep the one they started with.
    void SetRemoteConfig(RemoteConfig config);
    void SetGeoTable(GeoTable geo);
    // Rate limit, tests and load runs only.
    void SetRateLimit(double perSecond, double burst);

    Metrics& GetMetrics() { return metrics_; }
    Store& GetStore() { return *store_; }
    const ServerSettings& Settings() const { return settings_; }

    // Request bodies nested deeper than this are refused before parsing.
    static constexpr int kMaxJsonDepth = 32;

private:
    struct Ctx {
        const HttpRequest& req;
        HttpResponse res;
        std::string uid;  // for the access log
    };
    void Route(Ctx& c, std::string& routeLabel);
    void Login(Ctx& c);
    void Exchange(Ctx& c);
    void Active(Ctx& c);
    void ProviderCallback(Ctx& c);
    // The balance of the session's user.
    void Tokens(Ctx& c);
    // The user of the request's bearer session token; refuses with 401 without a live one.
    std::string SessionOwner(Ctx& c);
    void Geo(Ctx& c, const std::string& ip);
    void Health(Ctx& c);
    std::string ClientAddress(const HttpRequest& req) const;

    ServerSettings settings_;
    std::unique_ptr<Store> store_;
    Clock clock_;
    mutable std::mutex configMutex_;
    std::shared_ptr<const RemoteConfig> config_;
    std::shared_ptr<const GeoTable> geo_;
    RateLimiter limiter_;
    Metrics metrics_;
};

// Letters, digits and . : - _ of a client's text, cut to `max`, for the log.
std::string LogSafe(const std::string& text, std::size_t max);

// The ErrorMessageEntity body.
HttpResponse ErrorResponse(int status, const std::string& code, const std::string& message);

}  // namespace bz::server
