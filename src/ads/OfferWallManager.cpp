/*
 * Decides whether the offer wall may be shown and drives the provider behind it. InitSDK connects
 * the provider if the server configuration asks for it and starts a device check, whose result in
 * ErrorType then gates the ad units. The provider wrapper connects, creates a placement once
 * connected, and keeps requesting content for it. SDK events may arrive on other threads, so the
 * listener queues them for the main thread, where the handlers run.
 */
#include "ads/OfferWallManager.h"

#include <spdlog/spdlog.h>

#include <cctype>

#include "ads/LocalAdsHost.h"
#include "ads/LocalOfferWallHost.h"
#include "ads/MainThreadDispatcher.h"
#include "analytics/DebugExt.h"
#include "network/Client.h"
#include "network/DetectionRule.h"
#include "network/ServerDataManager.h"
#include "numbers/ProcessState.h"
#include "persistence/state/CommonDataCollection.h"
#include "platform/AndroidToolHelper.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// Not owned: whoever installs an SDK keeps it alive until it is replaced or a process reset clears
// the pointer.
IOfferWallSdk* installedSdk = nullptr;
// The comma expression turns the registration into an initialiser, so it happens during static
// initialisation without an explicit call.
const bool kForgetsSdk = (AddProcessReset(&installedSdk, [] { installedSdk = nullptr; }), true);

std::string Upper(std::string text) {
    for (char& c : text) {
        // Passing a negative char to toupper is undefined, hence the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Null when the server configuration has no offer wall section. The pointer leads into that
// configuration, so use it at once and do not store it.
const OfferWallModel* RemoteOfferWall() {
    const auto& wall = ServerDataManager::Instance().SwitchConfig().OfferWall;
    return wall ? &*wall : nullptr;
}

// Stateless adapter that offers the static manager functions through an interface.
class ManagerGate final : public IOfferWallGate {
public:
    bool ShouldAdUnitDisplayOfferWall(std::string_view adUnit) override {
        return OfferWallManager::ShouldAdUnitDisplayOfferWall(adUnit);
    }
    void ShowOfferWall(std::function<void(bool)> callback) override {
        OfferWallManager::ShowOfferWall(std::move(callback));
    }
};

}  // namespace

// Nil means that no device check has answered yet, and OK that the last one passed. Other values
// say why it failed.
StateError OfferWallManager::ErrorType = StateError::Nil;
namespace {
// Each run starts without a result.
const bool kForgetsOutcome =
    (AddProcessReset(&OfferWallManager::ErrorType,
                     [] { OfferWallManager::ErrorType = StateError::Nil; }),
     true);
}  // namespace

IOfferWallSdk& OfferWallSdk() {
    // Without an installed SDK this falls back to the local wall, which is created by the first
    // such call.
    return installedSdk ? *installedSdk : LocalWall();
}

void SetOfferWallSdk(IOfferWallSdk* sdk) {
    installedSdk = sdk;
}

void OfferWallManager::InitSDK() {
    // The platform name is upper-cased first, so "tapjoy" and "Tapjoy" compare alike.
    if (const OfferWallModel* wall = RemoteOfferWall();
        wall && wall->IsOn && Upper(wall->Platform) == OW_TAPJOY) {
        TapjoyOfferWallManager::Instance().Init(wall->APIKey, wall->Placement);
    }
    // Runs even when no wall is configured, because ErrorType is also read by checks that do not
    // look at the wall's settings.
    CheckUserStateUnBlocked();
}

// Denies by default: a missing unit table, a check that failed or has not answered, and a unit
// that is not listed all give false.
bool OfferWallManager::ShouldAdUnitDisplayOfferWall(std::string_view adUnit) {
    const auto& units = ServerDataManager::Instance().CustomConfig().AdUnitOWTest;
    if (!units) {
        return false;
    }
    if (ErrorType != StateError::OK) {
        return false;
    }
    auto it = units->find(adUnit);
    return it != units->end() && it->second;
}

void OfferWallManager::ShowOfferWall(std::function<void(bool)> callback) {
    const OfferWallModel* wall = RemoteOfferWall();
    if (wall && wall->IsOn) {
        if (Upper(wall->Platform) == OW_TAPJOY) {
            TapjoyOfferWallManager::Instance().ShowOfferWall([callback](bool shown) {
                if (callback) {
                    callback(shown);
                }
            });
        }
        return;
    }
    // With the wall missing or switched off, the caller hears false within this call.
    if (callback) {
        callback(false);
    }
}

// Returns nothing; the outcome lands in ErrorType when the location callback runs, and until then
// the former value stands. The configuration and device facts are read at that moment, not when
// the check starts.
void OfferWallManager::CheckUserStateUnBlocked() {
    Client::LocationServiceInterface([](std::optional<LocationOutput> r) {
        DeviceCheckFacts device;
        device.country = CommonDataCollection::Country();
        device.timeZone = CommonDataCollection::TimeZone();
        device.emulator = PlatformUtils::AndroidToolHelper::IsEmulator();
        // A missing location answer goes in as null, so the rule evaluation decides what that
        // means.
        ErrorType = EvaluateDeviceCheck(r ? &*r : nullptr,
                                        ServerDataManager::Instance().SwitchConfig(), device);
        DebugExt::Ads(std::string("device check: ") + std::string(StateErrorName(ErrorType)));
    });
}

// True means that the device check passed and the caller may go on. Otherwise the user is shown
// something here and the caller should stop.
bool OfferWallManager::CheckUserStateBlocked() {
    if (ErrorType == StateError::OK) {
        return true;
    }
    UIManager& ui = UIManager::Instance();
    // No result yet: a toast is shown and the check is started again, so a later attempt can pass.
    // This attempt is refused even if the answer comes at once.
    if (ErrorType == StateError::Nil) {
        ui.ShowToast(ToastID::NO_ADS);
        CheckUserStateUnBlocked();
        return false;
    }
    ui.OpenWindow(WindowID::DetectionView, UILayer::OVERLAY_UPPER);
    return false;
}

IOfferWallGate& OfferWallManager::Gate() {
    static ManagerGate gate;
    return gate;
}

// Destroys the wrapper together with its placement but leaves an installed SDK in place. The next
// show attempt reports false until a new Init has connected.
void OfferWallManager::Reset() {
    ErrorType = StateError::Nil;
    TapjoyOfferWallManager::DestroyInstance();
}

// --- the provider wrapper --------------------------------------------------------------------

// The SDK's listener: every event goes to the main thread before the game acts on it.
class TapjoyOfferWallManager::Listener final : public IOfferWallListener {
public:
    void OnConnectSuccess() override {
        Main([](TapjoyOfferWallManager& m) { m.HandleConnectSuccess(); });
    }
    void OnConnectFailure() override {
        Main([](TapjoyOfferWallManager& m) { m.HandleConnectFailure(); });
    }
    void OnRequestSuccess(const std::string& placement) override {
        // The names are captured by value, because the SDK's references need not be valid when the
        // queued work runs.
        Main(
            [placement](TapjoyOfferWallManager& m) { m.HandlePlacementRequestSuccess(placement); });
    }
    void OnRequestFailure(const std::string& placement, const std::string& error) override {
        Main([placement, error](TapjoyOfferWallManager& m) {
            m.HandlePlacementRequestFailure(placement, error);
        });
    }
    void OnContentReady(const std::string& placement) override {
        Main([placement](TapjoyOfferWallManager& m) { m.HandlePlacementContentReady(placement); });
    }
    void OnContentShow(const std::string& placement) override {
        Main([placement](TapjoyOfferWallManager& m) { m.HandlePlacementContentShow(placement); });
    }
    void OnContentDismiss(const std::string& placement) override {
        Main(
            [placement](TapjoyOfferWallManager& m) { m.HandlePlacementContentDismiss(placement); });
    }

private:
    // Through Instance() on arrival: a wrapper made again since (tests) still gets the event.
    static void Main(std::function<void(TapjoyOfferWallManager&)> work) {
        MainThreadDispatcher::Enqueue(
            [work = std::move(work)] { work(TapjoyOfferWallManager::Instance()); });
    }
};

IOfferWallListener& TapjoyOfferWallManager::SdkListener() {
    // Stateless and for the whole process: the SDK may keep it longer than any one wrapper.
    static Listener listener;
    return listener;
}

void TapjoyOfferWallManager::Init(const std::string& sdkKey, const std::string& placement) {
    // Stored before connecting, since HandleConnectSuccess needs the placement name later.
    android_sdk_key = sdkKey;
    android_placement = placement;
    // SDK events are handed to the main thread through the queue the ad host drains.
    AdNetworkHost::Ensure();
    IOfferWallSdk& sdk = OfferWallSdk();
    // The listener is set before Connect, so a result that arrives immediately is not lost.
    sdk.SetListener(&SdkListener());
    sdk.Connect(sdkKey);
}

// Reports true only when content is ready and available, and the report comes just before the
// content opens, so it does not mean that an offer was completed. Without a placement, which
// exists only after a successful connect, it reports false.
void TapjoyOfferWallManager::ShowOfferWall(std::function<void(bool)> callback) {
    auto report = [&callback](bool shown) {
        if (callback) {
            callback(shown);
        }
    };
    if (!tJPlacement) {
        report(false);
        DebugExt::Ads("Tapjoy ShowOfferwall : tJPlacement == null ");
        return;
    }
    if (tJPlacement->IsContentReady()) {
        if (tJPlacement->IsContentAvailable()) {
            DebugExt::Ads("Tapjoy ShowOfferwall : tJPlacement.IsContentReady true");
            report(true);
            tJPlacement->ShowContent();
            // Asks for the next content straight away, so that a later show can find it ready.
            tJPlacement->RequestContent();
            return;
        }
        DebugExt::Ads("Tapjoy IsContentAvailable : " + tJPlacement->GetName());
        report(false);
        return;
    }
    DebugExt::Ads("Tapjoy ShowOfferwall : tJPlacement.IsContentReady false");
    // The caller gets its refusal now, and the request below gives a later attempt the chance to
    // succeed.
    report(false);
    tJPlacement->RequestContent();
}

void TapjoyOfferWallManager::HandleConnectSuccess() {
    DebugExt::Ads("Tapjoy Connect Success");
    IOfferWallSdk& sdk = OfferWallSdk();
    // The user id is set before the placement exists, so the first content request is already made
    // with it.
    sdk.SetUserId(ServerDataManager::Instance().UserId);
    tJPlacement = sdk.CreatePlacement(android_placement);
    tJPlacement->RequestContent();
}

void TapjoyOfferWallManager::HandleConnectFailure() {
    DebugExt::Ads("Tapjoy Connect Failure");
}

// Only logged, as are request failures and content-ready events: ShowOfferWall asks the placement
// itself whether content is ready.
void TapjoyOfferWallManager::HandlePlacementRequestSuccess(const std::string& placement) {
    DebugExt::Ads("Tapjoy HandlePlacementRequestSuccess placement : " + placement);
}

void TapjoyOfferWallManager::HandlePlacementRequestFailure(const std::string& placement,
                                                           const std::string& error) {
    DebugExt::Ads("Tapjoy HandlePlacementRequestFailure placement : " + placement +
                  " , error : " + error);
}

void TapjoyOfferWallManager::HandlePlacementContentReady(const std::string& placement) {
    DebugExt::Ads("Tapjoy HandlePlacementContentReady placement : " + placement);
}

void TapjoyOfferWallManager::HandlePlacementContentShow(const std::string& placement) {
    DebugExt::Ads("Tapjoy HandlePlacementContentShow placement : " + placement);
    // The event goes to whichever wrapper exists on arrival, and one made since may not have
    // connected yet, so the placement can be null.
    if (tJPlacement) {
        tJPlacement->RequestContent();
    }
}

void TapjoyOfferWallManager::HandlePlacementContentDismiss(const std::string& placement) {
    DebugExt::Ads("Tapjoy HandlePlacementContentDismiss placement : " + placement);
    // Content may have been used up by the show that just ended, so it is requested again, with
    // the same null case as above.
    if (tJPlacement) {
        tJPlacement->RequestContent();
    }
}

}  // namespace bz
