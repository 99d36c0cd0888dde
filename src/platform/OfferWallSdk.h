// The offer-wall SDK as the game's offer-wall wrapper calls it: connect with the provider's
// key, tell it the user, and show the content of one placement. Events come through the
// listener, from a thread of the SDK's own.
#pragma once

#include <memory>
#include <string>

namespace bz {

class IOfferWallListener {
public:
    virtual ~IOfferWallListener() = default;
    virtual void OnConnectSuccess() = 0;
    virtual void OnConnectFailure() = 0;
    virtual void OnRequestSuccess(const std::string& placement) = 0;
    virtual void OnRequestFailure(const std::string& placement, const std::string& error) = 0;
    virtual void OnContentReady(const std::string& placement) = 0;
    virtual void OnContentShow(const std::string& placement) = 0;
    virtual void OnContentDismiss(const std::string& placement) = 0;
};

// One placement of the provider: content is requested, becomes ready, and is shown.
class IOfferWallPlacement {
public:
    virtual ~IOfferWallPlacement() = default;
    virtual std::string GetName() const = 0;
    // Asynchronous: success or failure, then content ready, arrive on the listener.
    virtual void RequestContent() = 0;
    virtual bool IsContentReady() const = 0;
    // Ready content the provider can actually show (it may have run out of offers).
    virtual bool IsContentAvailable() const = 0;
    virtual void ShowContent() = 0;
};

class IOfferWallSdk {
public:
    virtual ~IOfferWallSdk() = default;
    // Not owned; events of everything made by this SDK go there.
    virtual void SetListener(IOfferWallListener* listener) = 0;
    // Asynchronous: connect success or failure arrives on the listener.
    virtual void Connect(const std::string& sdkKey) = 0;
    virtual bool IsConnected() const = 0;
    // The provider credits offers to this id (the game server's user id).
    virtual void SetUserId(const std::string& userId) = 0;
    virtual std::shared_ptr<IOfferWallPlacement> CreatePlacement(const std::string& name) = 0;
};

}  // namespace bz
