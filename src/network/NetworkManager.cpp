/*
 * Sends HTTP requests and reports the outcome through one of two callbacks. PostRequest() and
 * GetRequest() build the request; Send() adds the shared headers, gives it a tag and passes it to
 * a client that Client() creates on first use. The completion comes back through a poster, by
 * default the current World's main queue, to HandleTextCallback(), which separates success from
 * the NetworkError built by HandleFailRequest(). httpRequestDic maps tags to client ids for
 * aborting, and generation_ lets Shutdown() disown completions still on their way.
 */
#include "network/NetworkManager.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "network/GameConfigHelper.h"
#include "network/NetLog.h"
#include "network/NetworkConfig.h"
#include "numbers/JsonLimits.h"

namespace bz {

NetworkManager::~NetworkManager() {
    Shutdown();
}

// nullopt keeps the headers already set; passing an empty map is the way to clear them.
void NetworkManager::ConfigHTTPHeader(std::optional<HeaderMap> header) {
    if (header) {
        httpHeaderDic = std::move(header);
    }
}

std::string NetworkManager::PostRequest(const std::string& uri, const std::string& body,
                                        OnSuccess onSuccess, OnFail onFail) {
    HttpRequestData request;
    request.url = uri;
    request.method = HttpMethod::Post;
    request.body = body;
    return Send(std::move(request), std::move(onSuccess), std::move(onFail));
}

std::string NetworkManager::GetRequest(const std::string& uri, OnSuccess onSuccess, OnFail onFail) {
    HttpRequestData request;
    request.url = uri;
    request.method = HttpMethod::Get;
    return Send(std::move(request), std::move(onSuccess), std::move(onFail));
}

std::string NetworkManager::Send(HttpRequestData request, OnSuccess onSuccess, OnFail onFail) {
    ++lastRequestId;
    const std::string tag = std::to_string(lastRequestId);
    AddHttpHeader(request);
    // Copied now because request is moved into the client below, while the callback and the log
    // still need these values.
    const std::string url = request.url;
    const bool isPost = request.method == HttpMethod::Post;
    const std::string body = request.body;
    // A request sent in generation 3 finds 4 after a Shutdown(), and its completion is dropped
    // without calling either callback.
    const uint64_t generation = generation_;
    IHttpClient& client = Client();
    const uint64_t id = client.Send(
        std::move(request),
        [this, tag, url, generation, onSuccess = std::move(onSuccess),
         onFail = std::move(onFail)](HttpResult result) {
            if (generation != generation_) {
                return;  // sent before a shutdown
            }
            HandleTextCallback(tag, url, std::move(result), onSuccess, onFail);
        },
        CurrentPoster());
    // The client's id is known only now, so the completion must not run inside client.Send(): its
    // RemoveRequest() would come first and leave this entry behind.
    AddRequest(tag, id);
    netlog::Network("url: " + UrlWithoutQuery(url));
    if (isPost) {
        netlog::Network("Request Body : " + body);
    }
    return tag;
}

// Headers are copied at send time, so a later ConfigHTTPHeader() affects only requests sent after
// it.
void NetworkManager::AddHttpHeader(HttpRequestData& request) const {
    if (httpHeaderDic) {
        for (const auto& entry : *httpHeaderDic) {
            request.headers.push_back(entry);
        }
    }
}

void NetworkManager::AddRequest(const std::string& tag, uint64_t id) {
    // Tags come from a rising counter, so a clash is not expected; an older request under the same
    // tag would be aborted before its id is replaced.
    if (auto it = httpRequestDic.find(tag); it != httpRequestDic.end()) {
        Client().Abort(it->second);
        httpRequestDic.erase(it);
    }
    httpRequestDic.emplace(tag, id);
}

void NetworkManager::RemoveRequest(const std::string& tag) {
    httpRequestDic.erase(tag);
}

void NetworkManager::AbortRequest(const std::string& tag) {
    if (auto it = httpRequestDic.find(tag); it != httpRequestDic.end()) {
        Client().Abort(it->second);
        httpRequestDic.erase(it);
    }
}

void NetworkManager::AbortAll() {
    // Abort() must not run a completion on the spot, since that would erase from the map being
    // walked.
    for (const auto& [tag, id] : httpRequestDic) {
        Client().Abort(id);
    }
    httpRequestDic.clear();
}

void NetworkManager::HandleTextCallback(const std::string& tag, const std::string& url,
                                        HttpResult result, const OnSuccess& onSuccess,
                                        const OnFail& onFail) {
    netlog::Network("request.Uri :  " + UrlWithoutQuery(url));
    // Finished alone is not success: a status that IsSuccess() refuses takes the failure path
    // below.
    if (result.state == HttpFinalState::Finished && result.response &&
        result.response->IsSuccess()) {
        netlog::Network("request succeed with response : " + result.response->body);
        // Removed before the callback, so that code called from it no longer finds this request in
        // the map.
        RemoveRequest(tag);
        if (onSuccess) {
            onSuccess(result.response->body);
        }
        return;
    }
    if (result.state == HttpFinalState::Finished) {
        netlog::Network("request finished but fail");
    }
    RemoveRequest(tag);
    NetworkError error = HandleFailRequest(result);
    if (onFail) {
        onFail(error);
    }
}

NetworkError NetworkManager::HandleFailRequest(const HttpResult& result) {
    NetworkError error;
    error.code = result.response ? result.response->status : 0;
    switch (result.state) {
        case HttpFinalState::Finished: {
            error.state = ErrorState::Unknown;
            // Without a response the conditional yields an empty string; the const reference keeps
            // the temporary alive to the end of this block.
            const std::string& body = result.response ? result.response->body : std::string();
            // The log keeps the start of a body; an answer may be up to a megabyte.
            netlog::Network("error state : " + body.substr(0, 2048));
            // An error body is outside input like any answer: a deep one must not reach the
            // recursive dump below.
            nlohmann::json doc;
            // On a limit error doc stays null, so the is_object() check below handles it along
            // with other unusable bodies; state and code are still reported.
            try {
                doc = ParseJsonLimited(body, GameConfigHelper::kMaxAnswerDepth,
                                       GameConfigHelper::kMaxAnswerBytes);
            } catch (const JsonLimitError&) {
            }
            if (!doc.is_object()) {
                netlog::Network(
                    "HandleFailRequest exception  : the error body is not a JSON object");
                break;
            }
            if (auto it = doc.find("message"); it != doc.end()) {
                // dump() writes whatever JSON type it finds as text and keeps a string's quotes: a
                // message of Not found is stored as "Notfound", quotes included.
                std::string text = it->dump();
                std::erase(text, ' ');
                error.message = std::move(text);
            }
            break;
        }
        case HttpFinalState::Error:
            error.state = ErrorState::Error;
            error.message = result.errorMessage.empty() ? "No Exception" : result.errorMessage;
            break;
        case HttpFinalState::Aborted:
            error.state = ErrorState::Aborted;
            error.message = "Request Aborted!";
            break;
        case HttpFinalState::ConnectionTimedOut:
            error.state = ErrorState::ConnectionTimedOut;
            error.message = "Connection Timed Out!";
            break;
        case HttpFinalState::TimedOut:
            error.state = ErrorState::TimedOut;
            error.message = "Processing the request Timed Out!";
            break;
    }
    netlog::Network(
        "HandleFailRequest with error state : " + std::string(ErrorStateName(error.state)) +
        "with error msg : " + error.message.value_or(""));
    return error;
}

IHttpClient& NetworkManager::Client() {
    // Settings are read only when the client is made; a changed configuration takes effect after
    // Shutdown() has dropped this one.
    if (!client_) {
        const NetworkConfigLoader& config = NetworkConfigLoader::Instance();
        HttpClientSettings settings;
        settings.maxConnectionsPerServer = config.MaxConnectionPerServer();
        settings.requestTimeoutSeconds = config.RequestTimeout();
        settings.connectTimeoutSeconds = config.ConnectionTimeout();
        settings.caFile = config.CAFilePath();
        client_ = MakeCurlHttpClient(settings);
    }
    return *client_;
}

void NetworkManager::SetHttpClient(std::unique_ptr<IHttpClient> client) {
    // Ends the old client's requests first, so that their completions cannot touch the bookkeeping
    // of the new one.
    Shutdown();
    client_ = std::move(client);
}

void NetworkManager::Shutdown() {
    // Raised before the client goes, so a completion that runs during its destruction is already
    // stale.
    ++generation_;
    httpRequestDic.clear();
    client_.reset();
}

HttpPoster NetworkManager::CurrentPoster() const {
    if (poster_) {
        return poster_;
    }
    // Looked up for each request at send time. The lambda holds a bare pointer to the queue, so it
    // is usable only while that World lives.
    World* world = World::Current();
    if (!world) {
        spdlog::error("NetworkManager: no running world; the completion is lost");
        return {};
    }
    MainThreadQueue* queue = &world->MainQueue();
    return [queue](std::function<void()> work) { queue->Post(std::move(work)); };
}

}  // namespace bz
