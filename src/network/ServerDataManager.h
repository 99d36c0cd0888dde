// The server's view of the user and the remote configuration sections, for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

#include "network/GameConfigModels.h"
#include "numbers/Singleton.h"

namespace bz {

class ServerDataManager final : public Singleton<ServerDataManager> {
public:
    static constexpr const char* UTYPE_VALUE_MONEY = "u_money";
    static constexpr const char* UTYPE_VALUE_UNKNOWN = "u_unknown";
    static constexpr const char* UTYPE_VALUE_GOOD = "u_good";

    std::string UserId;
    std::string RId;
    std::string Country;
    int32_t Tokens = 0;
    int32_t TokensSum = 0;
    std::string RefCode;
    std::string RefereeId;
    std::string UserType;
    std::string UserAndroidId;

    // Sections start at their defaults, so readers never see a missing one.
    const bz::GameSwitchConfig& SwitchConfig() const { return switchConfig_; }
    const bz::CustomConfig& CustomConfig() const { return customConfig_; }
    const bz::BannerConfig& BannerConfig() const { return bannerConfig_; }
    // These two are kept with the player state, whose advert pacing reads them.
    const bz::InterstitialConfig& InterstitialConfig() const;
    const bz::VideoConfig& VideoConfig() const;

    void SetSwitchConfig(bz::GameSwitchConfig config) { switchConfig_ = std::move(config); }
    void SetCustomConfig(bz::CustomConfig config) { customConfig_ = std::move(config); }
    void SetVideoConfig(bz::VideoConfig config);
    void SetBannerConfig(bz::BannerConfig config) { bannerConfig_ = config; }
    void SetInterstitialConfig(bz::InterstitialConfig config);

private:
    friend class Singleton<ServerDataManager>;
    ServerDataManager() = default;

    bz::GameSwitchConfig switchConfig_;
    bz::CustomConfig customConfig_;
    bz::BannerConfig bannerConfig_;
};

}  // namespace bz
