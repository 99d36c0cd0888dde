#include "network/ServerDataManager.h"

namespace bz {

const InterstitialConfig& ServerDataManager::InterstitialConfig() const {
    return RemoteConfigHolder::Instance().GetInterstitialConfig();
}

void ServerDataManager::SetInterstitialConfig(bz::InterstitialConfig config) {
    RemoteConfigHolder::Instance().SetInterstitialConfig(std::move(config));
}

}  // namespace bz
