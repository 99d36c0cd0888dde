/*
 * Builds the JSON bodies of the server calls from the player state. The inputs differ in when they
 * read it: the login body at serialization, the other two in their constructors. At start-up a
 * process reset is also registered that clears the domain scores of the request types.
 */
#include "network/ServerRequests.h"

#include "numbers/Clock.h"
#include "numbers/ProcessState.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz {
namespace {

// Which domain answered best is knowledge of this process only.
const bool kForgetsDomainScores = (AddProcessReset(&kForgetsDomainScores,
                                                   [] {
                                                       // Each alias is its own ClientBaseRequest
                                                       // instantiation, so the reset has to name them one
                                                       // by one.
                                                       LoginRequest::ResetDomainScores();
                                                       ExchangeRequest::ResetDomainScores();
                                                       UserActiveRequest::ResetDomainScores();
                                                       TokensRequest::ResetDomainScores();
                                                   }),
                                   true);

// A missing value becomes JSON null, so the key stays in the body; an empty text stays a text.
nlohmann::ordered_json TextOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json LoginRequestInput::ToJson() const {
    using C = CommonDataCollection;
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the body.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["app_pkg"] = C::AppPkg();
    j["app_id"] = C::AppId();
    j["app_version"] = C::AppVersion();
    j["idfa"] = C::IDFA();
    j["idfv"] = C::IDFV();
    j["country"] = C::Country();
    j["platform"] = C::Platform();
    j["language"] = C::Language();
    j["timezone"] = C::TimeZone();
    j["mcc_mnc"] = "";
    j["carrier"] = "";
    j["os_version"] = C::OsVersion();
    j["device_model"] = C::DeviceModel();
    j["device_name"] = C::DeviceName();
    j["uid"] = TextOrNull(C::UserId());
    j["gaid"] = C::GAID();
    j["android_id"] = C::AndroidID();
    return j;
}

// Fills only the app facts; uid and credits are left for the caller, and credits stays 0 until
// set. The platform read here replaces the member's "Android" default.
ExchangeRequestInput::ExchangeRequestInput()
    : app_pkg(CommonDataCollection::AppPkg()),
      app_version(CommonDataCollection::AppVersion()),
      platform(CommonDataCollection::Platform()) {}

nlohmann::ordered_json ExchangeRequestInput::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["uid"] = uid;
    j["app_pkg"] = app_pkg;
    j["app_version"] = app_version;
    j["platform"] = platform;
    j["credits"] = credits;
    return j;
}

// The clock is read here, so timestamp_milli tells when the object was made, however late ToJson
// runs.
UserActiveRequestInput::UserActiveRequestInput()
    : uid(CommonDataCollection::UserId()),
      app_pkg(CommonDataCollection::AppPkg()),
      app_id(CommonDataCollection::AppId()),
      app_version(CommonDataCollection::AppVersion()),
      platform(CommonDataCollection::Platform()),
      country(CommonDataCollection::Country()),
      timestamp_milli(std::to_string(GetClock().UtcMilliseconds())) {}

nlohmann::ordered_json UserActiveRequestInput::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["uid"] = TextOrNull(uid);
    j["app_pkg"] = app_pkg;
    j["app_id"] = app_id;
    j["app_version"] = app_version;
    j["platform"] = platform;
    j["country"] = country;
    j["timestamp_milli"] = timestamp_milli;
    return j;
}

}  // namespace bz
