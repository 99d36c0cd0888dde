/*
 * Turns the login answer's JSON into typed structs, under two policies. The section readers throw
 * ConfigTypeError at the first member of the wrong type, so a section is read whole or not at all;
 * ReadUserInfo throws only when the record itself is not an object and otherwise skips bad members
 * with a warning. Named members are found through Member, which ignores letter case, and absent
 * ones leave the defaults. The readers share no state and return new values, so the caller decides
 * what to store.
 */
#include "network/GameConfigModels.h"

#include <cctype>
#include <limits>

namespace bz {
namespace {

using nlohmann::json;

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The member of that name, written in any letter case; the exact spelling wins.
const json* Member(const json& object, std::string_view name) {
    // The returned pointer looks into the object and is valid only while that object lives
    // unchanged.
    if (auto it = object.find(name); it != object.end()) {
        return &*it;
    }
    // Keys are walked in sorted order, so if "VPNCHECK" and "vpncheck" both stand in for
    // "VpnCheck", the first of them wins: capitals sort before small letters.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (SameNoCase(it.key(), name)) {
            return &*it;
        }
    }
    return nullptr;
}

void RequireObject(const json& value, std::string_view what) {
    if (!value.is_object()) {
        throw ConfigTypeError(std::string(what) + " is not a JSON object");
    }
}

void ReadBool(const json& object, std::string_view name, bool& out) {
    const json* v = Member(object, name);
    if (!v) {
        return;
    }
    // JSON null fails here too, unlike in ReadString: a switch must be a real boolean or be left
    // out.
    if (!v->is_boolean()) {
        throw ConfigTypeError(std::string(name) + " is not true or false");
    }
    out = v->get<bool>();
}

// Strings may be JSON null (the default empty text).
void ReadString(const json& object, std::string_view name, std::string& out) {
    const json* v = Member(object, name);
    if (!v || v->is_null()) {
        return;
    }
    if (!v->is_string()) {
        throw ConfigTypeError(std::string(name) + " is not text");
    }
    out = v->get<std::string>();
}

bool IsInt32(const json& v) {
    if (v.is_number_integer()) {
        // Unsigned values are tested as uint64_t, since 18446744073709551615 read as int64_t would
        // turn into -1 and pass. 2147483647 is the largest accepted, and 5.0 is refused because it
        // is a floating-point number.
        if (v.is_number_unsigned()) {
            return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        }
        const int64_t n = v.get<int64_t>();
        return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
    }
    return false;
}

}  // namespace

GameSwitchConfig ReadGameSwitchConfig(const json& section) {
    RequireObject(section, "switch_config");
    GameSwitchConfig c;
    ReadBool(section, "SkipOfferWallCheck", c.SkipOfferWallCheck);
    ReadBool(section, "VpnCheck", c.VpnCheck);
    ReadBool(section, "CountryCheck", c.CountryCheck);
    ReadBool(section, "NetworkCountryCheck", c.NetworkCountryCheck);
    ReadBool(section, "SimCountryCheck", c.SimCountryCheck);
    ReadBool(section, "TimezoneCheck", c.TimezoneCheck);
    ReadBool(section, "SimulatorCheck", c.SimulatorCheck);
    // An absent or null wall leaves OfferWall empty, while {} gives a model of defaults with IsOn
    // false. A wrong member inside it throws and so fails the whole switch section, VpnCheck and
    // the others included.
    if (const json* wall = Member(section, "OfferWall"); wall && !wall->is_null()) {
        RequireObject(*wall, "OfferWall");
        OfferWallModel m;
        ReadString(*wall, "Platform", m.Platform);
        ReadString(*wall, "UserType", m.UserType);
        ReadString(*wall, "APIKey", m.APIKey);
        ReadString(*wall, "SecurityToken", m.SecurityToken);
        ReadString(*wall, "Placement", m.Placement);
        ReadString(*wall, "Title", m.Title);
        ReadString(*wall, "Describtion", m.Describtion);
        ReadBool(*wall, "IsOn", m.IsOn);
        c.OfferWall = std::move(m);
    }
    return c;
}

CustomConfig ReadCustomConfig(const json& section) {
    RequireObject(section, "custom_config");
    CustomConfig c;
    ReadString(section, "PrivacyPolicy", c.PrivacyPolicy);
    ReadString(section, "TermsAndConditions", c.TermsAndConditions);
    if (const json* units = Member(section, "AdUnitOWTest"); units && !units->is_null()) {
        RequireObject(*units, "AdUnitOWTest");
        std::map<std::string, bool, std::less<>> map;
        // Placement names are kept as written, with no case folding, and an empty object gives an
        // empty map rather than no map.
        for (auto it = units->begin(); it != units->end(); ++it) {
            if (!it->is_boolean()) {
                throw ConfigTypeError("AdUnitOWTest." + it.key() + " is not true or false");
            }
            map[it.key()] = it->get<bool>();
        }
        c.AdUnitOWTest = std::move(map);
    }
    return c;
}

namespace {

// A map of placement name to a 32-bit integer, or null (no map).
std::optional<std::map<std::string, int32_t, std::less<>>> ReadPlacementInts(
    const json& section, std::string_view name) {
    // Null and absent mean no map, {} means an empty one. Only the 32-bit range is checked, so
    // {"a": -5} is kept as -5, while 3000000000 throws with a name such as IntervalTest.a.
    const json* limits = Member(section, name);
    if (!limits || limits->is_null()) {
        return std::nullopt;
    }
    RequireObject(*limits, name);
    std::map<std::string, int32_t, std::less<>> map;
    for (auto it = limits->begin(); it != limits->end(); ++it) {
        if (!IsInt32(*it)) {
            throw ConfigTypeError(std::string(name) + "." + it.key() +
                                  " is not a 32-bit integer");
        }
        map[it.key()] = it->get<int32_t>();
    }
    return map;
}

}  // namespace

InterstitialConfig ReadInterstitialConfig(const json& section) {
    RequireObject(section, "interstitial_config");
    InterstitialConfig c;
    c.IntervalTest = ReadPlacementInts(section, "IntervalTest");
    return c;
}

VideoConfig ReadVideoConfig(const json& section) {
    RequireObject(section, "video_config");
    VideoConfig c;
    c.HourlyCap = ReadPlacementInts(section, "HourlyCap");
    return c;
}

// Only the section's shape is checked; its members are not read and the result is a default
// BannerConfig.
BannerConfig ReadBannerConfig(const json& section) {
    RequireObject(section, "banner_config");
    return {};
}

UserInfo ReadUserInfo(const json& user, std::string* warnings) {
    RequireObject(user, "user");
    UserInfo u;
    // Appends to the caller's text without clearing it: a text value for credits adds "credits is
    // not a 32-bit integer; ".
    auto warn = [warnings](std::string_view name, std::string_view expected) {
        if (warnings) {
            *warnings += std::string(name) + " is not " + std::string(expected) + "; ";
        }
    };
    auto integer = [&](std::string_view name, int32_t& out) {
        const json* v = Member(user, name);
        // Null counts as absent and gives no warning, and a bad value returns before the write, so
        // the default stays.
        if (!v || v->is_null()) {
            return;
        }
        if (!IsInt32(*v)) {
            warn(name, "a 32-bit integer");
            return;
        }
        out = v->get<int32_t>();
    };
    auto text = [&](std::string_view name, std::optional<std::string>& out) {
        const json* v = Member(user, name);
        if (!v || v->is_null()) {
            return;
        }
        if (!v->is_string()) {
            warn(name, "text");
            return;
        }
        out = v->get<std::string>();
    };
    integer("credits", u.credits);
    integer("credits_sum", u.credits_sum);
    integer("in_app_credits", u.in_app_credits);
    text("uid", u.uid);
    text("rid", u.rid);
    text("credential", u.credential);
    text("app_pkg", u.app_pkg);
    text("app_id", u.app_id);
    text("country", u.country);
    text("platform", u.platform);
    text("create_time", u.create_time);
    text("update_time", u.update_time);
    text("email", u.email);
    text("username", u.username);
    text("avatar", u.avatar);
    text("utype", u.utype);
    text("ref_code", u.ref_code);
    text("referee_id", u.referee_id);
    return u;
}

std::string UserInfo::ToString() const {
    json j = json::object();
    j["credits"] = credits;
    j["credits_sum"] = credits_sum;
    j["in_app_credits"] = in_app_credits;
    auto put = [&j](const char* name, const std::optional<std::string>& v) {
        // Absent text is written as null, which ReadUserInfo reads as absent again; both branches
        // are json so that the conditional has one type.
        j[name] = v ? json(*v) : json(nullptr);
    };
    put("uid", uid);
    put("rid", rid);
    put("credential", credential);
    put("app_pkg", app_pkg);
    put("app_id", app_id);
    put("country", country);
    put("platform", platform);
    put("create_time", create_time);
    put("update_time", update_time);
    put("email", email);
    put("username", username);
    put("avatar", avatar);
    put("utype", utype);
    put("ref_code", ref_code);
    put("referee_id", referee_id);
    return j.dump();
}

}  // namespace bz
