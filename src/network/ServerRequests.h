// The game server's calls: operation (route and method) and body of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "network/ClientBaseRequest.h"

namespace bz {

class LoginRequestOperation final : public RequestOperation {
public:
    std::string Route() const override { return "/kv_auth/auth_user"; }
    bz::Method Method() const override { return bz::Method::Post; }
};

// Device and app facts, read from the player state when the body is serialized.
class LoginRequestInput final : public RequestInput {
public:
    nlohmann::ordered_json ToJson() const override;
};

class ExchangeOperation final : public RequestOperation {
public:
    std::string Route() const override {
        return "/protected/kv_game_acts/zorvik_arena/consume_tokens";
    }
    bz::Method Method() const override { return bz::Method::Post; }
};

class ExchangeRequestInput final : public RequestInput {
public:
    ExchangeRequestInput();
    std::string uid;
    std::string app_pkg;
    std::string app_version;
    std::string platform = "Android";
    int32_t credits = 0;
    nlohmann::ordered_json ToJson() const override;
};

class UserActiveOperation final : public RequestOperation {
public:
    std::string Route() const override { return "/kv_report/activities/user_active"; }
    bz::Method Method() const override { return bz::Method::Post; }
};

// Every member is text, filled when the object is made (the time in milliseconds included).
class UserActiveRequestInput final : public RequestInput {
public:
    UserActiveRequestInput();
    std::optional<std::string> uid;
    std::string app_pkg;
    std::string app_id;
    std::string app_version;
    std::string platform;
    std::string country;
    std::string timestamp_milli;
    nlohmann::ordered_json ToJson() const override;
};

class UserActiveRequestOutput final : public RequestOutput {};

// The user's token balance as the server has it now: offers credited since the login show
// without logging in again. Bearer session token, no body.
class TokensOperation final : public RequestOperation {
public:
    std::string Route() const override { return "/protected/kv_game_acts/zorvik_arena/tokens"; }
    bz::Method Method() const override { return bz::Method::Get; }
};

class TokensRequestInput final : public RequestInput {};

using LoginRequest = ClientBaseRequest<LoginRequestOperation, LoginRequestInput, RequestOutput>;
using ExchangeRequest = ClientBaseRequest<ExchangeOperation, ExchangeRequestInput, RequestOutput>;
using TokensRequest = ClientBaseRequest<TokensOperation, TokensRequestInput, RequestOutput>;
using UserActiveRequest =
    ClientBaseRequest<UserActiveOperation, UserActiveRequestInput, UserActiveRequestOutput>;

}  // namespace bz
