// The shipped network configuration (Config/NetworkConfig.json) and its process-wide loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numbers/Singleton.h"

namespace bz {

// Domains are "host" or "host:port" (the port for local servers), lower case, no scheme.
struct NetworkConfig final {
    std::string DevServerDomain;
    std::string ProServerDomain;
    std::vector<std::string> ProServerDomainBackUp;
    uint8_t MaxConnectionPerServer = 4;
    int32_t RequestTimeout = 60;     // seconds
    int32_t ConnectionTimeout = 20;  // seconds
    std::string ApplicationId;
    std::string SecretKey;  // envelope passphrase: a deployment secret, never logged
    // Extra trusted certificate authorities (PEM), absolute or below the assets folder; the
    // local server's self-signed certificate is trusted this way, never by skipping checks.
    std::string CAFile;
    // Loopback hosts are spoken to in plain HTTP (a local server without TLS); every other
    // host always uses HTTPS.
    bool PlainHttpForLoopback = true;
};

class NetworkConfigLoader final : public Singleton<NetworkConfigLoader> {
public:
    static constexpr const char* CONFIG_DIRECTORY = "Config";
    // Environment variables that win over the asset.
    static constexpr const char* ENV_SECRET_KEY = "BZ_ENVELOPE_PASSPHRASE";
    static constexpr const char* ENV_SERVER_URL = "BZ_SERVER_URL";  // http(s)://host[:port]
    static constexpr const char* ENV_SERVER_CA = "BZ_SERVER_CA";

    const NetworkConfig& configModel() const { return config_; }
    bool IsProductServer() const { return isProductServer; }
    void SetIsProductServer(bool value) { isProductServer = value; }

    const std::string& DevSerDomain() const { return config_.DevServerDomain; }
    const std::string& ProServerDomain() const { return config_.ProServerDomain; }
    const std::vector<std::string>& BackUpServerDomain() const {
        return config_.ProServerDomainBackUp;
    }
    uint8_t MaxConnectionPerServer() const { return config_.MaxConnectionPerServer; }
    int32_t RequestTimeout() const { return config_.RequestTimeout; }
    int32_t ConnectionTimeout() const { return config_.ConnectionTimeout; }
    const std::string& ApplicationId() const { return config_.ApplicationId; }
    const std::string& SecretKey() const { return config_.SecretKey; }
    // The CA file as a path to open (resolved against the assets folder), or empty.
    std::string CAFilePath() const;
    bool PlainHttpForLoopback() const { return config_.PlainHttpForLoopback; }

    std::string GetServerDomain() const;
    std::vector<std::string> GetBackUpServerDomain() const;

    // Reads a configuration text; std::runtime_error naming the member that is wrong.
    static NetworkConfig Parse(const std::string& jsonText);
    // Applies the environment overrides to a parsed configuration.
    static void ApplyEnvironment(NetworkConfig& config);
    // Tests: replace the loaded configuration (also updates the app id the state reports).
    void SetConfig(NetworkConfig config);

private:
    friend class Singleton<NetworkConfigLoader>;
    // Loads the asset; a missing or unreadable one logs and throws: no request can be made.
    NetworkConfigLoader();

    NetworkConfig config_;
    bool isProductServer = true;
};

}  // namespace bz
