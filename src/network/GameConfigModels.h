// The sections of the remote configuration that the login answer carries, and the user record.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "persistence/state/RemoteConfigHolder.h"

namespace bz {

// The offer wall's switch and provider keys (APIKey is a deployment secret: never logged).
struct OfferWallModel final {
    std::string Platform;
    std::string UserType;
    std::string APIKey;
    std::string SecurityToken;
    std::string Placement;
    std::string Title;
    std::string Describtion;
    bool IsOn = false;
};

struct GameSwitchConfig final {
    bool SkipOfferWallCheck = false;
    bool VpnCheck = false;
    bool CountryCheck = false;
    bool NetworkCountryCheck = false;
    bool SimCountryCheck = false;
    bool TimezoneCheck = false;
    bool SimulatorCheck = false;
    std::optional<OfferWallModel> OfferWall;
};

struct CustomConfig final {
    std::string PrivacyPolicy;
    std::string TermsAndConditions;
    // Placements whose advert the offer wall replaces.
    std::optional<std::map<std::string, bool, std::less<>>> AdUnitOWTest;
};

struct BannerConfig final : BaseAdsConfig {};

// The "user" member of the login document; absent members keep these defaults.
struct UserInfo final {
    int32_t credits = 0;
    int32_t credits_sum = 0;
    int32_t in_app_credits = 0;
    std::optional<std::string> uid;
    std::optional<std::string> rid;
    std::optional<std::string> credential;
    std::optional<std::string> app_pkg;
    std::optional<std::string> app_id;
    std::optional<std::string> country;
    std::optional<std::string> platform;
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    std::optional<std::string> email;
    std::optional<std::string> username;
    std::optional<std::string> avatar;
    std::optional<std::string> utype;
    std::optional<std::string> ref_code;
    std::optional<std::string> referee_id;

    // The record as JSON again (credential included: keep it out of logs).
    std::string ToString() const;
};

// Readers of one section. Member names match without regard to case; absent members keep
// their defaults; a member of the wrong type throws ConfigTypeError naming it.
class ConfigTypeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

GameSwitchConfig ReadGameSwitchConfig(const nlohmann::json& section);
CustomConfig ReadCustomConfig(const nlohmann::json& section);
InterstitialConfig ReadInterstitialConfig(const nlohmann::json& section);
VideoConfig ReadVideoConfig(const nlohmann::json& section);
BannerConfig ReadBannerConfig(const nlohmann::json& section);
// A user member of the wrong type keeps its default; `warnings` gets one line per such member.
UserInfo ReadUserInfo(const nlohmann::json& user, std::string* warnings = nullptr);

}  // namespace bz
