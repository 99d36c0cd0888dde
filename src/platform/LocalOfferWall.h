// The desktop offer wall: an offer-wall SDK with the provider's asynchronous connect /
// placement / content lifecycle and a list of sample offers. Completing an offer makes this
// local provider do what a real one does: call the game server's signed callback route, which
// credits the user's tokens. Events reach the listener from the SDK's own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/OfferWallSdk.h"

namespace bz {

struct OfferWallOffer final {
    std::string id;      // stable: the provider credits each offer once per user
    std::string title;   // "Reach level 5 in a sample game"
    std::string detail;  // one line under the title
    int32_t tokens = 0;
    std::string icon;  // sprite "Atlas/Name:sprite" for the row
};

struct LocalOfferWallSettings final {
    // The game server's provider callback, a whole URL.
    std::string callbackUrl;
    // Signs the callbacks (HMAC-SHA256 of the body); a deployment secret shared with the server.
    std::string providerSecret;
    std::vector<OfferWallOffer> offers;
    int requestTimeoutSeconds = 20;
    // Extra trusted certificate authorities for an HTTPS callback URL.
    std::string caFile;

    static std::vector<OfferWallOffer> SampleOffers();
    // Members present and of the right kind replace those of base; a bad offer is skipped.
    static LocalOfferWallSettings FromJson(const nlohmann::json& doc, LocalOfferWallSettings base);
};

enum class OfferCredit {
    Credited,         // the server added the tokens
    AlreadyCredited,  // the server had credited this offer for this user before
    Refused,          // the server answered with an error status
    NetworkError,     // no answer
    NoUser,           // the SDK has no user id to credit
};
const char* OfferCreditName(OfferCredit credit);

class LocalOfferWall;

// Draws the wall. Called on the main thread, from inside ShowContent.
class IOfferWallPresenter {
public:
    virtual ~IOfferWallPresenter() = default;
    virtual void PresentOfferWall(LocalOfferWall& wall, const std::string& placement) = 0;
};

class LocalOfferWall final : public IOfferWallSdk {
public:
    using CreditDone = std::function<void(OfferCredit result, int32_t balance)>;

    explicit LocalOfferWall(LocalOfferWallSettings settings,
                            std::unique_ptr<IHttpClient> http = nullptr);
    ~LocalOfferWall() override;
    LocalOfferWall(const LocalOfferWall&) = delete;
    LocalOfferWall& operator=(const LocalOfferWall&) = delete;

    const LocalOfferWallSettings& Settings() const { return settings_; }
    // Not owned; without one a shown wall is dismissed at once.
    void SetPresenter(IOfferWallPresenter* presenter) { presenter_ = presenter; }

    // --- IOfferWallSdk --------------------------------------------------------------------
    void SetListener(IOfferWallListener* listener) override;
    // Connects with any non-empty key; an empty one fails, as at a real provider.
    void Connect(const std::string& sdkKey) override;
    bool IsConnected() const override;
    void SetUserId(const std::string& userId) override;
    std::shared_ptr<IOfferWallPlacement> CreatePlacement(const std::string& name) override;

    // --- the wall on screen (main thread) -------------------------------------------------
    const std::vector<OfferWallOffer>& Offers() const { return settings_.offers; }
    std::string UserId() const;
    bool IsCompleted(const std::string& offerId) const;
    bool IsPending(const std::string& offerId) const;
    // The player finished the offer: the provider calls the server. `done` runs on the SDK's
    // thread with the result and the balance the server reported (0 when it did not). An offer
    // already done or under way is not sent again.
    void CompleteOffer(const std::string& offerId, CreditDone done);
    // The wall was closed.
    void Dismiss(const std::string& placement);

    // Waits until every event posted so far has reached the listener, and every callback is
    // answered (tests).
    void Flush();

    // Hex HMAC-SHA256 of the body under the secret: the X-Signature header of a callback.
    static std::string SignBody(const std::string& secret, const std::string& body);
    // The callback's transaction id: one per user and offer, so a repeat credits nothing.
    static std::string TransactionId(const std::string& userId, const std::string& offerId);

private:
    class Placement;
    friend class Placement;

    void Post(std::function<void()> event);
    void Worker();
    void RequestContent(const std::shared_ptr<Placement>& placement);
    void ShowContent(const std::shared_ptr<Placement>& placement);
    bool HasOpenOffer() const;  // mutex_ held
    IHttpClient& Http();

    LocalOfferWallSettings settings_;
    std::unique_ptr<IHttpClient> http_;
    IOfferWallPresenter* presenter_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> events_;
    bool busy_ = false;
    bool stop_ = false;
    int callsInFlight_ = 0;
    IOfferWallListener* listener_ = nullptr;
    bool connected_ = false;
    std::string userId_;
    std::set<std::pair<std::string, std::string>> completed_;  // (user, offer)
    std::set<std::pair<std::string, std::string>> pending_;
    std::map<std::string, std::weak_ptr<Placement>> placements_;
    std::thread worker_;
};

}  // namespace bz
