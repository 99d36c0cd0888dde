// The game server's calls as the game uses them: login, gem exchange, activity report, and
// the location query of the device check.
#pragma once

#include <functional>
#include <optional>

#include "network/ClientBaseRequest.h"
#include "network/LocationOperation.h"

namespace bz {

class Client final {
public:
    Client() = delete;

    using LoginSuccess = std::function<void(RequestOutput output)>;
    using LoginFail = std::function<void(NetworkError error)>;

    // One login request. The answer is applied (session token, user, configuration, server
    // time) before onSuccess; an answer that cannot be applied reaches onFail instead.
    static void LoginServer(LoginSuccess onSuccess, LoginFail onFail);
    // Consumes the whole token balance at the server; true on a success status.
    static void ExchangeTokens(std::function<void(bool)> callbcak);
    // Asks the server for the user's token balance; on an answer with a whole balance for the
    // logged-in user, ServerDataManager's Tokens and TokensSum take it. callback(true) then.
    static void RefreshTokens(std::function<void(bool)> callbcak);
    // Fire-and-forget; nothing is sent before a user id is stored.
    static void ReportUserActiveEvent();
    // One location query. The callback gets the answer, or nullopt when it is unusable (no
    // object, wrong types, no countryCode); a failed request only logs, without callback.
    static void LocationServiceInterface(
        std::function<void(std::optional<LocationOutput>)> callbcak);
};

}  // namespace bz
