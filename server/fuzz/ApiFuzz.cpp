// Feeds arbitrary bodies to every route handler. The first byte picks the route and how the
// request is dressed (token, signature); the rest is the body. Every answer must be a status
// we document with a well-formed body.
#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/Api.h"
#include "server/Crypto.h"

using namespace bz::server;
using nlohmann::json;

namespace {

// Given to the Api as its provider secret and used again in the callback case to sign bodies. Both
// uses must stay the same value, or the signed case would only exercise the refusal of bad
// signatures.
constexpr const char* kSecret = "fuzz-provider-secret";

// One server for the whole process, reached through Api::Handle without a socket. The inputs share
// its store, so rows written by one input are still there for the next, and an answer can depend
// on what ran before.
struct World {
    std::unique_ptr<Api> api;
    std::string token, uid;
    World() {
        spdlog::set_level(spdlog::level::off);
        // The random suffix gives each fuzzer process its own database file, so parallel runs do
        // not disturb each other.
        auto dir =
            std::filesystem::temp_directory_path() / ("bz-fuzz-" + HexEncode(RandomBytes(6)));
        std::filesystem::create_directories(dir);
        DatabaseOptions o;
        o.poolSize = 2;
        auto store = std::make_unique<Store>(OpenSqlite((dir / "fuzz.db").string(), o));
        // The tables have to exist before the Api takes over the store and the login below writes
        // to it.
        store->Migrate();
        ServerSettings s;
        s.envelopePassphrase = "fuzz";
        s.providerSecret = kSecret;
        s.geoApiKey = "fuzzkey";
        s.accessLog = false;
        s.rateLimitPerSecond = 0;
        s.maxBodyBytes = 4096;
        // The clock is a constant, so results do not depend on when an input runs.
        api = std::make_unique<Api>(s, std::move(store), ParseRemoteConfig("{}"),
                                    ParseGeoTable(R"({"default":{"countryCode":"DE"}})"),
                                    [] { return int64_t(1798128000000); });
        // A real login with an empty JSON object yields the session token. The reply members are
        // encrypted with the passphrase set above; if one is missing or does not decrypt, the
        // constructor throws and no input is run.
        HttpRequest login{"POST", "/kv_auth/auth_user", {}, {}, "{}", "127.0.0.1"};
        json env = json::parse(api->Handle(login).body);
        token =
            json::parse(EnvelopeDecrypt(env["meta"].get<std::string>(), "fuzz"))["session_token"];
        uid = json::parse(EnvelopeDecrypt(env["data"].get<std::string>(), "fuzz"))["user"]["uid"];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    // Without a first byte there is no route, and size - 1 below would wrap round to a huge
    // length.
    if (size == 0)
        return 0;
    HttpRequest req;
    req.method = "POST";
    req.remoteAddr = "127.0.0.1";
    req.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    // BZ_FUZZ_ROUTE=0..8 holds the fuzzer to one of the cases below, for a run per route.
    static const int pinned = [] {
        const char* r = std::getenv("BZ_FUZZ_ROUTE");
        // Unset or empty gives -1, which leaves the choice to the input; 12 becomes 12 % 9 = 3.
        return r && *r ? std::atoi(r) % 9 : -1;
    }();
    // The first byte does double duty: its remainder picks the case and its top bit a variant.
    // Byte 7 is case 7 with POST, while 133 (0x85) is also case 7, but with GET.
    switch (pinned >= 0 ? pinned : data[0] % 9) {
        case 0:
            req.path = "/kv_auth/auth_user";
            break;
        case 1:
            req.path = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
            req.headers["authorization"] = "Bearer " + world.token;
            break;
        case 2:
            // The start of the body doubles as the authorization header, so the token parser sees
            // arbitrary bytes too.
            req.path = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
            req.headers["authorization"] = req.body.substr(0, 300);
            break;
        case 3:
            req.path = "/kv_report/activities/user_active";
            break;
        case 4:
            req.path = "/provider/offerwall/callback";
            // A matching signature over whatever the body holds, so that arbitrary bodies get past
            // the signature check to the code behind it.
            req.headers["x-signature"] = HexEncode(HmacSha256(kSecret, req.body));
            break;
        case 5:
            req.path = "/provider/offerwall/callback";
            req.headers["x-signature"] = req.body.substr(0, 64);
            break;
        case 6:
            req.method = "GET";
            // The first 80 bytes become the path and the rest the field list, so a body of 81
            // bytes has a one-byte list.
            req.path = "/json/" + req.body.substr(0, 80);
            req.query["key"] = "fuzzkey";
            req.query["fields"] = req.body.size() > 80 ? req.body.substr(80) : "";
            break;
        case 7:
            req.method = (data[0] & 0x80) ? "GET" : "POST";
            req.path = req.body.substr(0, 100);
            break;
        default:
            req.path = (data[0] & 0x80) ? "/healthz" : "/metrics";
            req.method = "GET";
            break;
    }
    HttpResponse res = world.api->Handle(req);
    switch (res.status) {
        case 200:
        case 400:
        case 401:
        case 403:
        case 404:
        case 405:
        case 409:
        case 413:
            break;
        default:
            std::abort();  // 500 is a bug; 503 cannot happen on a local file
    }
    if (res.contentType == "application/json") {
        // With exceptions switched off, a parse failure comes back as a discarded value and ends
        // in the abort below.
        json body = json::parse(res.body, nullptr, false);
        if (body.is_discarded())
            std::abort();
        // Error answers other than 403 must be objects with both members; contains() is false for
        // arrays and plain values, so those abort as well.
        if (res.status != 200 && res.status != 403 &&
            !(body.contains("code") && body.contains("message")))
            std::abort();
    }
    return 0;
}
