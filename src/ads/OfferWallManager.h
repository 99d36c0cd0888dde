// The offer wall and the device check in front of it: starting the provider's SDK from the
// remote configuration, the gate of the offer-wall button, the adverts the server has the wall
// replace, and the provider wrapper with its connect / placement / content lifecycle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ads/AdUnits.h"
#include "network/DetectionConst.h"
#include "numbers/Singleton.h"
#include "platform/OfferWallSdk.h"

namespace bz {

class OfferWallManager final {
public:
    OfferWallManager() = delete;

    static constexpr const char* OW_TAPJOY = "TAPJOY";

    // The device check's outcome: Nil until a check has finished in this run.
    static StateError ErrorType;

    // Right after the remote switch configuration was applied.
    static void InitSDK();
    static bool ShouldAdUnitDisplayOfferWall(std::string_view adUnit);
    // callback (may be null) learns whether the wall was shown; it is not called for an
    // unsupported provider.
    static void ShowOfferWall(std::function<void(bool)> callback);
    // Starts a device check; ErrorType changes when the location answer arrives.
    static void CheckUserStateUnBlocked();
    // The offer-wall button's gate: true when the player may go on; otherwise a toast and a
    // new check (no result yet) or the detection window (a failed check).
    static bool CheckUserStateBlocked();

    // The gate the adverts consult (installed by InstallAdsServices).
    static IOfferWallGate& Gate();
    // Tests: a fresh run.
    static void Reset();
};

// The provider's SDK wrapper. SDK events arrive on the SDK's thread; the handlers run on the
// main thread.
class TapjoyOfferWallManager final : public Singleton<TapjoyOfferWallManager> {
public:
    std::string android_sdk_key;
    std::string android_placement;
    std::string ios_sdk_key;
    std::string ios_placement;
    std::shared_ptr<IOfferWallPlacement> tJPlacement;

    void Init(const std::string& sdkKey, const std::string& placement);
    void ShowOfferWall(std::function<void(bool)> callback);

    void HandleConnectSuccess();
    void HandleConnectFailure();
    void HandlePlacementRequestSuccess(const std::string& placement);
    void HandlePlacementRequestFailure(const std::string& placement, const std::string& error);
    void HandlePlacementContentReady(const std::string& placement);
    void HandlePlacementContentShow(const std::string& placement);
    void HandlePlacementContentDismiss(const std::string& placement);

private:
    friend class Singleton<TapjoyOfferWallManager>;
    TapjoyOfferWallManager() = default;

    class Listener;
    static IOfferWallListener& SdkListener();
};

// The offer-wall SDK of the process: the local offer wall unless something is installed.
IOfferWallSdk& OfferWallSdk();
// Not owned; nullptr puts the local wall back.
void SetOfferWallSdk(IOfferWallSdk* sdk);

}  // namespace bz
