// The location query: the IP-geolocation service's JSON endpoint, asked with GET for the
// network's country, time-zone offset and whether it is a proxy or a hosting network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "network/ClientBaseRequest.h"

namespace bz {

// Where the service is and its key: deployment settings (Config/LocationConfig, then the
// environment). The key is a secret: it goes into the request and nowhere else.
struct LocationServiceSettings final {
    std::string BaseUrl;  // scheme://host[:port], no trailing slash
    std::string ApiKey;
};

class LocationConfig final {
public:
    LocationConfig() = delete;
    static constexpr const char* ConfigPath = "Config/LocationConfig";
    static constexpr const char* ENV_GEO_URL = "BZ_GEO_URL";
    static constexpr const char* ENV_GEO_KEY = "BZ_GEO_KEY";

    // The settings in force: the asset, the environment over it, and an empty base URL
    // standing for the game server itself (its geolocation stand-in).
    static LocationServiceSettings Current();
    // Tests: settings that win over asset and environment; nullopt goes back to those.
    static void SetOverride(std::optional<LocationServiceSettings> settings);
};

class LocationOperation final : public RequestOperation {
public:
    static constexpr const char* Fields =
        "status,message,country,countryCode,region,regionName,city,lat,lon,offset,isp,org,as,"
        "proxy,hosting";
    // The whole URL: the request is not built on a game-server domain.
    std::string Route() const override;
    bz::Method Method() const override { return bz::Method::Get; }
    // Without the URL, whose query carries the key.
    nlohmann::ordered_json ToJson() const override {
        return {{"Method", static_cast<int>(Method())}};
    }
};

class LocationInput final : public RequestInput {};

// The service's answer; members missing from it keep these defaults.
class LocationOutput final : public RequestOutput {
public:
    std::string status;
    std::string country;
    std::string countryCode;
    std::string region;
    std::string regionName;
    std::string city;
    std::string zip;
    double lat = 0.0;
    double lon = 0.0;
    double offset = 0.0;  // seconds east of UTC
    std::string isp;
    std::string org;
    std::string query;
    bool proxy = false;
    bool hosting = false;

    // The answer as an object, or nullopt when it is not a JSON object, a known member has
    // the wrong type (null counts as absent) or countryCode is missing or empty.
    static std::optional<LocationOutput> Parse(std::string_view text);
};

using LocationRequest = ClientBaseRequest<LocationOperation, LocationInput, LocationOutput>;

}  // namespace bz
