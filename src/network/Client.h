// The game server's calls as the game uses them: login, gem exchange, activity report.
#pragma once

#include <functional>

#include "network/ClientBaseRequest.h"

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
    // Fire-and-forget; nothing is sent before a user id is stored.
    static void ReportUserActiveEvent();
};

}  // namespace bz
