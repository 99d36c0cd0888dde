/*
 * Loads the server settings and answers questions about them for the whole process. The
 * constructor reads the asset, Parse() validates it member by member, ApplyEnvironment() writes
 * over it, and SetConfig() stores the result and passes on the app id. Errors in the asset throw,
 * while a malformed server URL in the environment is only logged. The domain getters choose
 * between production and development by isProductServer at each call.
 */
#include "network/NetworkConfig.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Assets.h"
#include "network/NetLog.h"
#include "persistence/state/DeviceFacts.h"

namespace bz {
namespace {

using nlohmann::json;

// An optional member that is absent reads as an empty string, but one that is present must be
// text: null throws as well.
std::string ReadString(const json& doc, const char* key, bool required) {
    auto it = doc.find(key);
    if (it == doc.end()) {
        if (required) {
            throw std::runtime_error(std::string("NetworkConfig: member ") + key + " missing");
        }
        return {};
    }
    if (!it->is_string()) {
        throw std::runtime_error(std::string("NetworkConfig: member ") + key + " is not text");
    }
    return it->get<std::string>();
}

// The fallback serves only an absent member; a present one outside lo..hi throws instead of being
// clamped. A number written as 4.0 is a float to the JSON library and is refused too.
int64_t ReadInteger(const json& doc, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
    auto it = doc.find(key);
    if (it == doc.end()) {
        return fallback;
    }
    if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi) {
        throw std::runtime_error(std::string("NetworkConfig: member ") + key +
                                 " is not an integer in [" + std::to_string(lo) + ", " +
                                 std::to_string(hi) + "]");
    }
    return it->get<int64_t>();
}

std::string LowerDomain(std::string domain) {
    for (char& c : domain) {
        // The step through unsigned char keeps tolower defined for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return domain;
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

NetworkConfig NetworkConfigLoader::Parse(const std::string& jsonText) {
    const json doc = json::parse(jsonText, nullptr, false);
    if (!doc.is_object()) {
        throw std::runtime_error("NetworkConfig: not a JSON object");
    }
    NetworkConfig c;
    c.DevServerDomain = LowerDomain(ReadString(doc, "DevServerDomain", true));
    c.ProServerDomain = LowerDomain(ReadString(doc, "ProServerDomain", true));
    if (auto it = doc.find("ProServerDomainBackUp"); it != doc.end()) {
        if (!it->is_array()) {
            throw std::runtime_error("NetworkConfig: ProServerDomainBackUp is not a list");
        }
        for (const json& d : *it) {
            if (!d.is_string()) {
                throw std::runtime_error("NetworkConfig: ProServerDomainBackUp holds a non-text");
            }
            c.ProServerDomainBackUp.push_back(LowerDomain(d.get<std::string>()));
        }
    }
    // The range check comes before the cast: 256 throws here, where the cast alone would turn it
    // into 0.
    c.MaxConnectionPerServer = static_cast<uint8_t>(
        ReadInteger(doc, "MaxConnectionPerServer", c.MaxConnectionPerServer, 0, 255));
    const int64_t i32max = std::numeric_limits<int32_t>::max();
    c.RequestTimeout = static_cast<int32_t>(ReadInteger(doc, "RequestTimeout", 60, 0, i32max));
    c.ConnectionTimeout =
        static_cast<int32_t>(ReadInteger(doc, "ConnectionTimeout", 20, 0, i32max));
    c.ApplicationId = ReadString(doc, "ApplicationId", true);
    c.SecretKey = ReadString(doc, "SecretKey", false);
    c.CAFile = ReadString(doc, "CAFile", false);
    if (auto it = doc.find("PlainHttpForLoopback"); it != doc.end()) {
        if (!it->is_boolean()) {
            throw std::runtime_error("NetworkConfig: PlainHttpForLoopback is not true/false");
        }
        c.PlainHttpForLoopback = it->get<bool>();
    }
    return c;
}

void NetworkConfigLoader::ApplyEnvironment(NetworkConfig& config) {
    if (const char* key = Env(ENV_SECRET_KEY)) {
        config.SecretKey = key;
    }
    if (const char* ca = Env(ENV_SERVER_CA)) {
        config.CAFile = ca;
    }
    // Handled last because a bad URL returns early; the key and the CA file are already in place
    // by then.
    if (const char* url = Env(ENV_SERVER_URL)) {
        std::string text = url;
        bool plain = false;
        // The prefix match is case-sensitive. Host:8080/ behind a lower-case http scheme ends as
        // host:8080 with plain true; without a scheme plain stays false, as for https.
        if (text.rfind("http://", 0) == 0) {
            plain = true;
            text.erase(0, 7);
        } else if (text.rfind("https://", 0) == 0) {
            text.erase(0, 8);
        }
        while (!text.empty() && text.back() == '/') {
            text.pop_back();
        }
        // A slash still left here means a path or an unrecognised scheme.
        if (text.empty() || text.find('/') != std::string::npos) {
            spdlog::error("NetworkConfig: {} must be scheme://host[:port]; ignored",
                          ENV_SERVER_URL);
            return;
        }
        // Both domains get the same host, so the override holds whatever isProductServer says, and
        // the backup list is emptied so that no shipped domain stays in it.
        config.DevServerDomain = config.ProServerDomain = LowerDomain(text);
        config.ProServerDomainBackUp.clear();
        config.PlainHttpForLoopback = plain;
    }
}

NetworkConfigLoader::NetworkConfigLoader() {
    const std::string path = std::string(CONFIG_DIRECTORY) + "/NetworkConfig";
    const std::optional<std::string> text = Assets::ReadText(path, ".json");
    if (!text) {
        netlog::Network("请创建相关的配置信息");
        throw std::runtime_error("NetworkConfigLoader: " + path + ".json missing");
    }
    NetworkConfig config;
    try {
        config = Parse(*text);
    } catch (const std::exception&) {
        netlog::Network("请创建相关的配置信息");
        throw;
    }
    // Only an asset that parsed gets this far; the environment cannot stand in for a missing one.
    ApplyEnvironment(config);
    SetConfig(std::move(config));
}

void NetworkConfigLoader::SetConfig(NetworkConfig config) {
    config_ = std::move(config);
    // Reads config_, as the parameter has just been moved from.
    GetDesktopDeviceFacts().SetAppId(config_.ApplicationId);
}

std::string NetworkConfigLoader::CAFilePath() const {
    if (config_.CAFile.empty()) {
        return {};
    }
    std::filesystem::path p(config_.CAFile);
    // A relative ca/local.pem becomes that path below the assets root; an absolute path passes
    // unchanged. Whether the file exists is not checked here.
    if (p.is_relative()) {
        p = Assets::Root() / p;
    }
    return p.string();
}

std::string NetworkConfigLoader::GetServerDomain() const {
    return isProductServer ? config_.ProServerDomain : config_.DevServerDomain;
}

// In development the list is the development domain itself, one entry; in production it may be
// empty.
std::vector<std::string> NetworkConfigLoader::GetBackUpServerDomain() const {
    if (isProductServer) {
        return config_.ProServerDomainBackUp;
    }
    return {config_.DevServerDomain};
}

}  // namespace bz
