// The one sender of every server call: drives the platform's HTTP client, keeps the requests
// in flight by tag and turns each completion into the response text or one NetworkError,
// delivered on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/NetworkError.h"
#include "numbers/Singleton.h"
#include "platform/HttpClient.h"

namespace bz {

class NetworkManager final : public Singleton<NetworkManager> {
public:
    using OnSuccess = std::function<void(const std::string& result)>;
    using OnFail = std::function<void(const NetworkError& error)>;
    using HeaderMap = std::vector<std::pair<std::string, std::string>>;

    ~NetworkManager() override;

    // The headers the next request carries; nullopt is ignored.
    void ConfigHTTPHeader(std::optional<HeaderMap> header);
    // Returns the request's tag. Callbacks run on the main thread, exactly one of them.
    std::string PostRequest(const std::string& uri, const std::string& body, OnSuccess onSuccess,
                            OnFail onFail);
    std::string GetRequest(const std::string& uri, OnSuccess onSuccess, OnFail onFail);
    void AbortRequest(const std::string& tag);
    void AbortAll();
    void ConfigDefaultHeader() {}

    size_t InFlightCount() const { return httpRequestDic.size(); }
    bool IsInFlight(const std::string& tag) const { return httpRequestDic.count(tag) > 0; }
    const std::optional<HeaderMap>& Headers() const { return httpHeaderDic; }

    // Tests and other hosts: send through this client instead of the libcurl one.
    void SetHttpClient(std::unique_ptr<IHttpClient> client);
    // Hands completions to the main thread; defaults to the running world's queue.
    void SetPoster(HttpPoster poster) { poster_ = std::move(poster); }
    // Ends every transfer without callbacks and stops the client's thread (before the world
    // whose queue receives completions goes away). The next request starts a new client.
    void Shutdown();

    // Failure report of a finished request (the table of states and texts).
    static NetworkError HandleFailRequest(const HttpResult& result);

private:
    friend class Singleton<NetworkManager>;
    NetworkManager() = default;

    std::string Send(HttpRequestData request, OnSuccess onSuccess, OnFail onFail);
    void AddHttpHeader(HttpRequestData& request) const;
    void AddRequest(const std::string& tag, uint64_t id);
    void RemoveRequest(const std::string& tag);
    void HandleTextCallback(const std::string& tag, const std::string& url, HttpResult result,
                            const OnSuccess& onSuccess, const OnFail& onFail);
    IHttpClient& Client();
    HttpPoster CurrentPoster() const;

    std::map<std::string, uint64_t> httpRequestDic;
    std::optional<HeaderMap> httpHeaderDic;
    int64_t lastRequestId = 0;
    std::unique_ptr<IHttpClient> client_;
    HttpPoster poster_;
    uint64_t generation_ = 0;  // raised by Shutdown: older completions are dropped
};

}  // namespace bz
