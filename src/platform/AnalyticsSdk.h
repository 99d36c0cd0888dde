// The analytics SDK (design and progression events) and the attribution SDK (events by token,
// advertising and device identifiers) as the game calls them.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace bz {

enum class GAProgressionStatus { Start, Complete, Fail };

class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;
    // Its game key and secret are the SDK's own settings, not the game's.
    virtual void Initialize() = 0;
    virtual void NewDesignEvent(const std::string& eventId) = 0;
    // progression02 empty: an event with one part.
    virtual void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01,
                                     const std::string& progression02) = 0;
};

struct AttributionConfig final {
    std::string appToken;  // a deployment secret: never logged
    bool production = true;
    bool allowSuppressLogLevel = true;
    bool logSuppressed = true;
    bool sendInBackground = true;
    bool eventBuffering = true;
    bool launchDeferredDeeplink = true;
    // The game's names of its event tokens. Event tokens are secrets too: a desktop record
    // names the event, and an event without a name here is recorded without its token.
    std::map<std::string, std::string> eventNames;
    // The game's handlers; they may be empty.
    std::function<void(const std::string& attribution)> onAttributionChanged;
    std::function<bool(const std::string& deeplink)> onDeferredDeeplink;
    std::function<void(const std::string& eventToken)> onEventSuccess;
    std::function<void(const std::string& eventToken, const std::string& message)> onEventFailure;
};

class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;
    virtual void Start(const AttributionConfig& config) = 0;
    virtual void TrackEvent(const std::string& eventToken) = 0;
    // Asynchronous: the handler may run on another thread.
    virtual void GetGoogleAdId(std::function<void(const std::string& gaid)> handler) = 0;
    virtual std::string GetIdfa() const = 0;
    // The SDK's own device id.
    virtual std::string GetAdid() const = 0;
};

}  // namespace bz
