/*
 * Static calls that each build a request, send it and turn its result into a callback. Answers are
 * checked before they touch shared state: login goes through GameConfigHelper, balances go to
 * ServerDataManager and the country to CommonDataCollection. State is updated before the success
 * callback runs, so the callback can read the new values. The closures capture callbacks and ids
 * by value, because they may run after the call has returned.
 */
#include "network/Client.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "network/GameConfigHelper.h"
#include "network/NetLog.h"
#include "network/ServerDataManager.h"
#include "network/ServerRequests.h"
#include "numbers/JsonLimits.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz {

void Client::LoginServer(LoginSuccess onSuccess, LoginFail onFail) {
    LoginRequest request;
    request.ConfigHttpHeader(false, {});
    request.Request(
        [onSuccess, onFail](RequestOutput output) {
            // Only the parsing is inside the try. An exception thrown by onSuccess itself is not
            // taken for an unreadable answer, so onFail is not called on top of it.
            try {
                GameConfigHelper::Instance().ParseJson(output.output);
            } catch (const std::exception& e) {
                // A bad answer is a failed attempt: the caller's retry takes over.
                NetworkError error;
                error.state = ErrorState::Error;
                // The answer did arrive, so the error carries a success status, and the message
                // tells what was wrong with the body.
                error.code = 200;
                error.message = std::string("unreadable login answer: ") + e.what();
                if (onFail) {
                    onFail(std::move(error));
                }
                return;
            }
            if (onSuccess) {
                onSuccess(std::move(output));
            }
        },
        [onFail](NetworkError error) {
            if (onFail) {
                onFail(std::move(error));
            }
        });
}

// Sends the balance as known locally at the time of the call. It does not change Tokens itself,
// whatever the outcome.
void Client::ExchangeTokens(std::function<void(bool)> callbcak) {
    ExchangeRequest request;
    // A missing session token is sent as an empty string; the request still goes out.
    request.ConfigHttpHeader(true, CommonDataCollection::SessionToken().value_or(""));
    const ServerDataManager& server = ServerDataManager::Instance();
    request.RequestAPI.input.uid = server.UserId;
    request.RequestAPI.input.credits = server.Tokens;
    request.Request(
        [callbcak](RequestOutput) {
            if (callbcak) {
                callbcak(true);
            }
        },
        [callbcak](NetworkError error) {
            if (callbcak) {
                callbcak(false);
            }
            netlog::Network("Error message: " + error.message.value_or(""));
        });
}

void Client::RefreshTokens(std::function<void(bool)> callbcak) {
    // A copy, not a reference: the answer is later compared with the user who asked, even if
    // UserId has changed by then.
    const std::string uid = ServerDataManager::Instance().UserId;
    if (uid.empty()) {
        if (callbcak) {
            callbcak(false);
        }
        return;
    }
    TokensRequest request;
    request.ConfigHttpHeader(true, CommonDataCollection::SessionToken().value_or(""));
    request.Request(
        [callbcak, uid](RequestOutput output) {
            // A balance answer is a few dozen bytes; nothing deep or big is one.
            nlohmann::json answer;
            // On a limit error the answer becomes a JSON null. That is not an object, so the
            // checks below treat it as unusable and the callback gets false, instead of the
            // exception leaving this handler.
            try {
                answer = ParseJsonLimited(output.output, 4, 4096);
            } catch (const JsonLimitError&) {
                answer = nlohmann::json();
            }
            // Reads one field as a whole number from 0 to INT32_MAX. A missing field, a text, 12.5
            // or 2147483648 gives nullopt; the range is tested in 64 bits so that the last one
            // cannot wrap to a negative number.
            auto count = [&answer](const char* name) -> std::optional<int32_t> {
                auto it = answer.is_object() ? answer.find(name) : answer.end();
                if (!answer.is_object() || it == answer.end() || !it->is_number_integer() ||
                    it->get<int64_t>() < 0 || it->get<int64_t>() > INT32_MAX) {
                    return std::nullopt;
                }
                return it->get<int32_t>();
            };
            const auto credits = count("credits");
            const auto sum = count("credits_sum");
            auto owner = answer.is_object() ? answer.find("uid") : answer.end();
            // A balance of someone else (a login in between) must not show as this user's.
            const bool ours = answer.is_object() && owner != answer.end() && owner->is_string() &&
                              *owner == uid && ServerDataManager::Instance().UserId == uid;
            // All three checks must hold before anything is stored, so Tokens and TokensSum change
            // together or not at all.
            if (!credits || !sum || !ours) {
                netlog::Network("token balance answer unusable; the balance stays");
                if (callbcak) {
                    callbcak(false);
                }
                return;
            }
            ServerDataManager::Instance().Tokens = *credits;
            ServerDataManager::Instance().TokensSum = *sum;
            if (callbcak) {
                callbcak(true);
            }
        },
        [callbcak](NetworkError error) {
            netlog::Network("Error message: " + error.message.value_or(""));
            if (callbcak) {
                callbcak(false);
            }
        });
}

void Client::ReportUserActiveEvent() {
    // Looks at the stored id, not at ServerDataManager's UserId as the token calls do.
    const std::optional<std::string> uid = CommonDataCollection::UserId();
    if (!uid || uid->empty()) {
        return;
    }
    UserActiveRequest request;
    request.ConfigHttpHeader(false, {});
    request.Request(nullptr, nullptr);
}

void Client::LocationServiceInterface(std::function<void(std::optional<LocationOutput>)> callbcak) {
    LocationRequest request;
    request.ConfigHttpHeader(false, {});
    request.ConfigHttpDomain(false);
    request.Request(
        [callbcak](LocationOutput output) {
            std::optional<LocationOutput> result = LocationOutput::Parse(output.output);
            if (result) {
                // Must come before the callback line, which moves the result away. An unusable
                // answer leaves the country as it was.
                CommonDataCollection::SetNetworkCountry(result->countryCode);
            }
            if (callbcak) {
                callbcak(std::move(result));
            }
        },
        [](NetworkError error) {
            netlog::Network("Error message: " + error.message.value_or(""));
        });
}

}  // namespace bz
