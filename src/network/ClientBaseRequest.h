// One server call: an operation (route and method), an input (the JSON body) and an output (the
// raw answer), sent to the domain that answers best for this request kind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "network/NetLog.h"
#include "network/NetworkConfig.h"
#include "network/NetworkError.h"
#include "network/NetworkManager.h"
#include "platform/HttpClient.h"

namespace bz {

enum class Method : int { Post = 0, Get = 1 };

class RequestOperation {
public:
    virtual ~RequestOperation() = default;
    // A path after the domain, or a whole URL when the request is not built on a domain.
    virtual std::string Route() const = 0;
    virtual bz::Method Method() const = 0;
    virtual nlohmann::ordered_json ToJson() const {
        return {{"Route", Route()}, {"Method", static_cast<int>(Method())}};
    }
};

class RequestInput {
public:
    virtual ~RequestInput() = default;
    // The body: the class's members under their own names, in order.
    virtual nlohmann::ordered_json ToJson() const { return nlohmann::ordered_json::object(); }
};

class RequestOutput {
public:
    virtual ~RequestOutput() = default;
    std::string output;  // the raw response text
};

template <class TOperation, class TInput, class TOutput>
struct RequestAPI final {
    TOperation operation{};
    TInput input{};
    TOutput output{};
};

// A domain paired with its running score; insertion order breaks ties.
using DomainScores = std::vector<std::pair<std::string, int32_t>>;

// Picks the domain of the highest score (first inserted among equals), filling the table with
// the primary and the backups at 0 when it is empty.
std::string ChooseDomain(DomainScores& scores);
// Success raises the domain's score by 1; a failure without an HTTP answer lowers it by 1.
void UpdateDomainScore(DomainScores& scores, const std::string& domain, bool success, int32_t code);
// "http://" for a loopback domain when plain HTTP is wanted and allowed, else "https://".
std::string SchemeFor(const std::string& domain, bool wantPlain);

template <class TOperation, class TInput, class TOutput>
class ClientBaseRequest {
    static_assert(std::is_base_of_v<bz::RequestOperation, TOperation>);
    static_assert(std::is_base_of_v<bz::RequestInput, TInput>);
    static_assert(std::is_base_of_v<bz::RequestOutput, TOutput>);

public:
    using RequestSuccess = std::function<void(TOutput output)>;
    using RequestFail = std::function<void(NetworkError error)>;

    bz::RequestAPI<TOperation, TInput, TOutput> RequestAPI;
    bool isAddApiDomain = true;
    bool isGetAddHttp = true;

    // Per request kind (one table per closed type), for the rest of the process.
    static inline DomainScores apiDomainConnDict;

    void ConfigHttpHeader(bool isAddToken, const std::string& token) {
        NetworkManager::HeaderMap header{{"Content-Type", "application/json"}};
        if (isAddToken && !token.empty()) {
            header.emplace_back("Authorization", "Bearer " + token);
        }
        NetworkManager::Instance().ConfigHTTPHeader(std::move(header));
    }
    void ConfigHttpDomain(bool isAddDomain) { isAddApiDomain = isAddDomain; }
    void IsHttpForGetRequest(bool isHttp) { isGetAddHttp = isHttp; }

    std::string Request(RequestSuccess onSuccess, RequestFail onFail) {
        if (RequestAPI.operation.Method() == bz::Method::Get) {
            return GetRequst(std::move(onSuccess), std::move(onFail));
        }
        return PostRequst(std::move(onSuccess), std::move(onFail));
    }

    std::string PostRequst(RequestSuccess onSuccess, RequestFail onFail) {
        // The path first: it loads the configuration whose app id the body carries.
        std::string domain;
        const std::string uri = BuildPath(false, domain);
        const std::string body = RequestAPI.input.ToJson().dump();
        return NetworkManager::Instance().PostRequest(uri, body,
                                                      SuccessHandler(domain, std::move(onSuccess)),
                                                      FailHandler(domain, std::move(onFail)));
    }

    std::string GetRequst(RequestSuccess onSuccess, RequestFail onFail) {
        spdlog::info("Request with body : {}", RequestAPI.input.ToJson().dump());
        std::string domain;
        const std::string uri = BuildPath(true, domain);
        return NetworkManager::Instance().GetRequest(uri,
                                                     SuccessHandler(domain, std::move(onSuccess)),
                                                     FailHandler(domain, std::move(onFail)));
    }

    std::string Path(bool isGetRequest) {
        std::string domain;
        return BuildPath(isGetRequest, domain);
    }

    std::string ApiDomain() { return ChooseDomain(apiDomainConnDict); }

    // A fresh process as far as this request kind's scores go (ResetProcessState).
    static void ResetDomainScores() { apiDomainConnDict.clear(); }

private:
    std::string BuildPath(bool isGetRequest, std::string& domain) {
        if (!isAddApiDomain) {
            domain.clear();
            return RequestAPI.operation.Route();
        }
        domain = ApiDomain();
        const bool plainAllowed = NetworkConfigLoader::Instance().PlainHttpForLoopback();
        const bool wantPlain = plainAllowed && (!isGetRequest || isGetAddHttp);
        return SchemeFor(domain, wantPlain) + domain + RequestAPI.operation.Route();
    }

    NetworkManager::OnSuccess SuccessHandler(std::string domain, RequestSuccess onSuccess) {
        return [domain = std::move(domain),
                onSuccess = std::move(onSuccess)](const std::string& text) {
            TOutput output{};
            output.output = text;
            if (!domain.empty()) {
                UpdateDomainScore(apiDomainConnDict, domain, true, 0);
            }
            if (onSuccess) {
                onSuccess(std::move(output));
            }
        };
    }

    NetworkManager::OnFail FailHandler(std::string domain, RequestFail onFail) {
        return [domain = std::move(domain), onFail = std::move(onFail)](const NetworkError& e) {
            if (!domain.empty()) {
                UpdateDomainScore(apiDomainConnDict, domain, false, e.code);
            }
            if (onFail) {
                onFail(e);
            }
        };
    }
};

}  // namespace bz
