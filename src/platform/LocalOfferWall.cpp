/*
 * Runs an offer wall inside the process and asks a game server, with a signed HTTP request, to
 * credit the tokens of each finished offer. Listener calls and the server's answers go through
 * Post and run one after another on a worker thread, so callers get their results later and on
 * another thread. Content has an order: a successful Connect, then RequestContent, then
 * ShowContent, which uses up the request. Completed and pending offers are recorded per pair of
 * user and offer, so changing the user opens the wall afresh. Those records, the listener, the
 * user and the event queue share mutex_, which is released before listeners are called.
 */
#include "platform/LocalOfferWall.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace bz {
namespace {

using nlohmann::json;

// Writes the high four bits of each byte first, so the byte 0xA3 becomes "a3" and n bytes give 2n
// lowercase digits.
std::string Hex(const unsigned char* bytes, size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

// Returns false at the first member that breaks a rule, and may leave offer half filled by then,
// so the caller has to discard it.
bool ReadOffer(const json& item, OfferWallOffer& offer) {
    if (!item.is_object()) {
        return false;
    }
    // A missing member passes only when it is optional. A member of the wrong type fails even when
    // optional, and an empty string fails only when required.
    auto text = [&](const char* name, std::string& out, bool required) {
        auto it = item.find(name);
        if (it == item.end()) {
            return !required;
        }
        if (!it->is_string()) {
            return false;
        }
        out = it->get<std::string>();
        return !required || !out.empty();
    };
    if (!text("Id", offer.id, true) || !text("Title", offer.title, true) ||
        !text("Detail", offer.detail, false) || !text("Icon", offer.icon, false)) {
        return false;
    }
    // The range is checked on the 64-bit value, so the narrowing to 32 bits below cannot change
    // the number.
    auto tokens = item.find("Tokens");
    if (tokens == item.end() || !tokens->is_number_integer() || tokens->get<int64_t>() < 1 ||
        tokens->get<int64_t>() > 100000) {
        return false;
    }
    offer.tokens = tokens->get<int32_t>();
    // The id goes into the transaction id: printable and short.
    if (offer.id.size() > 48) {
        return false;
    }
    for (char c : offer.id) {
        // Space and control characters are refused, and so are all bytes of non-ASCII text: where
        // char is signed they are negative and fail the first test, elsewhere they exceed 0x7E.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new enumerator is not handled; "?"
// is left for values outside the enum.
const char* OfferCreditName(OfferCredit credit) {
    switch (credit) {
        case OfferCredit::Credited:
            return "Credited";
        case OfferCredit::AlreadyCredited:
            return "AlreadyCredited";
        case OfferCredit::Refused:
            return "Refused";
        case OfferCredit::NetworkError:
            return "NetworkError";
        case OfferCredit::NoUser:
            return "NoUser";
    }
    return "?";
}

std::vector<OfferWallOffer> LocalOfferWallSettings::SampleOffers() {
    return {
        {"sample-level-5", "Reach level 5 in a sample game", "Play a sample adventure game", 40,
         "Atlas/AnimalAtlas:monkey"},
        {"sample-puzzle-install", "Install and open a sample puzzle app",
         "Open it once after installing", 60, "Atlas/AnimalAtlas:raccoon"},
        {"sample-survey", "Answer a short sample survey", "Five questions, about two minutes", 25,
         "Atlas/AnimalAtlas:rabbit"},
        {"sample-trailer", "Watch a sample trailer to the end", "A 30-second video", 10,
         "Atlas/AnimalAtlas:penguin"},
        {"sample-farm-3", "Build a farm to level 3 in a sample game", "Plant, harvest and upgrade",
         80, "Atlas/AnimalAtlas:cow"},
        {"sample-newsletter", "Sign up for a sample newsletter", "Confirm your e-mail address", 30,
         "Atlas/AnimalAtlas:parrot"},
        {"sample-cards-3", "Win 3 matches in a sample card game", "Any mode counts", 120,
         "Atlas/AnimalAtlas:fox"},
        {"sample-city-7", "Reach day 7 in a sample city builder", "Log in on seven days", 150,
         "Atlas/AnimalAtlas:elephant"},
    };
}

// Members that are absent or of the wrong kind leave the value in base as it was, so settings can
// be layered by passing one result as the next base.
LocalOfferWallSettings LocalOfferWallSettings::FromJson(const json& doc,
                                                        LocalOfferWallSettings base) {
    if (!doc.is_object()) {
        return base;
    }
    if (auto it = doc.find("CallbackUrl"); it != doc.end() && it->is_string()) {
        base.callbackUrl = it->get<std::string>();
    }
    if (auto it = doc.find("ProviderSecret"); it != doc.end() && it->is_string()) {
        base.providerSecret = it->get<std::string>();
    }
    if (auto it = doc.find("RequestTimeout"); it != doc.end() && it->is_number_integer()) {
        // Out-of-range values are pulled to the nearest limit: 0 becomes 1 second and 1000 becomes
        // 300.
        base.requestTimeoutSeconds = std::clamp(it->get<int>(), 1, 300);
    }
    if (auto it = doc.find("Offers"); it != doc.end() && it->is_array()) {
        std::vector<OfferWallOffer> offers;
        std::set<std::string> ids;
        for (const json& item : *it) {
            OfferWallOffer offer;
            // ReadOffer has to come first: a malformed entry then does not claim its id, and a
            // later valid entry with the same id is still accepted. Among valid duplicates the
            // first wins.
            if (ReadOffer(item, offer) && ids.insert(offer.id).second) {
                offers.push_back(std::move(offer));
            } else {
                spdlog::warn(
                    "offer wall: an offer without a unique Id, a Title and 1 to 100000 "
                    "Tokens is skipped");
            }
        }
        // The list replaces the base offers as a whole, not entry by entry. If nothing in it was
        // usable, the base offers stay.
        if (!offers.empty()) {
            base.offers = std::move(offers);
        }
    }
    return base;
}

// One placement of the wall; its state lives under the wall's lock.
class LocalOfferWall::Placement final : public IOfferWallPlacement,
                                        public std::enable_shared_from_this<Placement> {
public:
    Placement(LocalOfferWall& wall, std::string name) : wall_(wall), name_(std::move(name)) {}

    std::string GetName() const override { return name_; }
    void RequestContent() override { wall_.RequestContent(shared_from_this()); }
    bool IsContentReady() const override {
        std::lock_guard lock(wall_.mutex_);
        return ready;
    }
    bool IsContentAvailable() const override {
        std::lock_guard lock(wall_.mutex_);
        // HasOpenOffer takes no lock itself and relies on the one held here.
        return ready && wall_.HasOpenOffer();
    }
    void ShowContent() override { wall_.ShowContent(shared_from_this()); }

    bool ready = false;  // wall_.mutex_

private:
    LocalOfferWall& wall_;
    std::string name_;
};

LocalOfferWall::LocalOfferWall(LocalOfferWallSettings settings, std::unique_ptr<IHttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)) {
    if (settings_.offers.empty()) {
        settings_.offers = LocalOfferWallSettings::SampleOffers();
    }
    // Started last, once the settings and the client are in place, because Worker runs at once on
    // its own thread.
    worker_ = std::thread([this] { Worker(); });
}

LocalOfferWall::~LocalOfferWall() {
    // The transfers first: their completions post to the worker.
    http_.reset();
    {
        std::lock_guard lock(mutex_);
        // Worker tests stop_ before it takes an event, so events still queued at this point are
        // dropped and their callbacks do not run.
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// Takes mutex_ itself. Events run in the order they were posted.
void LocalOfferWall::Post(std::function<void()> event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    wake_.notify_all();
}

// One event is taken per turn and run with the lock released, so that it can lock mutex_, post
// further events or call back into the wall.
void LocalOfferWall::Worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !events_.empty(); });
        if (stop_) {
            return;
        }
        std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        // The event has left the queue but is not finished; busy_ keeps Flush from taking the
        // empty queue for idle.
        busy_ = true;
        lock.unlock();
        event();
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

// Blocks until the queue is empty, no event is running and no credit request awaits its answer. It
// must not be called from a listener or a completion callback: those run inside an event, where
// busy_ stays true until they return.
void LocalOfferWall::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock,
               [this] { return stop_ || (events_.empty() && !busy_ && callsInFlight_ == 0); });
}

// Events read the listener when they run, not when they are posted, so a change also affects those
// already queued. An event that is running may still use the old pointer, so the old listener has
// to outlive it.
void LocalOfferWall::SetListener(IOfferWallListener* listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener;
}

void LocalOfferWall::Connect(const std::string& sdkKey) {
    const bool ok = !sdkKey.empty();
    Post([this, ok] {
        IOfferWallListener* listener;
        {
            std::lock_guard lock(mutex_);
            // A later attempt with an empty key reports failure but does not undo an earlier
            // connection.
            connected_ = connected_ || ok;
            listener = listener_;
        }
        if (!listener) {
            return;
        }
        if (ok) {
            listener->OnConnectSuccess();
        } else {
            listener->OnConnectFailure();
        }
    });
}

bool LocalOfferWall::IsConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void LocalOfferWall::SetUserId(const std::string& userId) {
    std::lock_guard lock(mutex_);
    userId_ = userId;
}

std::string LocalOfferWall::UserId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

std::shared_ptr<IOfferWallPlacement> LocalOfferWall::CreatePlacement(const std::string& name) {
    auto placement = std::make_shared<Placement>(*this, name);
    std::lock_guard lock(mutex_);
    // A second placement of the same name takes over the map entry; the object returned earlier
    // still works for whoever holds it.
    placements_[name] = placement;
    return placement;
}

// The caller holds mutex_. Only offers completed by the current user count as closed; a pending
// one is still open.
bool LocalOfferWall::HasOpenOffer() const {
    for (const OfferWallOffer& offer : settings_.offers) {
        if (!completed_.count({userId_, offer.id})) {
            return true;
        }
    }
    return false;
}

void LocalOfferWall::RequestContent(const std::shared_ptr<Placement>& placement) {
    // The queued event does not keep the placement alive. If it is gone by then, the listener is
    // still told the outcome under the copied name.
    std::weak_ptr<Placement> weak = placement;
    const std::string name = placement->GetName();
    Post([this, weak, name] {
        IOfferWallListener* listener;
        bool connected;
        {
            std::lock_guard lock(mutex_);
            // Read when the event runs, so a RequestContent issued straight after Connect
            // succeeds: the connect event is ahead of it in the queue.
            connected = connected_;
            listener = listener_;
            if (auto p = weak.lock(); p && connected) {
                // Set before the listener is told, so that OnContentReady can call ShowContent
                // right away.
                p->ready = true;
            }
        }
        if (!listener) {
            return;
        }
        if (!connected) {
            listener->OnRequestFailure(name, "not connected");
            return;
        }
        listener->OnRequestSuccess(name);
        listener->OnContentReady(name);
    });
}

void LocalOfferWall::ShowContent(const std::shared_ptr<Placement>& placement) {
    const std::string name = placement->GetName();
    {
        std::lock_guard lock(mutex_);
        if (!placement->ready) {
            return;
        }
        // Shown content is used up; the next show needs a new request.
        placement->ready = false;
    }
    // Queued before the presenter is called, so OnContentShow precedes the OnContentDismiss of
    // this show, even when Dismiss follows at once.
    Post([this, name] {
        IOfferWallListener* listener;
        {
            std::lock_guard lock(mutex_);
            listener = listener_;
        }
        if (listener) {
            listener->OnContentShow(name);
        }
    });
    // The presenter runs on the caller's thread with mutex_ released. Without one, the content is
    // dismissed immediately, so the listener still sees a full show.
    if (presenter_) {
        presenter_->PresentOfferWall(*this, name);
    } else {
        Dismiss(name);
    }
}

void LocalOfferWall::Dismiss(const std::string& placement) {
    Post([this, placement] {
        IOfferWallListener* listener;
        {
            std::lock_guard lock(mutex_);
            listener = listener_;
        }
        if (listener) {
            listener->OnContentDismiss(placement);
        }
    });
}

bool LocalOfferWall::IsCompleted(const std::string& offerId) const {
    std::lock_guard lock(mutex_);
    return completed_.count({userId_, offerId}) > 0;
}

bool LocalOfferWall::IsPending(const std::string& offerId) const {
    std::lock_guard lock(mutex_);
    return pending_.count({userId_, offerId}) > 0;
}

// Builds the client on first use. One passed to the constructor is used as it is, and the timeouts
// and limits below do not apply to it.
IHttpClient& LocalOfferWall::Http() {
    if (!http_) {
        HttpClientSettings s;
        s.maxConnectionsPerServer = 2;
        s.requestTimeoutSeconds = settings_.requestTimeoutSeconds;
        // Connecting gets at most 10 seconds and no more than the whole request: a timeout of 5
        // gives 5, a timeout of 30 gives 10.
        s.connectTimeoutSeconds = std::min(settings_.requestTimeoutSeconds, 10);
        s.caFile = settings_.caFile;
        // The server's answer to a credit is a few dozen bytes.
        s.maxResponseBytes = 4096;
        http_ = MakeCurlHttpClient(s);
    }
    return *http_;
}

// HMAC-SHA256 over the exact bytes of the body, as 64 hex digits. The receiver has to check it
// against the raw body, since re-serialised JSON may differ.
std::string LocalOfferWall::SignBody(const std::string& secret, const std::string& body) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &length);
    return Hex(mac, length);
}

// Depends on nothing but its arguments, so a repeated request for the same user and offer carries
// the same id and the server can recognise it. User "u7" and "sample-survey" give
// "bzwall:u7:sample-survey".
std::string LocalOfferWall::TransactionId(const std::string& userId, const std::string& offerId) {
    return "bzwall:" + userId + ":" + offerId;
}

// An offer that is unknown, already completed or still pending for this user is ignored, and done
// is not called. After a refusal or a network error the offer can be tried again.
void LocalOfferWall::CompleteOffer(const std::string& offerId, CreditDone done) {
    const OfferWallOffer* offer = nullptr;
    for (const OfferWallOffer& o : settings_.offers) {
        if (o.id == offerId) {
            offer = &o;
        }
    }
    std::string user;
    {
        std::lock_guard lock(mutex_);
        user = userId_;
        if (!offer || completed_.count({user, offerId}) || pending_.count({user, offerId})) {
            return;
        }
        if (user.empty()) {
            Post([done] {
                if (done) {
                    done(OfferCredit::NoUser, 0);
                }
            });
            return;
        }
        // Recorded under the same lock as the test above, so two simultaneous calls cannot both
        // send a request for one offer.
        pending_.insert({user, offerId});
        ++callsInFlight_;
    }
    // Serialised once, because the signature and the request must use the same text. The default
    // JSON object sorts its keys, as in
    // {"amount":25,"transaction_id":"bzwall:u7:sample-survey","uid":"u7"}.
    const std::string body = json{
        {"transaction_id", TransactionId(user, offerId)},
        {"uid", user},
        {"amount",
         offer->tokens}}.dump();
    HttpRequestData request;
    request.url = settings_.callbackUrl;
    request.method = HttpMethod::Post;
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Signature", SignBody(settings_.providerSecret, body)}};
    request.body = body;
    spdlog::info("offer wall: offer {} done, asking the game server to credit {} tokens", offerId,
                 offer->tokens);
    // Uses the user captured at the start, so a SetUserId while the request is under way does not
    // move the credit to someone else.
    auto finish = [this, user, offerId, done](HttpResult result) {
        OfferCredit credit = OfferCredit::NetworkError;
        int32_t balance = 0;
        if (result.response) {
            // Parsing without exceptions: text that is not JSON gives a discarded value, for which
            // is_object is false. The is_object tests below matter because value() throws on
            // anything but an object.
            const json answer = json::parse(result.response->body, nullptr, false);
            if (result.response->IsSuccess()) {
                const std::string status =
                    answer.is_object() && answer.value("status", json()).is_string()
                        ? answer["status"].get<std::string>()
                        : "";
                // The HTTP status decides success. A successful answer with no readable status
                // member counts as Credited, and balance stays 0 unless credits is an integer.
                credit =
                    status == "duplicate" ? OfferCredit::AlreadyCredited : OfferCredit::Credited;
                if (answer.is_object() && answer.value("credits", json()).is_number_integer()) {
                    balance = answer["credits"].get<int32_t>();
                }
            } else {
                credit = OfferCredit::Refused;
            }
            spdlog::info("offer wall: the game server answered {} to offer {}: {}",
                         result.response->status, offerId, OfferCreditName(credit));
        } else {
            spdlog::warn("offer wall: no answer from the game server for offer {}: {}", offerId,
                         result.errorMessage);
        }
        {
            std::lock_guard lock(mutex_);
            // The records are updated before done runs, so the callback already sees the offer as
            // no longer pending and, if credited, as completed.
            pending_.erase({user, offerId});
            if (credit == OfferCredit::Credited || credit == OfferCredit::AlreadyCredited) {
                completed_.insert({user, offerId});
            }
        }
        if (done) {
            done(credit, balance);
        }
        {
            std::lock_guard lock(mutex_);
            // Lowered only after done has returned, so Flush also waits for the callback. If done
            // completes another offer, the count goes from 1 to 2 and back to 1, without touching
            // 0 in between.
            --callsInFlight_;
        }
        idle_.notify_all();
    };
    // The answer is handled on the SDK's own thread, like every other event.
    Http().Send(std::move(request), std::move(finish),
                [this](std::function<void()> work) { Post(std::move(work)); });
}

}  // namespace bz
