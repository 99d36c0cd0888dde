/*
 * Takes a login answer from encrypted text to applied state. ParseJson first has DecodeResponse
 * check the envelope, decrypt its two members and store the session token, then parses the
 * returned text and applies the user, the config sections and the server time in that order. An
 * unusable envelope or user record ends the call with LoginAnswerError, while a bad config section
 * or timestamp only costs a warning. What is applied lands in ServerDataManager,
 * CommonDataCollection and PlayerDataManager.
 */
#include "network/GameConfigHelper.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "network/AESUtils.h"
#include "network/GameConfigModels.h"
#include "network/NetLog.h"
#include "network/NetworkConfig.h"
#include "network/ServerDataManager.h"
#include "numbers/JsonLimits.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/PlayerDataManager.h"

namespace bz {
namespace {

using nlohmann::json;

json ParseAnswer(std::string_view text, std::string_view what) {
    try {
        return ParseJsonLimited(text, GameConfigHelper::kMaxAnswerDepth,
                                GameConfigHelper::kMaxAnswerBytes);
    } catch (const JsonLimitError& e) {
        throw LoginAnswerError(std::string(what) + ": " + e.what());
    }
}

std::string Decrypt(const json& envelope, const char* member, const std::string& passphrase) {
    auto it = envelope.find(member);
    if (it == envelope.end() || !it->is_string()) {
        throw LoginAnswerError(std::string("the envelope has no text member ") + member);
    }
    try {
        return AESUtils::DecryptDataFromNet(it->get_ref<const std::string&>(), passphrase);
    } catch (const std::exception& e) {
        throw LoginAnswerError(std::string("the envelope's ") + member +
                               " does not decrypt: " + e.what());
    }
}

// Returns a view into the caller's buffer, so that buffer must outlive it. The casts matter
// because isspace is undefined for negative char values; text that is all whitespace gives an
// empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Compared in lower case because the section readers accept a member in any letter case, so
// "APIKey" and "apikey" are both masked.
bool IsSecretMember(const std::string& name) {
    std::string lower;
    for (char c : name) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "apikey" || lower == "securitytoken" || lower == "credential";
}

// Blanks out the provider keys before a section goes to the log. Depth is bounded by the parse.
void Redact(json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (IsSecretMember(it.key())) {
                *it = "***";
            } else {
                Redact(*it);
            }
        }
    } else if (value.is_array()) {
        for (json& item : value) {
            Redact(item);
        }
    }
}

// Taken by value so the masking changes a copy and the caller's json keeps its keys. The replace
// handler substitutes invalid UTF-8, where the default one would throw.
std::string ForLog(json value) {
    Redact(value);
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Checks the whole record before the first write, so a throw for an unreadable record or a missing
// id leaves the earlier user in place.
void ApplyUser(const json& user) {
    std::string warnings;
    UserInfo info;
    try {
        info = ReadUserInfo(user, &warnings);
    } catch (const ConfigTypeError& e) {
        throw LoginAnswerError(std::string("the user record is unreadable: ") + e.what());
    }
    if (!info.uid || info.uid->empty()) {
        // Storing it would erase the id this installation already has.
        throw LoginAnswerError("the user record has no user id");
    }
    if (!warnings.empty()) {
        spdlog::warn("GameConfigHelper: user record members left at their defaults: {}", warnings);
    }
    // ReadUserInfo has already thrown for a non-object, so erasing by key is valid here. The erase
    // matches this exact spelling; other letter cases are left for ForLog to mask.
    json logged = user;
    logged.erase("credential");
    netlog::Config("User: " + ForLog(logged));
    ServerDataManager& server = ServerDataManager::Instance();
    // An absent or empty type keeps the current UserType, unlike the optional members below, which
    // fall back to empty text or 0.
    if (info.utype && !info.utype->empty()) {
        server.UserType = *info.utype;
    }
    server.UserId = *info.uid;
    server.RId = info.rid.value_or("");
    server.Country = info.country.value_or("");
    server.Tokens = info.credits;
    server.TokensSum = info.credits_sum;
    server.RefCode = info.ref_code.value_or("");
    server.RefereeId = info.referee_id.value_or("");
    CommonDataCollection::SetUserId(info.uid);
    CommonDataCollection::SetUserRId(info.rid);
    GameConfigHelper::Instance().isLogin = true;
}

// Reads one section; a section of the wrong shape keeps the current (default) one.
template <class Read, class Apply>
void ApplySection(const json& config, const char* name, const char* logName, Read read,
                  Apply apply) {
    auto it = config.find(name);
    if (it == config.end()) {
        return;
    }
    netlog::Config(std::string(logName) + ": " + ForLog(*it));
    try {
        // The read finishes before apply starts, so a reader that throws halfway leaves the stored
        // section untouched, and the catch lets the later sections go on.
        apply(read(*it));
    } catch (const std::exception& e) {
        spdlog::warn("GameConfigHelper: {} ignored, its defaults stay: {}", name, e.what());
    }
}

}  // namespace

std::string GameConfigHelper::DecodeResponse(std::string_view outputStr) {
    const json envelope = ParseAnswer(outputStr, "the login answer");
    if (!envelope.is_object()) {
        throw LoginAnswerError("the login answer is not a JSON object");
    }
    const std::string& passphrase = NetworkConfigLoader::Instance().SecretKey();
    const std::string metaText = Decrypt(envelope, "meta", passphrase);
    // Both members must open before anything is stored.
    std::string data = Decrypt(envelope, "data", passphrase);
    const json meta = ParseAnswer(Trim(metaText), "the envelope's meta");
    // The end iterator stands in when meta is no object; the tests below rely on short-circuiting,
    // so token is dereferenced only once it points to a member.
    auto token = meta.is_object() ? meta.find("session_token") : meta.end();
    if (!meta.is_object() || token == meta.end() || !token->is_string() ||
        token->get_ref<const std::string&>().empty()) {
        throw LoginAnswerError("the envelope's meta has no session_token");
    }
    // The token is written last, after both members decrypted and meta passed its checks; data is
    // returned unparsed, so its JSON is checked by ParseJson.
    CommonDataCollection::SetSessionToken(token->get<std::string>());
    return data;
}

void GameConfigHelper::ParseJson(std::string_view jsonStr) {
    const std::string text = DecodeResponse(jsonStr);
    const json doc = ParseAnswer(text, "the login document");
    if (!doc.is_object()) {
        throw LoginAnswerError("the login document is not a JSON object");
    }
    if (auto user = doc.find(GameConfigConst::USER); user != doc.end()) {
        // A null user ends the whole call: config and timestamp are not applied either, whereas an
        // absent user lets them through.
        if (user->is_null()) {
            return;
        }
        ApplyUser(*user);
    }
    if (auto config = doc.find(GameConfigConst::CONFIG); config != doc.end()) {
        if (!config->is_object()) {
            spdlog::warn(
                "GameConfigHelper: config is not a JSON object; every section keeps "
                "its defaults");
        } else {
            ServerDataManager& server = ServerDataManager::Instance();
            // Goes first, so onSwitchConfig runs before the other sections and the timestamp of
            // this answer are applied.
            ApplySection(*config, GameConfigConst::SWITCH_CONFIG, "SwitchConfig",
                         ReadGameSwitchConfig, [this, &server](GameSwitchConfig c) {
                             server.SetSwitchConfig(std::move(c));
                             if (onSwitchConfig) {
                                 onSwitchConfig();
                             }
                         });
            ApplySection(*config, GameConfigConst::CUSTOM_CONFIG, "CustomConfig", ReadCustomConfig,
                         [&server](bz::CustomConfig c) { server.SetCustomConfig(std::move(c)); });
            ApplySection(*config, GameConfigConst::VIDEO_CONFIG, "VideoConfig", ReadVideoConfig,
                         [&server](bz::VideoConfig c) { server.SetVideoConfig(std::move(c)); });
            ApplySection(*config, GameConfigConst::INTERSTITAL_CONFIG, "InterstitialConfig",
                         ReadInterstitialConfig, [&server](bz::InterstitialConfig c) {
                             server.SetInterstitialConfig(std::move(c));
                         });
            ApplySection(*config, GameConfigConst::BANNER_CONFIG, "BannerConfig", ReadBannerConfig,
                         [&server](bz::BannerConfig c) { server.SetBannerConfig(c); });
        }
    }
    if (auto ts = doc.find(GameConfigConst::TIMESTAMP_MILLI); ts != doc.end()) {
        // The unsigned test keeps the conversion below from wrapping: 9223372036854775807 is
        // accepted, 9223372036854775808 is not. Negative integers pass, and a number with a
        // fraction or exponent does not count as an integer.
        if (ts->is_number_integer() && (!ts->is_number_unsigned() ||
                                        ts->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))) {
            const int64_t ms = ts->get<int64_t>();
            netlog::Config("TimestampMS: " + std::to_string(ms));
            CommonDataCollection::SetLastServerTimestampMS(ms);
            PlayerDataManager::Instance().NoteServerTime(ms);
        } else {
            spdlog::warn(
                "GameConfigHelper: timestamp_milli is not a 64-bit integer; the stored "
                "server time stays");
        }
    }
}

}  // namespace bz
