/*
 * Owns the process's one local ad network, builds its settings and drives it from the game loop.
 * LocalAds creates the network on first use, and ResetLocalAds replaces it and connects it to the
 * house advert presenter. Each frame the host component advances the network and then runs the
 * queued events on the main thread. ResetAdsState takes everything down in a fixed order, with the
 * sources of events before their receivers.
 */
#include "ads/LocalAdsHost.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "ads/AdvertViews.h"
#include "ads/LocalOfferWallHost.h"
#include "ads/MainThreadDispatcher.h"
#include "ads/OfferWallManager.h"
#include "ads/TopOnAdManager.h"
#include "ads/VideoLoadingManager.h"
#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "numbers/ProcessState.h"

namespace bz {
namespace {

// Not touched by ResetAdsState, so a network made after a reset gets the same overrides.
LocalAdOverrides overrides;
std::unique_ptr<LocalAdNetwork> network;

}  // namespace

// Layers three sources, later ones winning: built-in defaults, the JSON asset, then the overrides.
LocalAdNetworkSettings LocalAdsConfig::Load() {
    LocalAdNetworkSettings settings;
    if (const auto text = Assets::ReadText(ConfigPath, ".json")) {
        // With exceptions switched off, broken text yields a discarded value that is not an
        // object, so the one check below covers bad syntax and a wrong top-level type.
        const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) {
            settings = LocalAdNetworkSettings::FromJson(doc, settings);
        } else {
            spdlog::error("ads: {}.json is not a JSON object; built-in ad network settings",
                          ConfigPath);
        }
    } else {
        spdlog::warn("ads: {}.json missing; built-in ad network settings", ConfigPath);
    }
    nlohmann::json cli = nlohmann::json::object();
    // Presence is tested, not the value, so an override of 0 still counts. The overrides take the
    // asset's key names and pass through the same FromJson.
    if (overrides.fillRate) cli["FillRate"] = *overrides.fillRate;
    if (overrides.loadDelaySeconds) cli["LoadDelaySeconds"] = *overrides.loadDelaySeconds;
    if (overrides.rewardedSeconds) cli["RewardedSeconds"] = *overrides.rewardedSeconds;
    if (overrides.seed) cli["Seed"] = *overrides.seed;
    return LocalAdNetworkSettings::FromJson(cli, settings);
}

void LocalAdsConfig::SetOverrides(LocalAdOverrides value) {
    overrides = value;
}

const LocalAdOverrides& LocalAdsConfig::Overrides() {
    return overrides;
}

LocalAdNetwork& LocalAds() {
    if (!network) {
        return ResetLocalAds(LocalAdsConfig::Load());
    }
    return *network;
}

LocalAdNetwork& ResetLocalAds(const LocalAdNetworkSettings& settings) {
    // Destroyed first, because the assignment alone would build the new network while the old one
    // still lived. References from earlier LocalAds() calls end here.
    network.reset();
    network = std::make_unique<LocalAdNetwork>(settings);
    // Registered with the network, so a fresh process stops it before the managers it feeds go.
    AddProcessReset(&network, [] { ResetAdsState(); });
    network->SetPresenter(&HouseAdPresenter::Instance());
    spdlog::info("ads: local ad network, fill rate {:.2f}, load delay {:.2f} s", settings.fillRate,
                 settings.loadDelaySeconds);
    return *network;
}

void ResetAdsState() {
    // The network first: its worker may still hold events for the listeners below.
    network.reset();
    DropLocalWall();
    // Cleared after both the network and the wall are gone, so events they queued up to their end
    // are dropped too.
    MainThreadDispatcher::Clear();
    VideoLoadingManager::Reset();
    TopOnAdManager::DestroyInstance();
    OfferWallManager::Reset();
}

void AdNetworkHost::Update() {
    // Reads the pointer instead of calling LocalAds(), so a frame never creates a network. The
    // queue is drained either way, as the offer wall's events use it too.
    if (network) {
        network->Advance(GetWorld().GetTime().deltaTime);
    }
    MainThreadDispatcher::Dispatch();
}

// May be called repeatedly: it adds a host only if a world runs and has none. Without a world it
// does nothing and must be called again later.
void AdNetworkHost::Ensure() {
    World* world = World::Current();
    if (!world || !world->FindComponents<AdNetworkHost>(true).empty()) {
        return;
    }
    Node& node = world->CreateNode("AdNetworkHost");
    node.DontDestroyOnLoad();
    node.AddComponent<AdNetworkHost>();
}

}  // namespace bz
