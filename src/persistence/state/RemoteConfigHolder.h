// The remote configuration sections the player state reads; the network layer fills them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "numbers/Singleton.h"

namespace bz {

struct BaseAdsConfig {};

struct InterstitialConfig final : BaseAdsConfig {
    // Per-placement override of the interstitial checkpoint limit; none until the server sends it.
    std::optional<std::map<std::string, int32_t, std::less<>>> IntervalTest;
};

struct VideoConfig final : BaseAdsConfig {
    // Per-placement hourly cap of paid rewarded videos ("Default" for every other placement);
    // none until the server sends it, then it replaces the shipped caps.
    std::optional<std::map<std::string, int32_t, std::less<>>> HourlyCap;
};

// Sections start at their defaults and are replaced whole when a login answer brings them.
class RemoteConfigHolder final : public Singleton<RemoteConfigHolder> {
public:
    const InterstitialConfig& GetInterstitialConfig() const { return interstitialConfig_; }
    void SetInterstitialConfig(InterstitialConfig config) {
        interstitialConfig_ = std::move(config);
    }

    const VideoConfig& GetVideoConfig() const { return videoConfig_; }
    void SetVideoConfig(VideoConfig config) { videoConfig_ = std::move(config); }

private:
    friend class Singleton<RemoteConfigHolder>;
    RemoteConfigHolder() = default;
    InterstitialConfig interstitialConfig_;
    VideoConfig videoConfig_;
};

}  // namespace bz
