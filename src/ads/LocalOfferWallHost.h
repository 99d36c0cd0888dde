// The desktop's offer wall inside the game: its settings (Config/OfferWallConfig and the
// environment) and the one local wall of the process, shown through OfferWallView.
#pragma once

#include <optional>
#include <string>

#include "platform/LocalOfferWall.h"

namespace bz {

class LocalOfferWallConfig final {
public:
    LocalOfferWallConfig() = delete;
    static constexpr const char* ConfigPath = "Config/OfferWallConfig";
    static constexpr const char* ENV_CALLBACK_URL = "BZ_OFFERWALL_CALLBACK_URL";
    // The same variable the game server reads its copy of the secret from.
    static constexpr const char* ENV_PROVIDER_SECRET = "BZ_PROVIDER_SECRET";
    static constexpr const char* CallbackRoute = "/provider/offerwall/callback";

    // The asset, the environment over it; an empty callback URL is the game server's own
    // callback route.
    static LocalOfferWallSettings Load();
};

// The process's local wall, made on first use from LocalOfferWallConfig::Load().
LocalOfferWall& LocalWall();
// Replaces the wall (tests); the old one stops and drops its events.
LocalOfferWall& ResetLocalWall(const LocalOfferWallSettings& settings);
// Ends the wall (tests, shutdown).
void DropLocalWall();

}  // namespace bz
