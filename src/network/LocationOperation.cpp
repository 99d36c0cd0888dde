/*
 * Works out where the geolocation service is and turns its JSON answer into a typed object.
 * Route() calls LocationConfig::Current() anew each time, which layers an override, the
 * environment and the asset, and builds the URL from the result. Parse() goes the other way: it
 * limits size and depth, checks member types and accepts only an answer that names a country code.
 * The override is the one piece of settings state kept here between calls.
 */
#include "network/LocationOperation.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "network/NetworkConfig.h"
#include "numbers/JsonLimits.h"
#include "numbers/ProcessState.h"

namespace bz {
namespace {

using nlohmann::json;

std::optional<LocationServiceSettings> overrideSettings;
// A fresh process asks the asset and the environment again, with fresh domain scores.
const bool kForgetsLocation = (AddProcessReset(&overrideSettings,
                                               [] {
                                                   overrideSettings.reset();
                                                   LocationRequest::ResetDomainScores();
                                               }),
                               true);

// Geolocation answers are a few hundred bytes; anything far bigger is not one.
constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The members read all sit in the top-level object, so a low limit is enough.
constexpr int kMaxAnswerDepth = 8;

// A variable set to an empty string counts as unset, so it cannot blank out a value from the
// asset.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// A missing or unusable asset is not fatal: both members come back empty, and Current() can still
// fill them from the environment. A member of the wrong type is likewise left empty.
LocationServiceSettings FromAsset() {
    LocationServiceSettings s;
    const std::optional<std::string> text = Assets::ReadText(LocationConfig::ConfigPath, ".json");
    if (!text) {
        spdlog::warn("location: {}.json missing; the game server's stand-in without a key",
                     LocationConfig::ConfigPath);
        return s;
    }
    // With exceptions turned off by the last argument, malformed text yields a discarded value,
    // which the is_object() check below catches together with arrays and plain values.
    const json doc = json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        spdlog::error("location: {}.json is not a JSON object; ignored",
                      LocationConfig::ConfigPath);
        return s;
    }
    if (auto it = doc.find("BaseUrl"); it != doc.end() && it->is_string()) {
        s.BaseUrl = it->get<std::string>();
    }
    if (auto it = doc.find("ApiKey"); it != doc.end() && it->is_string()) {
        s.ApiKey = it->get<std::string>();
    }
    return s;
}

// Works on bytes, so a multi-byte UTF-8 character becomes several escapes. For '+' (0x2B) the high
// half 2 and the low half 11 index kHex, giving %2B.
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would index
    // before the start of kHex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Returns false only when the member is present with the wrong type; an absent or null one leaves
// out untouched. The last branch serves double and takes integers too, so an offset of 3600 is
// read as 3600.0.
template <class T>
bool ReadMember(const json& doc, const char* name, T& out) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) {
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            return false;
        out = it->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            return false;
        out = it->get<bool>();
    } else {
        if (!it->is_number())
            return false;
        out = it->get<double>();
    }
    return true;
}

}  // namespace

LocationServiceSettings LocationConfig::Current() {
    // An override is returned as it is, without the fallback for an empty BaseUrl or the slash
    // trimming below.
    if (overrideSettings) {
        return *overrideSettings;
    }
    LocationServiceSettings s = FromAsset();
    if (const char* url = Env(ENV_GEO_URL)) {
        s.BaseUrl = url;
    }
    if (const char* key = Env(ENV_GEO_KEY)) {
        s.ApiKey = key;
    }
    // Tested after the environment, so the game server's domain is used only when neither source
    // gave a URL.
    if (s.BaseUrl.empty()) {
        const NetworkConfigLoader& network = NetworkConfigLoader::Instance();
        const std::string domain = network.GetServerDomain();
        s.BaseUrl = SchemeFor(domain, network.PlainHttpForLoopback()) + domain;
    }
    s.BaseUrl = WithoutTrailingSlash(s.BaseUrl);
    return s;
}

void LocationConfig::SetOverride(std::optional<LocationServiceSettings> settings) {
    overrideSettings = std::move(settings);
}

std::string LocationOperation::Route() const {
    const LocationServiceSettings s = LocationConfig::Current();
    // Only the key is encoded: Fields is a fixed list of names and commas that can stand in a
    // query as they are.
    return s.BaseUrl + "/json/?fields=" + Fields + "&key=" + UrlEncode(s.ApiKey);
}

std::optional<LocationOutput> LocationOutput::Parse(std::string_view text) {
    json doc;
    try {
        doc = ParseJsonLimited(text, kMaxAnswerDepth, kMaxAnswerBytes);
    } catch (const JsonLimitError&) {
        return std::nullopt;
    }
    if (!doc.is_object()) {
        return std::nullopt;
    }
    LocationOutput r;
    // The chain stops at the first mistyped member, and the partly filled object is then dropped.
    const bool typed =
        ReadMember(doc, "status", r.status) && ReadMember(doc, "country", r.country) &&
        ReadMember(doc, "countryCode", r.countryCode) && ReadMember(doc, "region", r.region) &&
        ReadMember(doc, "regionName", r.regionName) && ReadMember(doc, "city", r.city) &&
        ReadMember(doc, "zip", r.zip) && ReadMember(doc, "lat", r.lat) &&
        ReadMember(doc, "lon", r.lon) && ReadMember(doc, "offset", r.offset) &&
        ReadMember(doc, "isp", r.isp) && ReadMember(doc, "org", r.org) &&
        ReadMember(doc, "query", r.query) && ReadMember(doc, "proxy", r.proxy) &&
        ReadMember(doc, "hosting", r.hosting);
    if (!typed || r.countryCode.empty()) {
        return std::nullopt;
    }
    r.output = std::string(text);
    return r;
}

}  // namespace bz
