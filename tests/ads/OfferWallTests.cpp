// The device check and the offer wall against the real game server on a loopback port: the
// location answers of its geolocation table through the rule order, the gate and the detection
// window, the adverts the wall replaces, and the whole loop from a local offer to gems.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "ScreensFixture.h"
#include "ServerTestSupport.h"
#include "ads/AdsServices.h"
#include "ads/LocalAdsHost.h"
#include "ads/LocalOfferWallHost.h"
#include "ads/MainThreadDispatcher.h"
#include "ads/OfferWallManager.h"
#include "ads/OfferWallViews.h"
#include "ads/TopOnAdManager.h"
#include "ads/VideoLoadingManager.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "network/DetectionRule.h"
#include "network/GameConfigHelper.h"
#include "network/LocationOperation.h"
#include "network/LoginHelper.h"
#include "network/NetworkManager.h"
#include "network/NetworkSession.h"
#include "network/ServerDataManager.h"
#include "network/ServerRequests.h"
#include "numbers/ProcessState.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/DeviceFacts.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "persistence/state/RemoteConfigHolder.h"
#include "platform/AndroidToolHelper.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "screens/StarExchangeView.h"
#include "shell/widgets/Toast.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

using nlohmann::json;
namespace srv = bz::server;

// SetUp gives this key to both the server's settings and the game's location settings, so queries
// are answered. The rule order test later swaps it for a wrong one to get an error status, and
// searches the log for this exact text.
constexpr const char* kGeoKey = "tstGeoKey000042";
// Reaches the game inside the remote switch config. The login test expects to find it again as the
// wrapper's android_sdk_key.
constexpr const char* kWallKey = "test-wall-sdk-key";

// --- answers of the geolocation service ------------------------------------------------------

TEST(LocationAnswer, UnusableAnswersGiveNoResultAndGoodOnesKeepTheirMembers) {
    // usable tells whether Parse must return a value for the answer. It says nothing about the
    // values inside, which the longer answer below the table checks.
    struct Case {
        const char* answer;
        bool usable;
    };
    // The rows go from text that is not JSON, through JSON that is not an object, to objects
    // without a non-empty string as country code. After those, a known member of the wrong type
    // spoils the whole answer even beside a good country code: an offset of "3600" in quotes is
    // refused, not converted. A null is accepted for offset but not for countryCode.
    const Case cases[] = {
        {"", false},
        {"not json", false},
        {"<html>502 Bad Gateway</html>", false},
        {"[\"DE\"]", false},
        {"\"DE\"", false},
        {"{}", false},
        {R"({"status":"fail","message":"reserved range"})", false},
        {R"({"countryCode":""})", false},
        {R"({"countryCode":null})", false},
        {R"({"countryCode":49})", false},
        {R"({"countryCode":"DE","offset":"3600"})", false},
        {R"({"countryCode":"DE","proxy":"false"})", false},
        {R"({"countryCode":"DE","hosting":1})", false},
        {R"({"countryCode":"DE","lat":[52]})", false},
        {R"({"countryCode":"DE","offset":3600,"proxy":false,"hosting":false})", true},
        // Members the game does not know, and nulls, are left alone.
        {R"({"countryCode":"DE","offset":null,"as":{"x":1},"extra":[1,2]})", true},
        {R"({"countryCode":"DE"} trailing)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocationOutput::Parse(c.answer).has_value(), c.usable) << c.answer;
    }
    // The two raw strings join into one object. Its values differ from what an unread member would
    // likely hold, such as an offset of 19800 and a proxy flag of true, so a member that is
    // silently skipped shows up here.
    const auto r = LocationOutput::Parse(
        R"({"status":"success","countryCode":"IN","offset":19800,"proxy":true,"hosting":false,)"
        R"("city":"Mumbai","lat":19.07})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->countryCode, "IN");
    EXPECT_EQ(r->offset, 19800);
    EXPECT_TRUE(r->proxy);
    EXPECT_FALSE(r->hosting);
    EXPECT_EQ(r->city, "Mumbai");
    // Deeply nested junk is refused without recursing through it.
    EXPECT_FALSE(LocationOutput::Parse(std::string(100000, '[')));
}

// The time zone rule compares whole hours, so an offset such as 5.5 must go to the even neighbour:
// 5.5 gives 6, but 4.5 gives 4. The values 2.49 and 2.51 show that only an exact half gets this
// treatment. For -0.5 the expected 0 also matches a negative zero, since the two compare equal.
TEST(LocationAnswer, HalvesRoundToTheEvenHour) {
    const std::pair<double, double> cases[] = {{5.5, 6},  {2.5, 2},  {-2.5, -2}, {0.5, 0},
                                               {1.5, 2},  {4.5, 4},  {-5.5, -6}, {2.49, 2},
                                               {2.51, 3}, {-0.5, 0}, {7.0, 7}};
    for (auto [value, rounded] : cases) {
        EXPECT_EQ(RoundHalfToEven(value), rounded) << value;
    }
}

TEST(DetectionTexts, EachOutcomeShowsItsSet) {
    // Network has no set of its own and shows the VPN texts. Wrapping the expected text in
    // std::string makes the comparison one of characters instead of pointers.
    EXPECT_EQ(DetectionTextsFor(StateError::Network)->title, std::string("VPN Detected"));
    EXPECT_EQ(DetectionTextsFor(StateError::Vpn)->sprite, std::string("icon_detection_vpn"));
    EXPECT_EQ(DetectionTextsFor(StateError::Emulator)->confirm,
              std::string("I AM NOT A EMULATOR NOW"));
    EXPECT_EQ(DetectionTextsFor(StateError::TimeZone)->title,
              std::string("Time-Zone Mismatched Detected"));
    EXPECT_EQ(DetectionTextsFor(StateError::Country)->sprite, std::string("icon_detection_geo"));
    // Outcomes that block nobody, or are not known yet, have no set. Callers must therefore test
    // for null before they read a text, and the window keeps its earlier texts in that case.
    EXPECT_EQ(DetectionTextsFor(StateError::OK), nullptr);
    EXPECT_EQ(DetectionTextsFor(StateError::Nil), nullptr);
}

// --- the phone utility class on the desktop --------------------------------------------------

class ScopedEnv final {
public:
    // Sets a variable for the life of the object, or removes it when value is null. The old value
    // is copied, since the pointer from getenv may not survive setenv, and it is optional so that
    // a variable that was unset is told apart from one that was empty. The name is kept as a bare
    // pointer and must outlive the object, which string literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back what the constructor found. Nested objects for the same name unwind correctly
    // because locals are destroyed in reverse order.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PhoneFacts, DesktopFactsComeFromTheEnvironmentAndFallBackOnlyWhenUnreadable) {
    using PlatformUtils::AndroidToolHelper;
    // In the usual locale order these two outrank LANG. They stay removed for the whole test so
    // that a setting on the machine running it cannot decide the country in place of LANG.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    {
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(AndroidToolHelper::GetCountry(), "DE");
    }
    {
        // This locale names no region, so the fallback CN is expected, the same as for a missing
        // LANG below.
        ScopedEnv lang("LANG", "C.UTF-8");
        EXPECT_EQ(AndroidToolHelper::GetCountry(), "CN");
    }
    {
        ScopedEnv lang("LANG", nullptr);
        EXPECT_EQ(AndroidToolHelper::GetCountry(), "CN");
    }
    {
        // The network and SIM countries are read from separate variables. With only the SIM one
        // set, the network country still falls back to CN instead of borrowing FR, and the
        // lower-case value comes back in capitals.
        ScopedEnv network("BZ_NETWORK_COUNTRY", nullptr);
        ScopedEnv sim("BZ_SIM_COUNTRY", "fr");
        EXPECT_EQ(AndroidToolHelper::GetNetworkCountry(), "CN");
        EXPECT_EQ(AndroidToolHelper::GetSimCountry(), "FR");
    }
    {
        ScopedEnv emulator("BZ_DEVICE_EMULATOR", nullptr);
        EXPECT_FALSE(AndroidToolHelper::IsEmulator());
    }
    {
        ScopedEnv emulator("BZ_DEVICE_EMULATOR", "1");
        EXPECT_TRUE(AndroidToolHelper::IsEmulator());
    }
    {
        // The system's zone: Kolkata's standard offset is 5 h 30 min, truncated to 5.
        ScopedEnv tz("TZ", "Asia/Kolkata");
        // The C library keeps the zone it read earlier, so a change of TZ made here has to be
        // announced before the zone is asked for.
        tzset();
        EXPECT_EQ(AndroidToolHelper::GetTimezone(), 5);
    }
    // By now the scope above has put TZ back, so this second call returns the process to its own
    // zone. Without it, later tests could still run on Kolkata time.
    tzset();
}

// --- the provider wrapper on a scripted SDK ---------------------------------------------------

class FakePlacement final : public IOfferWallPlacement {
public:
    // Ready and available are separate answers: a request can finish and still bring nothing to
    // show. The test switches them on one after the other to reach each branch of ShowOfferWall.
    bool ready = false;
    bool available = false;
    int requests = 0;
    int shows = 0;
    std::string GetName() const override { return "Offerwall"; }
    void RequestContent() override { ++requests; }
    bool IsContentReady() const override { return ready; }
    bool IsContentAvailable() const override { return available; }
    void ShowContent() override { ++shows; }
};

class FakeWallSdk final : public IOfferWallSdk {
public:
    // CreatePlacement hands out this same object each time, so the test can set its flags and read
    // its counters while the wrapper holds it.
    std::shared_ptr<FakePlacement> placement = std::make_shared<FakePlacement>();
    std::string key;
    std::string user;
    // The listener is dropped, so this SDK reports nothing by itself. The test calls the wrapper's
    // Handle methods where a real SDK would send an event.
    void SetListener(IOfferWallListener*) override {}
    void Connect(const std::string& sdkKey) override { key = sdkKey; }
    // Counts as connected as soon as a key was given, before the success event is handled. The
    // first ShowOfferWall in the test must still report false, because the placement comes only
    // with that event.
    bool IsConnected() const override { return !key.empty(); }
    void SetUserId(const std::string& userId) override { user = userId; }
    std::shared_ptr<IOfferWallPlacement> CreatePlacement(const std::string&) override {
        return placement;
    }
};

TEST(TapjoyWrapper, ShowsOnlyReadyAvailableContentAndPreloadsTheNext) {
    FakeWallSdk sdk;
    // The SDK slot is filled first and the old singleton dropped after it, so the instance created
    // below starts out with the scripted SDK and no placement left from an earlier test.
    SetOfferWallSdk(&sdk);
    TapjoyOfferWallManager::DestroyInstance();
    ServerDataManager::Instance().UserId = "uid-7";
    TapjoyOfferWallManager& wall = TapjoyOfferWallManager::Instance();
    std::vector<bool> reports;
    auto record = [&reports](bool shown) { reports.push_back(shown); };

    wall.Init("sdk-key", "Offerwall");
    EXPECT_EQ(sdk.key, "sdk-key");
    wall.ShowOfferWall(record);  // not connected yet: no placement
    EXPECT_EQ(reports, std::vector<bool>{false});

    // Handling the success passes on the server's user id, obtains the placement and makes the
    // first content request, which brings the counter to 1.
    wall.HandleConnectSuccess();
    EXPECT_EQ(sdk.user, "uid-7");
    EXPECT_EQ(sdk.placement->requests, 1);
    wall.ShowOfferWall(record);  // requested, not ready: asks again
    EXPECT_EQ(sdk.placement->requests, 2);

    sdk.placement->ready = true;
    wall.ShowOfferWall(record);  // ready but nothing to offer: no new request
    EXPECT_EQ(sdk.placement->requests, 2);
    EXPECT_EQ(sdk.placement->shows, 0);

    // With both flags on, the content is shown and a replacement is requested in the same call, so
    // requests goes from 2 to 3.
    sdk.placement->available = true;
    wall.ShowOfferWall(record);
    EXPECT_EQ(sdk.placement->shows, 1);
    EXPECT_EQ(sdk.placement->requests, 3);
    // The show and dismiss events together add two more requests, 3 to 5, so fresh content is on
    // its way after the wall has been closed.
    wall.HandlePlacementContentShow("Offerwall");
    wall.HandlePlacementContentDismiss("Offerwall");
    EXPECT_EQ(sdk.placement->requests, 5);
    wall.ShowOfferWall(nullptr);  // a null callback is skipped
    // One report for each call that had a callback: not connected, not ready and nothing available
    // give false, and the shown one gives true. The call with null adds no entry.
    EXPECT_EQ(reports, (std::vector<bool>{false, false, false, true}));

    // The wrapper goes before the slot is cleared, because the scripted SDK it used is a local of
    // this test and dies at the closing brace.
    TapjoyOfferWallManager::DestroyInstance();
    ServerDataManager::DestroyInstance();
    SetOfferWallSdk(nullptr);
}

// The local wall's own lifecycle, its events on the SDK's thread.
TEST(LocalOfferWallSdk, ConnectsWithAKeyAndHasContentOnlyAfterARequest) {
    // The wall calls these methods on a thread of its own while the test thread waits, hence the
    // mutex. The field thread keeps the id of the last caller, enough to show that events do not
    // come on the test's thread.
    struct Recorder final : IOfferWallListener {
        std::mutex mutex;
        std::vector<std::string> events;
        std::thread::id thread;
        void Add(std::string e) {
            std::lock_guard lock(mutex);
            events.push_back(std::move(e));
            thread = std::this_thread::get_id();
        }
        void OnConnectSuccess() override { Add("connected"); }
        void OnConnectFailure() override { Add("connect failed"); }
        void OnRequestSuccess(const std::string& p) override { Add("request " + p); }
        void OnRequestFailure(const std::string& p, const std::string& e) override {
            Add("request failed " + p + ": " + e);
        }
        void OnContentReady(const std::string& p) override { Add("ready " + p); }
        void OnContentShow(const std::string& p) override { Add("show " + p); }
        void OnContentDismiss(const std::string& p) override { Add("dismiss " + p); }
    } recorder;
    LocalOfferWall wall(LocalOfferWallSettings{});
    wall.SetListener(&recorder);
    auto placement = wall.CreatePlacement("Wall");
    // Requested before any connection, so this must fail with "not connected", and the empty key
    // on the next line must fail the connection too. Both failures are expected as events, in this
    // order.
    placement->RequestContent();
    wall.Connect("");
    // Requests and connections are answered on the other thread. Each group of calls is flushed
    // before its effects are read, otherwise the checks would race with the events.
    wall.Flush();
    EXPECT_FALSE(wall.IsConnected());
    EXPECT_FALSE(placement->IsContentReady());
    wall.Connect("key");
    placement->RequestContent();
    wall.Flush();
    EXPECT_TRUE(placement->IsContentReady());
    EXPECT_TRUE(placement->IsContentAvailable());
    // Without a picture the wall is dismissed at once; shown content is used up.
    placement->ShowContent();
    wall.Flush();
    EXPECT_FALSE(placement->IsContentReady());
    // Read without the mutex, which relies on the Flush above having delivered everything. The
    // list also fixes the order: a request is reported as successful before its content is
    // reported ready.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"request failed Wall: not connected", "connect failed",
                                        "connected", "request Wall", "ready Wall", "show Wall",
                                        "dismiss Wall"}));
    // The game's own objects belong to the main thread, so a listener has to hand these events
    // over before it touches them.
    EXPECT_NE(recorder.thread, std::this_thread::get_id());
    // Default settings hold no offers, and the wall then takes the samples.
    EXPECT_EQ(wall.Offers().size(), LocalOfferWallSettings::SampleOffers().size());
    // The recorder lives on the stack and was handed over as a bare pointer, so it is detached
    // before the locals go away.
    wall.SetListener(nullptr);
}

TEST(LocalOfferWallSdk, SettingsReadOnlyWellFormedOffers) {
    // Of the eight entries two survive. The second "a" loses to the first, and the others fall out
    // for missing tokens, a count of 1000000, a space in the id, no id at all, or not being an
    // object. A bad entry costs only itself: "d", behind all of them, is still read.
    const json doc = json::parse(R"({
        "CallbackUrl": "http://127.0.0.1:9/cb", "ProviderSecret": "s",
        "Offers": [
          {"Id": "a", "Title": "Reach level 5 in a sample game", "Tokens": 40},
          {"Id": "a", "Title": "A second a", "Tokens": 5},
          {"Id": "b", "Title": "No tokens"},
          {"Id": "c", "Title": "Too many", "Tokens": 1000000},
          {"Id": "has space", "Title": "Bad id", "Tokens": 5},
          {"Title": "No id", "Tokens": 5},
          "not an object",
          {"Id": "d", "Title": "Fine", "Tokens": 7, "Detail": "x", "Icon": "Atlas/A:b"}
        ]})");
    const LocalOfferWallSettings s = LocalOfferWallSettings::FromJson(doc, {});
    EXPECT_EQ(s.callbackUrl, "http://127.0.0.1:9/cb");
    // Fatal on purpose, since the next lines index into the list. The 40 tokens then prove that
    // the first of the two entries named "a" was kept.
    ASSERT_EQ(s.offers.size(), 2u);
    EXPECT_EQ(s.offers[0].id, "a");
    EXPECT_EQ(s.offers[0].tokens, 40);
    EXPECT_EQ(s.offers[1].id, "d");
    // No usable offer leaves the list empty, and the wall then shows its samples.
    EXPECT_EQ(LocalOfferWallSettings::FromJson(json{{"Offers", json::array()}}, {}).offers.size(),
              0u);
}

// --- the game against the real server --------------------------------------------------------

class FakeFacts final : public IDeviceFacts {
public:
    // These two are changed from case to case. Their defaults match the geolocation answer of
    // SetUp, DE with an offset of 3600 seconds, which is one hour, so an untouched fixture passes
    // the check.
    std::string country = "DE";
    int32_t timeZone = 1;
    std::string AppPkg() const override { return "com.balloonzoo.game"; }
    std::string AppId() const override { return "test-app"; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string Country() const override { return country; }
    std::string Language() const override { return "de"; }
    int32_t TimeZone() const override { return timeZone; }
    std::string OsVersion() const override { return "Linux"; }
    std::string DeviceModel() const override { return "Desktop"; }
    std::string DeviceName() const override { return "test"; }
};

// Every log line written while it lives.
class LogLines final {
public:
    // spdlog's base_sink takes its own mutex around sink_it_, but Containing reads from outside
    // that call, so the list has a second one. The payload is only a view into the logger's buffer
    // and has to be copied. It is the bare message, without time or level.
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        std::mutex linesMutex;
        std::vector<std::string> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(linesMutex);
            lines.emplace_back(msg.payload.data(), msg.payload.size());
        }
        void flush_() override {}
    };
    // The level drops to trace for the object's lifetime. At the usual level a key written in a
    // debug line would never reach the sink, and the search for it would prove nothing.
    LogLines() : sink_(std::make_shared<Sink>()) {
        spdlog::default_logger()->sinks().push_back(sink_);
        level_ = spdlog::default_logger()->level();
        spdlog::default_logger()->set_level(spdlog::level::trace);
    }
    // Takes out only its own sink and restores the level that was in force before, leaving any
    // other sinks of the shared default logger in place.
    ~LogLines() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        spdlog::default_logger()->set_level(level_);
    }
    // Returns copies made under the lock, so the result stays valid while other threads go on
    // logging.
    std::vector<std::string> Containing(const std::string& text) const {
        std::lock_guard lock(sink_->linesMutex);
        std::vector<std::string> out;
        for (const auto& line : sink_->lines) {
            if (line.find(text) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

private:
    std::shared_ptr<Sink> sink_;
    spdlog::level::level_enum level_;
};

// A fresh process: every singleton, service slot, static holder and the clock forgotten.
void ResetState() {
    ResetProcessState();
}

// Builds the switch part of the remote config with the wall turned on. SetUp sends it through the
// server, while the rule order test parses it straight into ServerDataManager.
json Switches(bool vpn, bool country, bool timezone, bool simulator) {
    return json{{"VpnCheck", vpn},
                {"CountryCheck", country},
                {"TimezoneCheck", timezone},
                {"SimulatorCheck", simulator},
                {"OfferWall",
                 {{"Platform", "tapjoy"},
                  {"APIKey", kWallKey},
                  {"Placement", "Offerwall"},
                  {"IsOn", true}}}};
}

// Runs the game and the server in one process. SetUp prepares the server and the services but
// starts no game, so a test can still change the remote config before it calls Start. The server's
// answers can be changed later as well, through SetGeo.
class OfferWallGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL's dummy video driver needs no display, so the suite also runs on a machine without a
        // screen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
    }

    void SetUp() override {
        const auto data = std::filesystem::temp_directory_path() / "bz_offer_wall";
        std::filesystem::create_directories(data);
        // Must come before everything below: it forgets singletons and service slots, so anything
        // configured earlier would be lost again.
        ResetState();
        // Preferences are kept in memory, so what one test saves is not found by the next.
        PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), data,
                                                 "0123456789abcdef0123456789abcdef");
        // The hooks live on the instances the reset made again.
        InstallAdsServices();
        // A fixed seed makes the random choices of the game repeat from run to run.
        SharedRandom().Seed(3);
        SetClock(&clock);
        SetDeviceFacts(&facts);
        PlatformUtils::AndroidToolHelper::SetFacts(&phone);
        SetVideoAds(&video);
        SetInterstitialAds(&interstitial);

        srv::ServerSettings settings = srv::test::TestSettings();
        settings.geoApiKey = kGeoKey;
        // Started before the game's network settings are written, because its port is part of
        // every address below.
        server = std::make_unique<srv::test::LocalServer>(
            srv::test::FreshStore("sqlite", serverDir), settings);
        // The second argument names the two advert placements the wall takes over, one rewarded
        // video and one interstitial. A placement that is not listed here, such as
        // Video_MainFreeCoins, keeps its normal advert.
        SetRemoteConfig(Switches(true, true, true, true),
                        {{"Video_MainFreeGems", true}, {"Inter_MainMergeAnimal", true}});
        SetGeo({{"countryCode", "DE"}, {"offset", 3600}, {"proxy", false}, {"hosting", false}});

        NetworkConfig config;
        // The development and production domains both point at the local server, so the game
        // reaches it whichever of the two it picks.
        config.DevServerDomain = config.ProServerDomain = Domain();
        config.ApplicationId = "test-app";
        config.SecretKey = srv::test::kPassphrase;
        NetworkConfigLoader::Instance().SetConfig(config);
        // Location queries go to the same local server, carrying the key its settings were given.
        LocationConfig::SetOverride(LocationServiceSettings{"http://" + Domain(), kGeoKey});
        LocalOfferWallSettings wall;
        // The wall reports finished offers straight to the server, signed with the secret of the
        // server's test settings. With another secret the server would answer 401, as the last
        // test shows, and no offer would be credited.
        wall.callbackUrl = "http://" + Domain() + LocalOfferWallConfig::CallbackRoute;
        wall.providerSecret = srv::test::kProviderSecret;
        ResetLocalWall(wall);
    }

    void TearDown() override {
        // Goes backwards through what Start built: the driver refers to the loop and the backend,
        // and they all work on the app's world, so the app goes last of these. The service slots
        // are cleared after the game is gone, because they point at members of this fixture. The
        // server stops at the very end, so it is still there while the session closes.
        session.reset();
        driver.reset();
        loop.reset();
        backend.reset();
        renderer.reset();
        app.reset();
        ResetState();
        SetVideoAds(nullptr);
        SetInterstitialAds(nullptr);
        SetDeviceFacts(nullptr);
        PlatformUtils::AndroidToolHelper::SetFacts(nullptr);
        SetClock(nullptr);
        server.reset();
    }

    std::string Domain() const { return "127.0.0.1:" + std::to_string(server->Port()); }

    void SetRemoteConfig(const json& switches, const json& adUnits) {
        // The advert list sits under custom_config and the switches beside it. The object goes
        // through text and ParseRemoteConfig, so the server's own reader is exercised as well.
        const json config{{"switch_config", switches},
                          {"custom_config", {{"AdUnitOWTest", adUnits}}}};
        server->GetApi().SetRemoteConfig(srv::ParseRemoteConfig(config.dump()));
    }
    // The stand-in answers this for the game's own address.
    void SetGeo(const json& answer) {
        // The table holds only its fallback, so the answer does not depend on which loopback
        // address the query appears to come from.
        srv::GeoTable table;
        table.fallback = answer;
        server->GetApi().SetGeoTable(std::move(table));
    }

    // A returning player's game with the real server session; the login has succeeded.
    void Start() {
        // The saved progress has to be in place before the app is built, since it is what makes
        // this a returning player. The 250 gems are the starting point for the 350 expected after
        // the exchange.
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(4);
        CommonDataCollection::SetGameUnlockLv(4);
        CommonDataCollection::SetGridsCount(6);
        CommonDataCollection::SetGems(250);
        // The last visit is set to this moment, so no time away is left to be rewarded.
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        app = std::make_unique<GameApp>();
        clock.SetWorld(&app->GetWorld());
        app->Build();
        // The session needs the GameManager node, and the result of Find is used without a null
        // check, so this can only follow Build.
        session = std::make_unique<NetworkSession>(*app->GetWorld().Find("GameManager"));
        backend = std::make_unique<HeadlessBackend>(app->GetWorld());
        loop = std::make_unique<Loop>(app->GetWorld(), &clock);
        driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
        app->RegisterDriverCommands(*driver);
        // The login is a real request, so it is awaited in real time. The wait after it only
        // advances game time until the main window is up. A failed assertion here leaves Start but
        // not the test that called it.
        ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); }));
        Run("wait 2.5");
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("MergeView")) << Run("windows");
    }

    std::string Run(const std::string& line) {
        std::ostringstream out;
        std::ostringstream err;
        // A refused command is recorded as a failure with its error text, and the test goes on, so
        // a mistyped path in a press shows up at its own line.
        EXPECT_TRUE(driver->RunLine(line, out, err)) << line << ": " << err.str();
        return out.str();
    }

    // Short game frames with real pauses, for answers that come over the wire.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        // The limit is measured in real time while each round moves the game by 0.02 s and sleeps
        // about 2 ms, so game time can run well ahead of the wall clock. Flushing the fake video
        // each round lets its callbacks arrive. After the deadline the condition is tried one last
        // time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            video.Flush();
            app->GetWorld().Step(0.02f);
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool Settle() {
        return PumpUntil([] {
            // Both counts must be zero at the same moment: an answer may have left the network but
            // still wait for its turn on the main thread. At least one frame is stepped before the
            // first look.
            return NetworkManager::Instance().InFlightCount() == 0 &&
                   MainThreadDispatcher::Pending() == 0;
        });
    }
    // One finished device check from a fresh outcome.
    StateError Check() {
        // Nil is set first because the end of the check is recognised by the outcome leaving it. A
        // query that fails writes no outcome and would run into the time limit here, so failures
        // are tested without this helper.
        OfferWallManager::ErrorType = StateError::Nil;
        OfferWallManager::CheckUserStateUnBlocked();
        EXPECT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType != StateError::Nil; }));
        return OfferWallManager::ErrorType;
    }
    bool ContentReady() {
        // The placement is null until the wall has connected, and remains so when the wall is
        // switched off.
        auto& placement = TapjoyOfferWallManager::Instance().tJPlacement;
        return placement && placement->IsContentReady();
    }
    int64_t ServerCredits() {
        auto user = server->GetApi().GetStore().FindUser(ServerDataManager::Instance().UserId);
        // The -1 keeps an unknown user apart from one whose balance is zero.
        return user ? user->credits : -1;
    }

    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        // The search can also return toasts whose nodes are inactive, so each is kept only if it
        // is active up through its parents. A message that has already gone does not count as
        // shown.
        for (Toast* toast : app->GetWorld().FindComponents<Toast>(true)) {
            if (toast->_Content && toast->GetNode().ActiveInHierarchy()) {
                out.push_back(toast->_Content->text);
            }
        }
        return out;
    }
    bool ToastShown(const std::string& text) {
        const auto all = Toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool IsOpen(const char* window) { return UIManager::Instance().IsWindowOpened(window); }

    void Shot(const std::string& name) {
        // The renderer is made on first use, so tests that take no picture do not pay for it. The
        // frame is drawn every time, and a file is written only if BZ_LOOK_SHOTS names a
        // directory.
        if (!renderer) {
            renderer = std::make_unique<HeadlessRenderer>();
        }
        ASSERT_TRUE(renderer->Ok()) << SDL_GetError();
        renderer->Draw(app->GetWorld());
        const char* dir = std::getenv("BZ_LOOK_SHOTS");
        if (dir != nullptr && *dir != '\0') {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(renderer->Screenshot(
                app->GetWorld(), (std::filesystem::path(dir) / (name + ".png")).string()));
        }
    }

    // Declared ahead of the server whose database lies in it. Members are destroyed in reverse
    // order, so the directory outlives the store.
    srv::test::TempDir serverDir;
    std::unique_ptr<srv::test::LocalServer> server;
    FakeFacts facts;
    PlatformUtils::FakePhoneFacts phone;
    FakeVideoAds video;
    FakeInterstitialAds interstitial;
    EngineClock clock{EngineClock::Mode::Virtual};
    std::unique_ptr<GameApp> app;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<HeadlessRenderer> renderer;
};

TEST_F(OfferWallGame, TheLoginStartsTheWallAndTheCheck) {
    Start();
    EXPECT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
    EXPECT_TRUE(PumpUntil([this] { return ContentReady(); }));
    EXPECT_EQ(TapjoyOfferWallManager::Instance().android_sdk_key, kWallKey);
    EXPECT_EQ(TapjoyOfferWallManager::Instance().tJPlacement->GetName(), "Offerwall");
    // The provider credits offers to the server's user id.
    EXPECT_EQ(LocalWall().UserId(), ServerDataManager::Instance().UserId);
    // The check stores the country of the geolocation answer, so DE here shows that the answer was
    // read and not merely that the outcome was OK.
    EXPECT_EQ(CommonDataCollection::NetworkCountry(), "DE");
}

// Each rule in its order, on answers of the server's geolocation table.
TEST_F(OfferWallGame, TheRuleOrderDecidesEachOutcome) {
    // Created before the login so that the very first location query is also among the recorded
    // lines.
    LogLines logs;
    Start();
    // The check started by the login has to be over first. Its late answer could otherwise
    // overwrite the outcome of one of the cases below.
    ASSERT_TRUE(Settle());
    struct Case {
        const char* what;
        json geo;
        json switches;
        std::string country;
        int32_t timeZone;
        bool emulator;
        StateError expected;
    };
    const json all = Switches(true, true, true, true);
    // Copies the full set and turns off one check, so each such case shows that this one rule is
    // skipped while the others still apply.
    auto without = [&all](const char* name) {
        json s = all;
        s[name] = false;
        return s;
    };
    auto geo = [](const char* code, int offset, bool proxy = false, bool hosting = false) {
        return json{
            {"countryCode", code}, {"offset", offset}, {"proxy", proxy}, {"hosting", hosting}};
    };
    // The order is VPN, country, time zone, emulator, and the first rule that applies wins. For
    // the time zone the offset in hours is rounded to even and may differ from the device by at
    // most 2. 19800 s is 5.5 h and becomes 6; on +3 that is 3 off, where cutting to 5 would have
    // passed. 9000 s is 2.5 h and becomes 2, which passes on 0, where rounding up to 3 would have
    // failed.
    const Case cases[] = {
        {"proxy", geo("DE", 3600, true), all, "DE", 1, false, StateError::Vpn},
        {"hosting", geo("DE", 3600, false, true), all, "DE", 1, false, StateError::Vpn},
        {"proxy, VPN check off", geo("DE", 3600, true), without("VpnCheck"), "DE", 1, false,
         StateError::OK},
        {"VPN before country", geo("US", -28800, true), all, "DE", 1, false, StateError::Vpn},
        {"country", geo("US", 3600), all, "DE", 1, false, StateError::Country},
        {"country, exact case", geo("de", 3600), all, "DE", 1, false, StateError::Country},
        {"country, check off", geo("US", 3600), without("CountryCheck"), "DE", 1, false,
         StateError::OK},
        {"country before time zone", geo("IN", 19800), all, "DE", 1, false, StateError::Country},
        {"+5:30 on +5: 5.5 rounds to 6", geo("IN", 19800), all, "IN", 5, false, StateError::OK},
        {"+5:30 on +4: 6 - 4 = 2", geo("IN", 19800), all, "IN", 4, false, StateError::OK},
        {"+5:30 on +3: 3 h off", geo("IN", 19800), all, "IN", 3, false, StateError::TimeZone},
        {"+2:30 on 0: 2.5 rounds to 2", geo("DE", 9000), all, "DE", 0, false, StateError::OK},
        {"-2:30 on 0: -2.5 rounds to -2", geo("DE", -9000), all, "DE", 0, false, StateError::OK},
        {"+4:30 on +2: 4.5 rounds to 4", geo("DE", 16200), all, "DE", 2, false, StateError::OK},
        {"+3 on 0: 3 h off", geo("DE", 10800), all, "DE", 0, false, StateError::TimeZone},
        {"-2 on 0: 2 h is still fine", geo("DE", -7200), all, "DE", 0, false, StateError::OK},
        {"-8 on +1", geo("US", -28800), all, "US", 1, false, StateError::TimeZone},
        {"time zone, check off", geo("US", -28800), without("TimezoneCheck"), "US", 1, false,
         StateError::OK},
        {"time zone before emulator", geo("DE", 10800), all, "DE", 0, true, StateError::TimeZone},
        {"emulator", geo("DE", 3600), all, "DE", 1, true, StateError::Emulator},
        {"emulator, check off", geo("DE", 3600), without("SimulatorCheck"), "DE", 1, true,
         StateError::OK},
        {"every check off", geo("US", -28800, true, true), Switches(false, false, false, false),
         "DE", 1, true, StateError::OK},
        {"no country code", json{{"status", "fail"}, {"message", "reserved range"}}, all, "DE", 1,
         false, StateError::Network},
        {"fine", geo("DE", 3600), all, "DE", 1, false, StateError::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGeo(c.geo);
        // The switches are set directly, so each case takes effect without another login.
        GameSwitchConfig switches = ReadGameSwitchConfig(c.switches);
        ServerDataManager::Instance().SetSwitchConfig(switches);
        facts.country = c.country;
        facts.timeZone = c.timeZone;
        phone.emulator = c.emulator;
        // Names are compared instead of the enum values, so a failure prints which outcome came
        // and which was due.
        EXPECT_EQ(StateErrorName(Check()), StateErrorName(c.expected));
    }

    // A failed query keeps the last outcome: no answer at all, and an error status.
    ASSERT_EQ(OfferWallManager::ErrorType, StateError::OK);
    // Nothing is expected to answer on this port, so the query ends without a reply. The outcome
    // cannot be awaited, as it should not change, so the test waits for the network to go quiet.
    LocationConfig::SetOverride(LocationServiceSettings{"http://127.0.0.1:1", kGeoKey});
    OfferWallManager::CheckUserStateUnBlocked();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(OfferWallManager::ErrorType, StateError::OK);
    LocationConfig::SetOverride(LocationServiceSettings{"http://" + Domain(), "wrongKey0000000"});
    // The answer now reports a proxy. Had the server accepted the wrong key, the outcome would
    // have become Vpn, so a remaining OK shows that the error reply was not used.
    SetGeo(geo("DE", 3600, true));
    OfferWallManager::CheckUserStateUnBlocked();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(OfferWallManager::ErrorType, StateError::OK);
    EXPECT_FALSE(logs.Containing("Error message: ").empty());

    // The key went out in every query and into no log line.
    EXPECT_TRUE(logs.Containing(kGeoKey).empty()) << logs.Containing(kGeoKey).front();
    // Guards the search above: lines about the location query do exist, so the missing key is not
    // simply a result of nothing being logged.
    EXPECT_FALSE(logs.Containing("/json/").empty());
}

TEST_F(OfferWallGame, TheGateLetsThroughAsksAgainOrExplains) {
    Start();
    ASSERT_TRUE(Settle());
    UIManager& ui = UIManager::Instance();

    OfferWallManager::ErrorType = StateError::OK;
    // Despite its name, CheckUserStateBlocked returns true when the player may go on. For OK it
    // does so without a toast or a window.
    EXPECT_TRUE(OfferWallManager::CheckUserStateBlocked());
    Run("wait 0.3");
    EXPECT_TRUE(Toasts().empty());
    EXPECT_FALSE(IsOpen(WindowID::DetectionView));

    // No result yet: the toast, and a new check whose result the next press uses.
    OfferWallManager::ErrorType = StateError::Nil;
    EXPECT_FALSE(OfferWallManager::CheckUserStateBlocked());
    Run("wait 0.3");
    EXPECT_TRUE(ToastShown("No ads available now!")) << testing::PrintToString(Toasts());
    EXPECT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
    EXPECT_TRUE(OfferWallManager::CheckUserStateBlocked());

    // A known bad outcome returns false like Nil does, but opens the explanation window instead of
    // the toast.
    OfferWallManager::ErrorType = StateError::Vpn;
    EXPECT_FALSE(OfferWallManager::CheckUserStateBlocked());
    Run("wait 0.5");
    EXPECT_TRUE(ui.IsOpenAtLayer(WindowID::DetectionView, UILayer::OVERLAY_UPPER))
        << Run("windows");
}

TEST_F(OfferWallGame, TheDetectionWindowShowsTheSetOfTheOutcomeAndChecksAgainOnConfirm) {
    Start();
    ASSERT_TRUE(Settle());
    UIManager& ui = UIManager::Instance();
    struct Case {
        StateError error;
        const char* title;
        const char* content;
        const char* confirm;
        const char* sprite;
    };
    // Five outcomes share three sets: Network reads like Vpn, and Country like TimeZone. The full
    // texts are spelled out for each, so a change to one set is caught for both of its outcomes.
    const Case cases[] = {
        {StateError::Network, "VPN Detected",
         "VPNs are not allowed. Please disconnect from your VPN and relaunch.",
         "I HAVE DISCONNECTED THE VPN", "icon_detection_vpn"},
        {StateError::Vpn, "VPN Detected",
         "VPNs are not allowed. Please disconnect from your VPN and relaunch.",
         "I HAVE DISCONNECTED THE VPN", "icon_detection_vpn"},
        {StateError::Emulator, "Emulator Detected",
         "Emulators are not allowed. Please make sure that you are not using the emulators.",
         "I AM NOT A EMULATOR NOW", "icon_detection_simulator"},
        {StateError::TimeZone, "Time-Zone Mismatched Detected",
         "Please make sure that you are using the real time zone and location.",
         "I HAVE CHECKED IT", "icon_detection_geo"},
        {StateError::Country, "Time-Zone Mismatched Detected",
         "Please make sure that you are using the real time zone and location.",
         "I HAVE CHECKED IT", "icon_detection_geo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StateErrorName(c.error));
        // The outcome is written directly, so no query is needed and each set is reached through
        // the gate just as a player would reach it.
        OfferWallManager::ErrorType = c.error;
        ASSERT_FALSE(OfferWallManager::CheckUserStateBlocked());
        Run("wait 0.5");
        auto* view = ui.GetOpenedWindowComponent<DetectionView>(WindowID::DetectionView);
        ASSERT_NE(view, nullptr) << Run("windows");
        EXPECT_EQ(view->_Header->text, c.title);
        EXPECT_EQ(view->_Desc->text, c.content);
        EXPECT_EQ(view->_Acclaimation->text, c.confirm);
        EXPECT_EQ(view->_Sprite->sprite.ToString(),
                  std::string("Atlas/DetectionViewAtlas:") + c.sprite);
        // One picture for each distinct set. Network and Country would only repeat two of them.
        if (c.error == StateError::Vpn || c.error == StateError::Emulator ||
            c.error == StateError::TimeZone) {
            Shot(std::string("DetectionView_") + StateErrorName(c.error).data());
        }
        Run("press DetectionView/_BtnClose");
        Run("wait 0.5");
        EXPECT_FALSE(IsOpen(WindowID::DetectionView));
    }

    // An outcome without a set leaves the texts as they were.
    OfferWallManager::ErrorType = StateError::OK;
    // Opened directly, because the gate lets OK pass and would never open it. The header still
    // holds the text of Country, the last row of the table, which shows that the view is used
    // again and not reset.
    ui.OpenWindow(WindowID::DetectionView, UILayer::OVERLAY_UPPER);
    Run("wait 0.5");
    auto* view = ui.GetOpenedWindowComponent<DetectionView>(WindowID::DetectionView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_Header->text, "Time-Zone Mismatched Detected");
    ui.CloseWindow(WindowID::DetectionView);
    Run("wait 0.5");

    // Confirm: a new check (which now passes) and the window closes.
    OfferWallManager::ErrorType = StateError::Emulator;
    ASSERT_FALSE(OfferWallManager::CheckUserStateBlocked());
    Run("wait 0.5");
    Run("press DetectionView/_BtnConfirm");
    Run("wait 0.5");
    EXPECT_FALSE(IsOpen(WindowID::DetectionView));
    EXPECT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
}

TEST_F(OfferWallGame, ListedPlacementsShowTheWallOnlyForAPassedCheck) {
    Start();
    // Both are needed before the wall can replace an advert: a passed check and loaded content.
    // Without the wait the first PlayAds could find either one missing.
    ASSERT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
    ASSERT_TRUE(PumpUntil([this] { return ContentReady(); }));

    // The rewarded video of a listed placement: the wall, and the reward when it reports.
    int completed = 0;
    bool flag = false;
    // The callback sets the flag and the counter together, so once the counter reads 1 the flag is
    // valid. The video count of 0 then shows that the reward came from the wall.
    AdsService().PlayAds(
        "Video_MainFreeGems", [&](bool f) { ++completed, flag = f; }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return completed == 1; }));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(IsOpen(WindowID::OfferWallView)) << Run("windows");
    EXPECT_EQ(video.shows, 0);
    Run("press OfferWallView/_BtnClose");
    // Shown content is used up, so the next listed placement needs the replacement to have
    // arrived. Waiting for the window alone would leave that to chance.
    ASSERT_TRUE(PumpUntil([this] { return ContentReady() && !IsOpen(WindowID::OfferWallView); }));

    // A placement the server does not list plays its video.
    video.ready = true;
    AdsService().PlayAds(
        "Video_MainFreeCoins", [&](bool) { ++completed; }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return completed == 2; }));
    EXPECT_EQ(video.shows, 1);
    EXPECT_FALSE(IsOpen(WindowID::OfferWallView));

    // A listed interstitial shows the wall instead.
    TopOnAdManager::Instance().InterstitialAdsTopOn.ShowAds("Inter_MainMergeAnimal");
    ASSERT_TRUE(PumpUntil([this] { return IsOpen(WindowID::OfferWallView); }));
    Run("press OfferWallView/_BtnClose");
    ASSERT_TRUE(PumpUntil([this] { return ContentReady() && !IsOpen(WindowID::OfferWallView); }));

    // With the check at Vpn the listed placement plays a normal video.
    OfferWallManager::ErrorType = StateError::Vpn;
    AdsService().PlayAds(
        "Video_MainFreeGems", [&](bool) { ++completed; }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return completed == 3; }));
    EXPECT_EQ(video.shows, 2);
    EXPECT_FALSE(IsOpen(WindowID::OfferWallView));
}

TEST_F(OfferWallGame, AWallSwitchedOffShowsNothingAndReportsFalse) {
    json switches = Switches(true, true, true, true);
    switches["OfferWall"]["IsOn"] = false;
    // Has to come before Start, because the game takes these switches over when it logs in.
    SetRemoteConfig(switches, json::object());
    Start();
    ASSERT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
    EXPECT_EQ(TapjoyOfferWallManager::Instance().tJPlacement, nullptr);
    // Optional, so that a callback that was never called is told apart from one that reported
    // false. It is read right after the call, so the report must come at once and not on a later
    // frame.
    std::optional<bool> shown;
    OfferWallManager::ShowOfferWall([&](bool s) { shown = s; });
    EXPECT_EQ(shown, false);
    // The settings button passes the gate and still shows nothing.
    UIManager::Instance().OpenWindow(WindowID::SettingView, UILayer::OVERLAY_UPPER);
    Run("wait 0.5");
    Run("press SettingView/_BtnOW");
    Run("wait 0.5");
    EXPECT_FALSE(IsOpen(WindowID::OfferWallView));
    EXPECT_FALSE(OfferWallManager::ShouldAdUnitDisplayOfferWall("Video_MainFreeGems"));
}

// The whole loop on one machine: an offer on the local wall, the server's credit, the
// exchange window's new balance, exactly that many gems once.
TEST_F(OfferWallGame, AnOfferOnTheWallBecomesGemsOnce) {
    Start();
    ASSERT_TRUE(PumpUntil([] { return OfferWallManager::ErrorType == StateError::OK; }));
    ASSERT_TRUE(PumpUntil([this] { return ContentReady(); }));
    EXPECT_EQ(ServerDataManager::Instance().Tokens, 0);
    UIManager& ui = UIManager::Instance();

    ui.OpenWindow(WindowID::SettingView, UILayer::OVERLAY_UPPER);
    Run("wait 0.5");
    Run("press SettingView/_BtnOW");
    ASSERT_TRUE(PumpUntil([this] { return IsOpen(WindowID::OfferWallView); })) << Run("windows");
    Run("wait 0.5");
    auto* wall = ui.GetOpenedWindowComponent<OfferWallView>(WindowID::OfferWallView);
    ASSERT_NE(wall, nullptr);
    // Rows are found by offer id, the same id that forms the node name Offer_sample-level-5 in the
    // press below.
    Node* level5 = wall->RowOf("sample-level-5");
    ASSERT_NE(level5, nullptr);
    EXPECT_EQ(level5->Find("Title")->GetComponent<Text>()->text, "Reach level 5 in a sample game");
    EXPECT_EQ(level5->Find("BtnDo/Label")->GetComponent<Text>()->text, "40 tokens");
    Shot("OfferWallView");

    Run("press OfferWallView/_Content/Offer_sample-level-5/BtnDo");
    ASSERT_TRUE(PumpUntil([] { return LocalWall().IsCompleted("sample-level-5"); }));
    Run("press OfferWallView/_Content/Offer_sample-puzzle-install/BtnDo");
    ASSERT_TRUE(PumpUntil([] { return LocalWall().IsCompleted("sample-puzzle-install"); }));
    // A completed offer still has news to deliver: Flush lets the wall's thread finish, and the
    // short wait gives the main thread the frames to update the window.
    LocalWall().Flush();
    Run("wait 0.3");
    // The first offer brings 40 tokens and the second the other 60. The server's balance and the
    // window's own sum are counted separately and have to agree.
    EXPECT_EQ(ServerCredits(), 100);
    EXPECT_EQ(wall->EarnedThisVisit(), 100);
    EXPECT_EQ(level5->Find("BtnDo/Label")->GetComponent<Text>()->text, "DONE");
    Shot("OfferWallView_Credited");
    // A done offer cannot be pressed, nor is it sent again.
    EXPECT_FALSE(level5->Find("BtnDo")->GetComponent<Button>()->interactable);
    // Calls the handler itself, going around the disabled button, to show that the offer is also
    // refused behind it.
    wall->OnOfferClick("sample-level-5");
    LocalWall().Flush();
    EXPECT_EQ(ServerCredits(), 100);

    // A replayed callback and a forged one credit nothing.
    const std::string uid = ServerDataManager::Instance().UserId;
    // Uses the same transaction id the wall derived for this user and offer, and the right secret.
    // The signature is therefore valid, and only the id tells the server that this credit was
    // already given.
    const std::string replay = json{
        {"transaction_id", LocalOfferWall::TransactionId(uid, "sample-level-5")},
        {"uid", uid},
        {"amount", 40}}.dump();
    auto http = server->Client();
    auto again =
        http.Post(LocalOfferWallConfig::CallbackRoute,
                  {{"X-Signature", LocalOfferWall::SignBody(srv::test::kProviderSecret, replay)}},
                  replay, "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(json::parse(again->body)["status"], "duplicate");
    // Has a new id and a large amount, but is signed with another secret, so it is turned away
    // with 401 before its content can matter. The signature covers the exact bytes sent, which is
    // why the body is built once and used for both.
    const std::string forged =
        json{{"transaction_id", "forged-1"}, {"uid", uid}, {"amount", 5000}}.dump();
    auto bad = http.Post(LocalOfferWallConfig::CallbackRoute,
                         {{"X-Signature", LocalOfferWall::SignBody("not the secret", forged)}},
                         forged, "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 401);
    EXPECT_EQ(ServerCredits(), 100);

    // Back in the game: the exchange window shows the new balance and turns it into gems.
    Run("press OfferWallView/_BtnClose");
    Run("wait 0.5");
    EXPECT_FALSE(IsOpen(WindowID::OfferWallView));
    // The settings window stayed open under the wall, so its exchange button can be pressed
    // directly. Pressing it also closes that window.
    Run("press SettingView/_BtnExchange");
    ASSERT_TRUE(PumpUntil([] { return ServerDataManager::Instance().Tokens == 100; }));
    Run("wait 0.5");
    EXPECT_FALSE(IsOpen(WindowID::SettingView));
    auto* exchange = ui.GetOpenedWindowComponent<StarExchangeView>(WindowID::StarExchangeView);
    ASSERT_NE(exchange, nullptr) << Run("windows");
    // Tokens turn into gems one for one, so both numbers read 100.
    EXPECT_EQ(exchange->_StarsNum->text, "100");
    EXPECT_EQ(exchange->_GemsNum->text, "100");
    Shot("StarExchangeView_AfterOffers");
    Run("press StarExchangeView/_BtnConfirm");
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    // The 250 gems from Start plus the 100 exchanged. The server's balance drops to 0 in the same
    // step, so the tokens cannot be used twice.
    EXPECT_EQ(CommonDataCollection::Gems(), 350);
    EXPECT_TRUE(ToastShown("You have claimed 100 gems!")) << testing::PrintToString(Toasts());
    EXPECT_EQ(ServerCredits(), 0);

    // Once: the window opened again reads the empty balance and refuses.
    StarExchangeView::Open();
    ASSERT_TRUE(PumpUntil([] { return ServerDataManager::Instance().Tokens == 0; }));
    Run("wait 0.5");
    Run("press StarExchangeView/_BtnConfirm");
    ASSERT_TRUE(Settle());
    // After the claimed toast has had its turn.
    for (int i = 0; i < 20 && !ToastShown("You need a minimum of 50 gems to exchange!"); ++i) {
        Run("wait 0.25");
    }
    EXPECT_TRUE(ToastShown("You need a minimum of 50 gems to exchange!"))
        << testing::PrintToString(Toasts());
    EXPECT_EQ(CommonDataCollection::Gems(), 350);
    // The server's books must show one credit total and one exchange total of 100 each. Had the
    // repeated or the forged callback been booked, credited would be higher even with a correct
    // balance on screen.
    const auto books = server->GetApi().GetStore().Audit();
    EXPECT_TRUE(books.Balanced());
    EXPECT_EQ(books.credited, 100);
    EXPECT_EQ(books.exchanged, 100);
}

}  // namespace
}  // namespace bz::test
