/*
 * Forwards reads and writes of the interstitial and video sections to RemoteConfigHolder, unlike
 * the switch, custom and banner sections, which ServerDataManager keeps in its own members.
 */
#include "network/ServerDataManager.h"

namespace bz {

const InterstitialConfig& ServerDataManager::InterstitialConfig() const {
    return RemoteConfigHolder::Instance().GetInterstitialConfig();
}

void ServerDataManager::SetInterstitialConfig(bz::InterstitialConfig config) {
    RemoteConfigHolder::Instance().SetInterstitialConfig(std::move(config));
}

const VideoConfig& ServerDataManager::VideoConfig() const {
    return RemoteConfigHolder::Instance().GetVideoConfig();
}

void ServerDataManager::SetVideoConfig(bz::VideoConfig config) {
    RemoteConfigHolder::Instance().SetVideoConfig(std::move(config));
}

}  // namespace bz
