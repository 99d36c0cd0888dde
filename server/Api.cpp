/*
 * Turns an HTTP request into its answer for login, token balance and exchange, activity reports,
 * provider credits, address lookup, health and metrics. Handle applies the rate and body size
 * limits, then Route picks a handler by label, and the handler fills the response held in the
 * request's Ctx. Checks stop a request by throwing a Refusal, which Handle turns into an error
 * answer, so code after a check can rely on it. Users, sessions and balances are reached through
 * store_. The remote config and the geo table are read-only snapshots, swapped and picked up under
 * configMutex_, so they can change while requests run.
 */
#include "server/Api.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>

#include "server/Crypto.h"

namespace bz::server {
namespace {

using nlohmann::json;

// LabelOf returns these same texts as labels and Route compares against them, so a new route needs
// an entry in both.
constexpr const char* kLoginRoute = "/kv_auth/auth_user";
constexpr const char* kExchangeRoute = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
constexpr const char* kActiveRoute = "/kv_report/activities/user_active";
constexpr const char* kProviderRoute = "/provider/offerwall/callback";
constexpr const char* kTokensRoute = "/protected/kv_game_acts/zorvik_arena/tokens";
constexpr std::size_t kMaxMember = 512;  // longest string member of any body

int64_t SystemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Formats UTC with whole seconds; the milliseconds are cut off, so 1500 gives
// 1970-01-01T00:00:01Z. gmtime_r fills the local tm and not a shared buffer, which matters when
// requests run in parallel.
std::string IsoTime(int64_t ms) {
    std::time_t t = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A request that cannot be served as asked: becomes the ErrorMessageEntity answer.
struct Refusal {
    int status;
    std::string code, message;
};

// Never returns, so callers need no return or break after it; the switches over store outcomes
// depend on this to keep one case from running into the next.
[[noreturn]] void Refuse(int status, std::string code, std::string message) {
    throw Refusal{status, std::move(code), std::move(message)};
}

// Nesting deeper than the limit is refused before the parser sees it.
bool ShallowEnough(const std::string& body, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : body) {
        // Brackets inside a string are text and must not count. The escaped flag keeps the quote
        // in \" from ending the string too early.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[1]]" passes and "[[[" is refused at its third bracket. Whether
            // the brackets match is left to the parser.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

json ParseBody(const std::string& body) {
    if (!ShallowEnough(body, Api::kMaxJsonDepth))
        Refuse(400, "invalid_json", "the body is nested too deeply");
    // With exceptions off, bad JSON comes back as a discarded value, so it gets the same 400 as
    // valid JSON that is not an object.
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        Refuse(400, "invalid_json", "the body is not a JSON object");
    return doc;
}

// A string member; missing and null read as empty.
std::string Text(const json& doc, const char* name, bool required = false) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) {
        if (required)
            Refuse(400, "invalid_field", std::string(name) + " is missing");
        return {};
    }
    if (!it->is_string())
        Refuse(400, "invalid_field", std::string(name) + " must be a string");
    const auto& s = it->get_ref<const std::string&>();
    // Counts bytes, not characters: 512 pass and 513 are refused.
    if (s.size() > kMaxMember)
        Refuse(400, "invalid_field", std::string(name) + " is too long");
    if (required && s.empty())
        Refuse(400, "invalid_field", std::string(name) + " is empty");
    return s;
}

// Unlike Text, this has no optional form: a missing or null member is refused, so a caller with an
// optional number must test for it first. Both bounds are inclusive.
int64_t Integer(const json& doc, const char* name, int64_t min, int64_t max) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null())
        Refuse(400, "invalid_field", std::string(name) + " is missing");
    // A number written with a fraction or an exponent is parsed as floating point, so 5.0 is
    // refused although its value is whole.
    if (!it->is_number_integer())
        Refuse(400, "invalid_field", std::string(name) + " must be an integer");
    // The parser keeps non-negative integers as unsigned. Without this test 9223372036854775808
    // would turn negative in the conversion below and be judged by the wrong value.
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX))
        Refuse(400, "invalid_field", std::string(name) + " is out of range");
    int64_t v = it->get<int64_t>();
    if (v < min || v > max)
        Refuse(400, "invalid_field", std::string(name) + " is out of range");
    return v;
}

HttpResponse Json(int status, const json& body) {
    HttpResponse r;
    r.status = status;
    r.body = body.dump();
    return r;
}

std::string LabelOf(const std::string& path) {
    for (const char* r :
         {kLoginRoute, kExchangeRoute, kActiveRoute, kProviderRoute, kTokensRoute, "/healthz",
          "/metrics"})
        if (path == r)
            return r;
    if (path.rfind("/json/", 0) == 0)
        return "/json/";
    return "other";
}

}  // namespace

std::string LogSafe(const std::string& text, std::size_t max) {
    // What a client sent goes into the log only as one short line of plain characters.
    std::string out;
    // The cast to unsigned char is needed because isalnum is undefined for negative values. As an
    // example, "a b" followed by a newline is logged as "a?b?".
    for (char ch : text.substr(0, max))
        out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == ':' ||
                ch == '-' || ch == '_')
                   ? ch
                   : '?';
    if (text.size() > max)
        out += "...";
    return out.empty() ? "-" : out;
}

HttpResponse ErrorResponse(int status, const std::string& code, const std::string& message) {
    return Json(status, json{{"code", code}, {"message", message}});
}

// The limiter reads the member settings_, since the parameter has been moved from by then;
// settings_ must therefore stay declared before limiter_ in the class. An empty clock falls back
// to the system time.
Api::Api(ServerSettings settings, std::unique_ptr<Store> store, RemoteConfig config, GeoTable geo,
         Clock clock)
    : settings_(std::move(settings)),
      store_(std::move(store)),
      clock_(clock ? std::move(clock) : Clock(SystemMs)),
      config_(std::make_shared<const RemoteConfig>(std::move(config))),
      geo_(std::make_shared<const GeoTable>(std::move(geo))),
      limiter_(settings_.rateLimitPerSecond, settings_.rateLimitBurst) {}

// The new snapshot is built before the lock is taken, so requests wait for no more than the
// pointer swap. A login already under way keeps the config it picked up.
void Api::SetRemoteConfig(RemoteConfig config) {
    auto p = std::make_shared<const RemoteConfig>(std::move(config));
    std::lock_guard lock(configMutex_);
    config_ = std::move(p);
}

// Same scheme as SetRemoteConfig: a lookup that already holds the old table finishes with it.
void Api::SetGeoTable(GeoTable geo) {
    auto p = std::make_shared<const GeoTable>(std::move(geo));
    std::lock_guard lock(configMutex_);
    geo_ = std::move(p);
}

void Api::SetRateLimit(double perSecond, double burst) {
    limiter_.Set(perSecond, burst);
}

std::string Api::ClientAddress(const HttpRequest& req) const {
    if (settings_.trustForwardedFor) {
        // The load balancer appends the address it saw: the last entry is the one to trust.
        std::string fwd = req.Header("x-forwarded-for");
        if (!fwd.empty()) {
            auto comma = fwd.rfind(',');
            std::string last = comma == std::string::npos ? fwd : fwd.substr(comma + 1);
            auto b = last.find_first_not_of(' '), e = last.find_last_not_of(' ');
            if (b != std::string::npos)
                return last.substr(b, e - b + 1);
        }
    }
    return req.remoteAddr;
}

HttpResponse Api::Handle(const HttpRequest& request) {
    // The steady clock measures the duration, as the system clock can be set back during a
    // request; clock_ supplies the time of day used for limits and records.
    auto started = std::chrono::steady_clock::now();
    Ctx c{request, {}, {}};
    std::string label = LabelOf(request.path);
    try {
        // Health checks and metric scrapes bypass the limiter, so they are still answered while a
        // client is being throttled.
        bool limited = label != "/healthz" && label != "/metrics";
        int retryAfter = 1;
        if (limited && !limiter_.Allow(ClientAddress(request), clock_(), retryAfter)) {
            ++metrics_.rateLimited;
            c.res = ErrorResponse(429, "rate_limited", "too many requests, retry later");
            c.res.headers.emplace_back("Retry-After", std::to_string(retryAfter));
        } else if (request.body.size() > settings_.maxBodyBytes) {
            c.res = ErrorResponse(413, "payload_too_large", "the body is over the size limit");
        } else {
            Route(c, label);
        }
    } catch (const Refusal& r) {
        // The whole response is replaced, so anything a handler had filled in before it threw does
        // not reach the client.
        c.res = ErrorResponse(r.status, r.code, r.message);
    } catch (const StoreUnavailable& e) {
        spdlog::warn("store unavailable on {}: {}", label, e.what());
        c.res = ErrorResponse(503, "unavailable", "the store is busy, retry later");
    } catch (const std::exception& e) {
        // The exception text goes to the log, while the client gets a fixed message without
        // internal detail.
        spdlog::error("internal error on {}: {}", label, e.what());
        c.res = ErrorResponse(500, "internal", "internal error");
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics_.Request(label, c.res.status, seconds);
    // The uid is known once a handler has set it in the Ctx; requests that stop before that are
    // logged with "-".
    if (settings_.accessLog)
        spdlog::info("access method={} route={} status={} ms={:.2f} uid={} client={}",
                     LogSafe(request.method, 16), label, c.res.status, seconds * 1000.0,
                     c.uid.empty() ? "-" : LogSafe(c.uid, 64), LogSafe(request.remoteAddr, 64));
    // A member of a local object is not moved implicitly on return, so without std::move the body
    // would be copied.
    return std::move(c.res);
}

void Api::Route(Ctx& c, std::string& label) {
    const std::string& m = c.req.method;
    // Throws a 405 on the wrong method. In the returns below, the comma operator runs this check
    // first, so the handler is not entered when it fails.
    auto want = [&](const char* method) {
        if (m != method)
            Refuse(405, "method_not_allowed", std::string("use ") + method);
    };
    if (label == kLoginRoute)
        return want("POST"), Login(c);
    if (label == kExchangeRoute)
        return want("POST"), Exchange(c);
    if (label == kActiveRoute)
        return want("POST"), Active(c);
    if (label == kProviderRoute)
        return want("POST"), ProviderCallback(c);
    if (label == kTokensRoute)
        return want("GET"), Tokens(c);
    if (label == "/healthz")
        return want("GET"), Health(c);
    if (label == "/metrics") {
        want("GET");
        c.res.contentType = "text/plain; version=0.0.4";
        c.res.body = metrics_.Render();
        return;
    }
    if (label == "/json/") {
        want("GET");
        std::string ip = c.req.path.substr(6);
        return Geo(c, ip.empty() ? ClientAddress(c.req) : ip);
    }
    label = "other";
    Refuse(404, "not_found", "no such route");
}

void Api::Login(Ctx& c) {
    json doc = ParseBody(c.req.body);
    LoginFacts f;
    f.uid = Text(doc, "uid");
    f.appPkg = Text(doc, "app_pkg");
    f.appId = Text(doc, "app_id");
    f.appVersion = Text(doc, "app_version");
    f.idfa = Text(doc, "idfa");
    f.idfv = Text(doc, "idfv");
    f.country = Text(doc, "country");
    f.platform = Text(doc, "platform");
    f.language = Text(doc, "language");
    f.mccMnc = Text(doc, "mcc_mnc");
    f.carrier = Text(doc, "carrier");
    f.osVersion = Text(doc, "os_version");
    f.deviceModel = Text(doc, "device_model");
    f.deviceName = Text(doc, "device_name");
    f.gaid = Text(doc, "gaid");
    f.androidId = Text(doc, "android_id");
    // The time zone is optional, but Integer refuses missing and null members, so both are
    // filtered out here and f.timezone keeps its default.
    if (auto it = doc.find("timezone"); it != doc.end() && !it->is_null())
        f.timezone = Integer(doc, "timezone", -24, 24);

    int64_t now = clock_();
    // The setting is in seconds and the clock in milliseconds, hence the factor of 1000.
    LoginResult r = store_->Login(f, now, settings_.sessionTtlSeconds * 1000);
    // Holds the snapshot for the rest of the login, so the lock is not kept during serialising and
    // encryption.
    std::shared_ptr<const RemoteConfig> config;
    {
        std::lock_guard lock(configMutex_);
        config = config_;
    }
    const UserRecord& u = r.user;
    json user{{"uid", u.uid},
              {"rid", u.rid},
              {"credits", u.credits},
              {"credits_sum", u.creditsSum},
              {"in_app_credits", 0},
              {"credential", ""},
              {"app_pkg", u.appPkg},
              {"app_id", u.appId},
              {"country", u.country},
              {"platform", u.platform},
              {"create_time", IsoTime(u.createMs)},
              {"update_time", IsoTime(u.updateMs)},
              {"email", ""},
              {"username", ""},
              {"avatar", ""},
              {"utype", u.utype},
              {"ref_code", u.rid},
              {"referee_id", ""}};
    // The config text is inserted as it stands, without parsing, so it must itself be a complete
    // JSON value; otherwise the decrypted document would not parse at the client.
    std::string data = "{\"user\":" + user.dump() + ",\"config\":" + config->text +
                       ",\"timestamp_milli\":" + std::to_string(now) + "}";
    std::string meta = json{{"session_token", r.sessionToken}}.dump();
    // The two members are encrypted separately: the session token travels in meta, the user and
    // config in data.
    c.res = Json(200, json{{"data", EnvelopeEncrypt(data, settings_.envelopePassphrase)},
                           {"meta", EnvelopeEncrypt(meta, settings_.envelopePassphrase)}});
    c.uid = u.uid;
    ++metrics_.logins;
    if (r.created)
        ++metrics_.newUsers;
}

// Resolves the bearer token to a user id, or refuses with 401. It also stores the id in the Ctx,
// so later refusals are logged with the user.
std::string Api::SessionOwner(Ctx& c) {
    std::string auth = c.req.Header("authorization");
    constexpr std::string_view bearer = "bearer ";
    // Requires at least one character after the seven of "bearer " and caps the header at 256
    // bytes before the store is asked. It also makes the indexing in the loop below valid.
    if (auth.size() <= bearer.size() || auth.size() > 256)
        Refuse(401, "unauthorized", "a session token is required");
    // The scheme name is compared without regard to case, so "Bearer" and "BEARER" both match.
    for (std::size_t i = 0; i < bearer.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(auth[i])) != bearer[i])
            Refuse(401, "unauthorized", "a session token is required");
    auto owner = store_->SessionUser(auth.substr(bearer.size()), clock_());
    if (!owner)
        Refuse(401, "unauthorized", "unknown or expired session token");
    c.uid = *owner;
    return *owner;
}

void Api::Tokens(Ctx& c) {
    std::string owner = SessionOwner(c);
    auto user = store_->FindUser(owner);
    // A session can resolve while the user lookup finds nothing; that is a 404 and not a 401.
    if (!user)
        Refuse(404, "not_found", "unknown user");
    c.res = Json(200, json{{"uid", user->uid},
                           {"credits", user->credits},
                           {"credits_sum", user->creditsSum}});
}

void Api::Exchange(Ctx& c) {
    // The session is checked before the body is parsed, so a caller without one gets 401 whatever
    // the body holds.
    auto owner = std::optional<std::string>(SessionOwner(c));

    json doc = ParseBody(c.req.body);
    std::string uid = Text(doc, "uid", true);
    // The results are dropped on purpose: these calls refuse a member of the wrong type or length,
    // while a missing one is accepted.
    Text(doc, "app_pkg");
    Text(doc, "app_version");
    Text(doc, "platform");
    int64_t credits = Integer(doc, "credits", 1, kMaxTokens);
    // The uid in the body must match the session's owner, so a token cannot spend another user's
    // balance.
    if (uid != *owner)
        Refuse(403, "forbidden", "the session belongs to another user");

    // The balance is judged inside the store call, which gets the claimed credits and the minimum
    // together; this method maps the outcome to an answer.
    ExchangeResult r = store_->Exchange(uid, credits, settings_.exchangeMinimum, clock_());
    switch (r.outcome) {
        case ExchangeOutcome::Done:
            ++metrics_.exchanges;
            metrics_.tokensExchanged += r.consumed;
            c.res = Json(200, json{{"uid", uid},
                                   {"consumed", r.consumed},
                                   {"credits", r.credits},
                                   {"credits_sum", r.creditsSum}});
            return;
        case ExchangeOutcome::Mismatch:
            Refuse(409, "credits_mismatch", "credits do not match the balance");
        case ExchangeOutcome::BelowMinimum:
            Refuse(409, "below_minimum",
                   "the balance is under the exchange minimum of " +
                       std::to_string(settings_.exchangeMinimum));
        case ExchangeOutcome::UnknownUser:
            Refuse(404, "not_found", "unknown user");
    }
}

void Api::Active(Ctx& c) {
    json doc = ParseBody(c.req.body);
    std::string uid = Text(doc, "uid", true);
    Text(doc, "app_pkg");
    Text(doc, "app_id");
    Text(doc, "app_version");
    Text(doc, "platform");
    std::string country = Text(doc, "country");
    std::string stamp = Text(doc, "timestamp_milli", true);
    // Eighteen digits fit in int64_t, whose maximum has nineteen, so stoll below cannot overflow.
    // The empty text was already refused as a required member, and signs or spaces fail the digit
    // test.
    if (stamp.size() > 18 || stamp.find_first_not_of("0123456789") != std::string::npos)
        Refuse(400, "invalid_field", "timestamp_milli must be a string of decimal digits");
    // Set before the store call, so a report for an unknown user is still logged with the id it
    // named.
    c.uid = uid;
    if (!store_->ReportActive(uid, std::stoll(stamp), country, clock_()))
        Refuse(404, "not_found", "unknown user");
    c.res = Json(200, json::object());
}

void Api::ProviderCallback(Ctx& c) {
    // An empty secret turns the route off; without this test, signatures would be checked against
    // an HMAC with an empty key.
    if (settings_.providerSecret.empty())
        Refuse(401, "unauthorized", "provider callbacks are not configured");
    std::string given;
    // The signature covers the raw body bytes, so it is checked before parsing; a body parsed and
    // dumped again could differ in spacing or member order.
    if (!HexDecode(c.req.Header("x-signature"), given) ||
        !ConstantTimeEquals(given, HmacSha256(settings_.providerSecret, c.req.body)))
        Refuse(401, "unauthorized", "bad signature");
    json doc = ParseBody(c.req.body);
    std::string tx = Text(doc, "transaction_id", true);
    // A tighter bound than the 512 bytes Text allows: an id of 129 bytes is refused here.
    if (tx.size() > 128)
        Refuse(400, "invalid_field", "transaction_id is too long");
    // Bytes from 0x80 up are refused whether char is signed or not: as signed they are negative
    // and fail the first test, as unsigned they fail the second.
    for (char ch : tx)
        if (ch < 0x20 || ch > 0x7E)
            Refuse(400, "invalid_field", "transaction_id must be printable ASCII");
    std::string uid = Text(doc, "uid", true);
    int64_t amount = Integer(doc, "amount", 1, settings_.providerMaxAmount);
    c.uid = uid;
    // The transaction id goes to the store with the user and amount, which lets it tell a repeated
    // delivery from an id reused for something else.
    CreditResult r = store_->ProviderCredit(tx, uid, amount, clock_());
    switch (r.outcome) {
        case CreditOutcome::Credited:
            ++metrics_.providerCredits;
            metrics_.tokensCredited += amount;
            c.res = Json(200, json{{"status", "credited"}, {"credits", r.credits}});
            return;
        // A repeated delivery is answered with 200 like the first, but the counters stay as they
        // are, so the metrics count a credit once.
        case CreditOutcome::Duplicate:
            c.res = Json(200, json{{"status", "duplicate"}, {"credits", r.credits}});
            return;
        case CreditOutcome::Conflict:
            Refuse(409, "transaction_conflict",
                   "the transaction id was used with another user or amount");
        case CreditOutcome::BalanceLimit:
            Refuse(409, "balance_limit", "the credit would pass the balance limit");
        case CreditOutcome::UnknownUser:
            Refuse(404, "not_found", "unknown user");
    }
}

void Api::Geo(Ctx& c, const std::string& ip) {
    std::shared_ptr<const GeoTable> geo;
    {
        std::lock_guard lock(configMutex_);
        geo = geo_;
    }
    auto key = c.req.query.find("key");
    // With no geoApiKey configured the key parameter is ignored. Failures on this route use the
    // status and message form instead of the code and message of ErrorResponse.
    if (!settings_.geoApiKey.empty() &&
        (key == c.req.query.end() || !ConstantTimeEquals(key->second, settings_.geoApiKey))) {
        c.res = Json(403, json{{"status", "fail"}, {"message", "invalid key"}});
        return;
    }
    // A character and length filter, not a full address check: "example.com" fails at the x, while
    // "1.2" passes and gets the fallback entry if the table does not list it.
    if (ip.size() > 64 || ip.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos) {
        c.res = Json(200, json{{"status", "fail"}, {"message", "invalid query"}});
        return;
    }
    auto it = geo->addresses.find(ip);
    // A copy, because status and query are written into it below and the table is shared with
    // other requests.
    json entry = it != geo->addresses.end() ? it->second : geo->fallback;
    if (!entry.contains("status"))
        entry["status"] = "success";
    entry["query"] = ip;
    auto fields = c.req.query.find("fields");
    if (fields != c.req.query.end() && !fields->second.empty()) {
        json picked = json::object();
        // The status is included even when the fields list does not name it, so a client can
        // always tell success from failure.
        picked["status"] = entry["status"];
        std::string list = fields->second;
        std::size_t start = 0;
        // For "a,b" start goes 0, 2, 4 and the loop ends past length 3. Empty names from doubled
        // or trailing commas are looked up like others, and names the entry lacks are skipped.
        while (start <= list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            std::string name = list.substr(start, end - start);
            if (entry.contains(name))
                picked[name] = entry[name];
            start = end + 1;
        }
        entry = std::move(picked);
    }
    c.res = Json(200, entry);
}

// Reports 503 when the store does not answer the ping, so a probe that looks at the status code
// alone sees the failure.
void Api::Health(Ctx& c) {
    c.res.contentType = "text/plain";
    if (store_->Ping()) {
        c.res.body = "ok";
    } else {
        c.res.status = 503;
        c.res.body = "store unavailable";
    }
}

}  // namespace bz::server
