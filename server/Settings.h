// The server's own settings, the operator's remote configuration and the geolocation table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace bz::server {

struct ServerSettings {
    std::string listen = "127.0.0.1";
    int port = 8080;
    int threads = 16;
    std::string store = "sqlite:balloonzoo.db";  // a relative SQLite path is below the data folder
    int storePool = 8;
    bool sqliteFullSync = false;
    std::string envelopePassphrase;  // secrets: never logged
    std::string providerSecret;
    std::string geoApiKey;
    int64_t providerMaxAmount = 100000;
    int64_t sessionTtlSeconds = 30LL * 24 * 3600;
    int64_t exchangeMinimum = 50;
    std::size_t maxBodyBytes = 64 * 1024;
    double rateLimitPerSecond = 20;  // per client address; 0 switches the limit off
    double rateLimitBurst = 40;
    bool trustForwardedFor = false;  // only behind a load balancer that sets X-Forwarded-For
    std::string remoteConfigFile = "remote_config.json";  // relative: below the config folder
    std::string geoTableFile = "geo_table.json";
    bool accessLog = true;
};

// Reads server.json (members as above, in snake case); throws std::runtime_error naming the
// member that is wrong. The environment's BZ_ENVELOPE_PASSPHRASE, BZ_PROVIDER_SECRET,
// BZ_GEO_API_KEY and BZ_STORE_URL win over the file.
ServerSettings ParseServerSettings(const std::string& jsonText);
void ApplyEnvironment(ServerSettings& s);
// Refuses settings the server must not run with (no passphrase, impossible limits).
void CheckServerSettings(const ServerSettings& s);

// The operator's remote configuration: what the login hands the game as "config".
struct RemoteConfig {
    nlohmann::json document;
    std::string text;  // compact JSON, spliced into every login answer
};
// Throws std::runtime_error with the path of the first wrong member.
RemoteConfig ParseRemoteConfig(const std::string& jsonText);

// Answers of the geolocation stand-in, by address.
struct GeoTable {
    std::map<std::string, nlohmann::json> addresses;
    nlohmann::json fallback;
};
GeoTable ParseGeoTable(const std::string& jsonText);

std::optional<std::string> ReadFile(const std::filesystem::path& path);

}  // namespace bz::server
