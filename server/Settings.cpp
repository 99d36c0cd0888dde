/*
 * Turns JSON text into server settings, the remote configuration and the geolocation table, and
 * throws std::runtime_error at the first wrong member. Settings pass through three steps whose
 * order matters: ParseServerSettings lays the file over the defaults and checks types,
 * ApplyEnvironment then overrides four strings, and CheckServerSettings judges the limits of the
 * final values. The other two parsers check the members they know and keep the rest of the
 * document as it came.
 */
#include "server/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bz::server {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

json ParseObject(const std::string& text, const char* file) {
    // With exceptions switched off by the last argument, a syntax error comes back as a discarded
    // value, which lets the message name the file.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded())
        Fail(std::string(file) + ": not valid JSON");
    if (!doc.is_object())
        Fail(std::string(file) + ": not a JSON object");
    return doc;
}

// A missing member leaves out untouched, so the default from ServerSettings stands. A member that
// is present must have the right JSON type; null counts as wrong, and nothing is converted from a
// string.
template <typename T>
void Read(const json& doc, const char* name, T& out) {
    auto it = doc.find(name);
    if (it == doc.end())
        return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            Fail(std::string(name) + " must be true or false");
        out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            Fail(std::string(name) + " must be a string");
        out = it->get<std::string>();
    } else if constexpr (std::is_floating_point_v<T>) {
        // Whole numbers pass too, so 20 is as good as 20.0 for a double.
        if (!it->is_number())
            Fail(std::string(name) + " must be a number");
        out = it->get<T>();
    } else {
        // The parser keeps 8080.0 as a floating-point number, so it is refused here instead of
        // being cut to an integer.
        if (!it->is_number_integer())
            Fail(std::string(name) + " must be an integer");
        out = it->get<T>();
    }
}

void Env(const char* name, std::string& out) {
    // A variable that is set but empty counts as unset and cannot blank a value from the file.
    if (const char* v = std::getenv(name); v && *v)
        out = v;
}

// "config" members the game reads, with the JSON type it reads them as. The game matches
// names without regard to case, so the check does too.
std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char above 127 can have; hence
    // the cast to unsigned char.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Walks the members that are present, so a missing name passes and an unlisted one is ignored. A
// listed name with null fails. The message shows the key as the operator spelled it: "VPNCHECK": 1
// in switch_config gives "config.switch_config.VPNCHECK must be true or false".
void CheckBoolMembers(const json& section, const std::string& path,
                      std::initializer_list<const char*> names) {
    for (auto& [key, value] : section.items()) {
        for (const char* n : names)
            if (Lower(key) == Lower(n) && !value.is_boolean())
                Fail(path + "." + key + " must be true or false");
    }
}

// An absent section passes without running check. A section that is null fails, unlike some of the
// members inside, where null is allowed.
void CheckSection(const json& config, const char* name,
                  const std::function<void(const json&, const std::string&)>& check) {
    auto it = config.find(name);
    if (it == config.end())
        return;
    std::string path = std::string("config.") + name;
    if (!it->is_object())
        Fail(path + " must be an object");
    check(*it, path);
}

}  // namespace

ServerSettings ParseServerSettings(const std::string& jsonText) {
    json doc = ParseObject(jsonText, "server settings");
    ServerSettings s;
    Read(doc, "listen", s.listen);
    Read(doc, "port", s.port);
    Read(doc, "threads", s.threads);
    Read(doc, "store", s.store);
    Read(doc, "store_pool", s.storePool);
    Read(doc, "sqlite_full_sync", s.sqliteFullSync);
    Read(doc, "envelope_passphrase", s.envelopePassphrase);
    Read(doc, "provider_secret", s.providerSecret);
    Read(doc, "geo_api_key", s.geoApiKey);
    Read(doc, "provider_max_amount", s.providerMaxAmount);
    Read(doc, "session_ttl_seconds", s.sessionTtlSeconds);
    Read(doc, "exchange_minimum", s.exchangeMinimum);
    Read(doc, "max_body_bytes", s.maxBodyBytes);
    Read(doc, "rate_limit_per_second", s.rateLimitPerSecond);
    Read(doc, "rate_limit_burst", s.rateLimitBurst);
    Read(doc, "trust_forwarded_for", s.trustForwardedFor);
    Read(doc, "remote_config_file", s.remoteConfigFile);
    Read(doc, "geo_table_file", s.geoTableFile);
    Read(doc, "access_log", s.accessLog);
    return s;
}

void ApplyEnvironment(ServerSettings& s) {
    Env("BZ_ENVELOPE_PASSPHRASE", s.envelopePassphrase);
    Env("BZ_PROVIDER_SECRET", s.providerSecret);
    Env("BZ_GEO_API_KEY", s.geoApiKey);
    Env("BZ_STORE_URL", s.store);
}

void CheckServerSettings(const ServerSettings& s) {
    if (s.envelopePassphrase.empty())
        Fail("envelope_passphrase is empty (set it or BZ_ENVELOPE_PASSPHRASE)");
    if (s.port < 0 || s.port > 65535)
        Fail("port must be 0 to 65535");
    if (s.threads < 1 || s.threads > 1024)
        Fail("threads must be 1 to 1024");
    if (s.storePool < 1 || s.storePool > 256)
        Fail("store_pool must be 1 to 256");
    // The upper bound equals the cap that kAddCredits in Store.cpp puts on credits_sum, so a
    // larger single amount could not be booked anyway.
    if (s.providerMaxAmount < 1 || s.providerMaxAmount > 2147483647)
        Fail("provider_max_amount must be 1 to 2^31-1");
    if (s.sessionTtlSeconds < 60)
        Fail("session_ttl_seconds must be at least 60");
    if (s.exchangeMinimum < 1)
        Fail("exchange_minimum must be at least 1");
    if (s.maxBodyBytes < 1024 || s.maxBodyBytes > 16 * 1024 * 1024)
        Fail("max_body_bytes must be 1 KiB to 16 MiB");
    // A rate of 0 is valid because RateLimiter::Allow then lets every call through.
    if (s.rateLimitPerSecond < 0 || s.rateLimitBurst < 1)
        Fail("rate_limit_per_second must be >= 0, rate_limit_burst >= 1");
}

RemoteConfig ParseRemoteConfig(const std::string& jsonText) {
    json doc = ParseObject(jsonText, "remote configuration");
    // The file is the "config" object itself.
    CheckSection(doc, "switch_config", [](const json& sc, const std::string& path) {
        CheckBoolMembers(sc, path,
                         {"SkipOfferWallCheck", "VpnCheck", "CountryCheck", "NetworkCountryCheck",
                          "SimCountryCheck", "TimezoneCheck", "SimulatorCheck"});
        // The loop goes over all keys instead of using find, because the name has to match in any
        // letter case.
        for (auto& [key, ow] : sc.items()) {
            if (Lower(key) != "offerwall" || ow.is_null())
                continue;
            if (!ow.is_object())
                Fail(path + "." + key + " must be an object or null");
            // Inside this object "ison" must be a boolean; any other member must be a string or
            // null, whatever its name.
            for (auto& [m, v] : ow.items()) {
                if (Lower(m) == "ison") {
                    if (!v.is_boolean())
                        Fail(path + "." + key + "." + m + " must be true or false");
                } else if (!v.is_string() && !v.is_null()) {
                    Fail(path + "." + key + "." + m + " must be a string");
                }
            }
        }
    });
    CheckSection(doc, "custom_config", [](const json& cc, const std::string& path) {
        for (auto& [key, v] : cc.items()) {
            if (Lower(key) == "adunitowtest") {
                if (v.is_null())
                    continue;
                if (!v.is_object())
                    Fail(path + "." + key + " must be an object or null");
                // The keys are free here; only their values are checked.
                for (auto& [p, b] : v.items())
                    if (!b.is_boolean())
                        Fail(path + "." + key + "." + p + " must be true or false");
            } else if ((Lower(key) == "privacypolicy" || Lower(key) == "termsandconditions") &&
                       !v.is_string() && !v.is_null()) {
                Fail(path + "." + key + " must be a string");
            }
        }
    });
    CheckSection(doc, "interstitial_config", [](const json& ic, const std::string& path) {
        for (auto& [key, v] : ic.items()) {
            if (Lower(key) != "intervaltest" || v.is_null())
                continue;
            if (!v.is_object())
                Fail(path + "." + key + " must be an object or null");
            for (auto& [p, n] : v.items()) {
                // The type test has to come first: get on a string would throw the library's own
                // error, without the path. An unsigned value too big for int64_t, such as 2^64-1,
                // turns negative in get and fails the lower bound.
                if (!n.is_number_integer() || n.get<int64_t>() < 1 || n.get<int64_t>() > 2147483647)
                    Fail(path + "." + key + "." + p + " must be an integer from 1 to 2^31-1");
            }
        }
    });
    // These two sections need only be objects when present; their members are not looked at.
    CheckSection(doc, "video_config", [](const json&, const std::string&) {});
    CheckSection(doc, "banner_config", [](const json&, const std::string&) {});
    RemoteConfig rc;
    // The text is made before the move, since a moved-from document would dump as null.
    rc.text = doc.dump();
    rc.document = std::move(doc);
    return rc;
}

GeoTable ParseGeoTable(const std::string& jsonText) {
    json doc = ParseObject(jsonText, "geolocation table");
    GeoTable t;
    // Every member is optional, and only a wrong type fails. The contains test also guards the
    // index after it: on a const json, operator[] with a missing key is undefined.
    auto check = [](const json& entry, const std::string& where) {
        if (!entry.is_object())
            Fail(where + " must be an object");
        for (const char* b : {"proxy", "hosting"})
            if (entry.contains(b) && !entry[b].is_boolean())
                Fail(where + "." + b + " must be true or false");
        for (const char* n : {"offset", "lat", "lon"})
            if (entry.contains(n) && !entry[n].is_number())
                Fail(where + "." + n + " must be a number");
    };
    if (auto it = doc.find("default"); it != doc.end()) {
        check(*it, "default");
        t.fallback = *it;
    } else {
        // Without a "default" entry the fallback is an empty object rather than null, so it has
        // the same shape as a checked entry.
        t.fallback = json::object();
    }
    if (auto it = doc.find("addresses"); it != doc.end()) {
        if (!it->is_object())
            Fail("addresses must be an object");
        for (auto& [ip, entry] : it->items()) {
            check(entry, "addresses." + ip);
            t.addresses[ip] = entry;
        }
    }
    return t;
}

// Gives nullopt when the file cannot be opened, and an empty string for an empty file, so a caller
// can tell the two apart. Binary mode keeps the bytes as they are, line ends included.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace bz::server
