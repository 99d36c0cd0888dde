// The desktop's ad network inside the game: its settings (Config/AdNetworkConfig and the
// command line), the one network of the process, and the scene object that moves the
// network's time with the game's and hands SDK events to the main thread every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "platform/LocalAdNetwork.h"

namespace bz {

// Command-line overrides of the shipped settings (--ad-fill, --ad-delay, --ad-video-seconds).
struct LocalAdOverrides final {
    std::optional<double> fillRate;
    std::optional<double> loadDelaySeconds;
    std::optional<double> rewardedSeconds;
    std::optional<uint32_t> seed;
};

class LocalAdsConfig final {
public:
    LocalAdsConfig() = delete;
    static constexpr const char* ConfigPath = "Config/AdNetworkConfig";

    // The shipped settings with the overrides applied; a missing or broken file is logged and
    // the built-in settings stand.
    static LocalAdNetworkSettings Load();
    static void SetOverrides(LocalAdOverrides overrides);
    static const LocalAdOverrides& Overrides();
};

// The process's local ad network, made on first use from LocalAdsConfig::Load() and shown
// through the house advert windows.
LocalAdNetwork& LocalAds();
// Replaces the network (tests: seeded settings); the old one stops and drops its events.
LocalAdNetwork& ResetLocalAds(const LocalAdNetworkSettings& settings);
// Forgets every advert object, listener, queued event and request, and the network;
// ResetProcessState runs it once a network was made.
void ResetAdsState();

// Scene object: every frame the network's time moves on by the game's frame time, then the
// SDK events that arrived are run.
class AdNetworkHost final : public Component {
public:
    void Update() override;
    // Creates one in the running world when it has none.
    static void Ensure();
};

}  // namespace bz
