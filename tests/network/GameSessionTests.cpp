// The server session inside the running game: the login at start, the exchange window and the
// activity report on returning to the foreground.
#include <SDL.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "NetworkFixture.h"
#include "ads/VideoLoadingManager.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "network/GameConfigHelper.h"
#include "network/LoginHelper.h"
#include "network/NetworkManager.h"
#include "network/NetworkSession.h"
#include "network/ServerDataManager.h"
#include "network/ServerRequests.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"
#include "persistence/RemoteConfigHolder.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "screens/StarExchangeView.h"
#include "shell/GameApp.h"
#include "shell/Toast.h"
#include "shell/UIManager.h"
#include "support/GameHarness.h"

namespace bz::test {
namespace {

constexpr const char* kExchange = "/protected/kv_game_acts/zorvik_arena/consume_tokens";
constexpr const char* kActive = "/kv_report/activities/user_active";

class GameSessionTest : public GameHarness {
protected:
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

    void RegisterComponents() override {
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
    }
    void OnBuilt() override {
        session = std::make_unique<NetworkSession>(*GetWorld().Find("GameManager"));
    }

    void SetUp() override {
        GameHarness::SetUp();
        SharedRandom().Seed(3);
        NetworkConfig config;
        config.DevServerDomain = config.ProServerDomain = server.Domain();
        config.ApplicationId = "test-app";
        config.SecretKey = kPassphrase;
        NetworkConfigLoader::Instance().SetConfig(config);
    }

    void TearDown() override {
        session.reset();
        GameHarness::TearDown();
    }

    // A returning player's game, started with the real server session.
    // With loginHeld the login answer waits for loginRelease.
    void Start(int credits, bool loginHeld = false) {
        const int64_t serverNowMs = SystemClock().UtcMilliseconds();
        auto release = loginRelease;
        ServeLogins(server, [credits, serverNowMs, loginHeld, release](const RecordedRequest& r) {
            for (int i = 0; loginHeld && i < 10000 && !*release; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const nlohmann::json body = r.Json();
            nlohmann::json doc = LoginDocument(
                body["uid"].is_string() ? body["uid"].get<std::string>() : "uid-game", credits);
            doc["timestamp_milli"] = serverNowMs;
            return doc;
        });
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(4);
        CommonDataCollection::SetGameUnlockLv(4);
        CommonDataCollection::SetGridsCount(6);
        CommonDataCollection::SetGems(250);
        if (CommonDataCollection::OfflineTimestamp() == 0) {
            CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        }
        Launch();
        if (!loginHeld) {
            ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); }));
        }
        Run("wait 2.5");
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("MergeView")) << Run("windows");
    }

    std::string Run(const std::string& line) { return MustRun(line); }

    // Short game frames with real pauses between them, for answers that come over the wire.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app->GetWorld().Step(0.02f);
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool Settle() {
        return PumpUntil([] { return NetworkManager::Instance().InFlightCount() == 0; });
    }

    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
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

    // Draws the frame (it must not be blank); writes it when BZ_LOOK_SHOTS names a folder.
    void Shot(const std::string& name) {
        const char* shots = std::getenv("BZ_LOOK_SHOTS");
        if (shots == nullptr || *shots == '\0') {
            EXPECT_TRUE(Screenshot()) << name;
            return;
        }
        std::filesystem::create_directories(shots);
        EXPECT_TRUE(Screenshot((std::filesystem::path(shots) / (name + ".png")).string())) << name;
    }

    TestServer server;
    std::shared_ptr<std::atomic<bool>> loginRelease = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<NetworkSession> session;
};

TEST_F(GameSessionTest, ExchangeCreditsGemsOnlyWhenTheServerAccepts) {
    Start(120);
    EXPECT_EQ(CommonDataCollection::UserId(), "uid-game");
    auto accept = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);  // holds the answer back
    server.On(kExchange, [accept, release](const RecordedRequest&) {
        for (int i = 0; i < 5000 && !*release; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return *accept ? Reply{200, R"({"consumed":120,"credits":0})"}
                       : Reply{401, R"({"code":"unauthorized","message":"token expired"})"};
    });
    StarExchangeView::Open();
    Run("wait 0.6");
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("StarExchangeView")) << Run("windows");
    auto* view = app->GetWorld().FindComponents<StarExchangeView>().at(0);
    EXPECT_EQ(view->_StarsNum->text, "120");
    EXPECT_EQ(view->_GemsNum->text, "120");
    Shot("StarExchangeView");

    // Refused: the network-error toast, the window stays, no gems.
    Run("press StarExchangeView/_BtnConfirm");
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    *release = true;
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    EXPECT_TRUE(ToastShown("A network error occurred, please retry a moment later!"))
        << testing::PrintToString(Toasts());
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("StarExchangeView"));
    EXPECT_EQ(CommonDataCollection::Gems(), 250);

    // Accepted: the gems, the claimed toast, the window closed.
    *accept = true;
    Run("wait 3");
    Run("press StarExchangeView/_BtnConfirm");
    ASSERT_TRUE(Settle());
    Run("wait 0.3");
    EXPECT_EQ(CommonDataCollection::Gems(), 370);
    EXPECT_TRUE(ToastShown("You have claimed 120 gems!")) << testing::PrintToString(Toasts());
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("StarExchangeView"));
    const auto requests = server.Requests(kExchange);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.at("authorization"),
              "Bearer " + CommonDataCollection::SessionToken().value_or("?"));
    EXPECT_EQ(requests[1].Json()["credits"], 120);
}

// A login that succeeds after the island is up still offers the offline earnings.
TEST_F(GameSessionTest, LoginAfterLoadingOffersTheOfflineEarnings) {
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 5400);
    Start(0, true);
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("PlanetUIView"));
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("OfflineView"));
    *loginRelease = true;
    ASSERT_TRUE(PumpUntil([] { return LoginHelper::Instance().IsLoginSuccess(); }));
    Run("wait 0.5");
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("OfflineView")) << Run("windows");
}

TEST_F(GameSessionTest, BalanceUnderTheMinimumSendsNothing) {
    Start(49);
    StarExchangeView::Open();
    Run("wait 0.6");
    Run("press StarExchangeView/_BtnConfirm");
    Run("wait 0.2");
    EXPECT_TRUE(ToastShown("You need a minimum of 50 gems to exchange!"))
        << testing::PrintToString(Toasts());
    EXPECT_TRUE(server.Requests(kExchange).empty());
    EXPECT_EQ(CommonDataCollection::Gems(), 250);
}

TEST_F(GameSessionTest, EveryReturnToTheForegroundReportsActivity) {
    server.On(kActive, [](const RecordedRequest&) { return Reply{}; });
    Start(0);
    World& world = app->GetWorld();
    for (int i = 0; i < 2; ++i) {
        world.NotifyPause(true);
        world.NotifyPause(false);
        ASSERT_TRUE(Settle());
    }
    const auto reports = server.Requests(kActive);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Json()["uid"], "uid-game");
    EXPECT_TRUE(reports[0].Json()["timestamp_milli"].is_string());
}

}  // namespace
}  // namespace bz::test
