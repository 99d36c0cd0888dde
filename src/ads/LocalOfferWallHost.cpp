/*
 * Owns the process's one local offer wall and gathers its settings from the asset, the environment
 * and the network configuration. LocalWall creates the wall on first use, ResetLocalWall replaces
 * it and connects the presenter, and DropLocalWall ends it.
 */
#include "ads/LocalOfferWallHost.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "ads/OfferWallViews.h"
#include "engine/Assets.h"
#include "network/ClientBaseRequest.h"
#include "network/NetworkConfig.h"
#include "numbers/ProcessState.h"

namespace bz {
namespace {

std::unique_ptr<LocalOfferWall> wall;

// A variable that is set but empty counts as unset, so it cannot blank out a value from the asset.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

LocalOfferWallSettings LocalOfferWallConfig::Load() {
    LocalOfferWallSettings settings;
    if (const auto text = Assets::ReadText(ConfigPath, ".json")) {
        const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) {
            settings = LocalOfferWallSettings::FromJson(doc, settings);
        } else {
            spdlog::error("offer wall: {}.json is not a JSON object; built-in settings",
                          ConfigPath);
        }
    } else {
        spdlog::warn("offer wall: {}.json missing; built-in settings", ConfigPath);
    }
    if (const char* url = Env(ENV_CALLBACK_URL)) {
        settings.callbackUrl = url;
    }
    if (const char* secret = Env(ENV_PROVIDER_SECRET)) {
        settings.providerSecret = secret;
    }
    // The network configuration may throw. The error is logged and the settings gathered so far
    // are still returned, so the wall can open even though crediting may fail.
    try {
        const NetworkConfigLoader& network = NetworkConfigLoader::Instance();
        // The derived URL is the last resort, after asset and environment. Scheme, domain and
        // route are joined without separators, and the route brings its own leading slash.
        if (settings.callbackUrl.empty()) {
            const std::string domain = network.GetServerDomain();
            settings.callbackUrl =
                SchemeFor(domain, network.PlainHttpForLoopback()) + domain + CallbackRoute;
        }
        settings.caFile = network.CAFilePath();
    } catch (const std::exception& e) {
        spdlog::error("offer wall: no network configuration, offers cannot be credited: {}",
                      e.what());
    }
    if (settings.providerSecret.empty()) {
        spdlog::warn("offer wall: no provider secret; the game server will refuse every credit");
    }
    return settings;
}

LocalOfferWall& LocalWall() {
    if (!wall) {
        return ResetLocalWall(LocalOfferWallConfig::Load());
    }
    return *wall;
}

LocalOfferWall& ResetLocalWall(const LocalOfferWallSettings& settings) {
    // The old wall ends before the new one is built, so the two never exist together. References
    // to the old wall are invalid from here on.
    wall.reset();
    wall = std::make_unique<LocalOfferWall>(settings);
    // Registered with the wall, so a fresh process stops it before the managers it feeds go.
    AddProcessReset(&wall, [] { DropLocalWall(); });
    wall->SetPresenter(&OfferWallPresenter::Instance());
    spdlog::info("offer wall: local offer wall with {} offers, credits at {}",
                 wall->Offers().size(), UrlWithoutQuery(settings.callbackUrl));
    return *wall;
}

// Harmless when there is no wall. The next LocalWall() loads the settings again and builds a new
// one.
void DropLocalWall() {
    wall.reset();
}

}  // namespace bz
