// The HTTP client the game's server calls run on: transfers on a worker thread, each completion
// handed back through the poster the caller gives with the request (the main-thread queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bz {

enum class HttpMethod { Post, Get };

// How a request ended, as the request layer reports it.
enum class HttpFinalState { Finished, Error, Aborted, ConnectionTimedOut, TimedOut };

struct HttpRequestData final {
    std::string url;
    HttpMethod method = HttpMethod::Post;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // raw bytes, POST only
};

struct HttpResponse final {
    int status = 0;
    std::string reason;  // the status line's reason phrase, may be empty (HTTP/2)
    std::string body;
    bool IsSuccess() const { return status >= 200 && status < 300; }
};

struct HttpResult final {
    HttpFinalState state = HttpFinalState::Error;
    std::optional<HttpResponse> response;  // present when the server answered
    std::string errorMessage;              // the client's reason for Error, else empty
};

struct HttpClientSettings final {
    int maxConnectionsPerServer = 4;  // 0: no limit
    int requestTimeoutSeconds = 60;   // whole request, 0: none
    int connectTimeoutSeconds = 20;   // opening the connection, 0: the client's default
    // Extra certificate authorities to trust (the local server's self-signed certificate);
    // empty uses the system's. Verification is never switched off.
    std::string caFile;
    // Longer answers are refused before anyone parses them.
    size_t maxResponseBytes = 1024 * 1024;
};

// Runs `work` on the thread that must see the completion; called from the worker thread.
using HttpPoster = std::function<void(std::function<void()> work)>;
using HttpCompletion = std::function<void(HttpResult result)>;

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Starts the transfer at once; never blocks on the network. `done` is called exactly once,
    // through `post`. A plain http:// URL to a host that is not loopback ends in Error.
    virtual uint64_t Send(HttpRequestData request, HttpCompletion done, HttpPoster post) = 0;
    // The transfer ends with state Aborted (its completion still comes, once). Unknown ids and
    // finished transfers are ignored.
    virtual void Abort(uint64_t id) = 0;
    // Transfers started and not yet handed to their poster.
    virtual size_t InFlight() const = 0;
};

// libcurl's multi interface on one worker thread. The destructor aborts what is left and joins
// the worker; completions not yet posted are dropped then.
std::unique_ptr<IHttpClient> MakeCurlHttpClient(const HttpClientSettings& settings);

// 127.0.0.0/8, ::1 and localhost: the hosts plain HTTP may go to.
bool IsLoopbackHost(std::string_view host);
// The host part of a URL ("https://a.b:8080/x?y" → "a.b", "[::1]:80" → "::1"), lower case.
std::string UrlHost(std::string_view url);
// The URL with its query and fragment left out (for log lines).
std::string UrlWithoutQuery(std::string_view url);

}  // namespace bz
