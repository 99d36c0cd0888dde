#include "ScreensFixture.h"

#include <sstream>

#include "ads/VideoLoadingManager.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/Toast.h"
#include "shell/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {

void FakeVideoAds::ShowAds(std::string_view place) {
    ++shows;
    places.emplace_back(place);
    auto complete = onComplete;
    auto failure = onFailure;
    const bool fail = fails;
    threads.emplace_back([complete, failure, fail] {
        if (fail) {
            if (failure) {
                failure("b1f6c2a9d3e7a0");
            }
        } else if (complete) {
            complete("b1f6c2a9d3e7a0", true);
        }
    });
}

void FakeVideoAds::Flush() {
    for (auto& t : threads) {
        t.join();
    }
    threads.clear();
}

FakeVideoAds::~FakeVideoAds() {
    Flush();
}

namespace {
void ResetRules() {
    ResetCollectionInstances();
    AnimalDataManager::DestroyInstance();
    PlayerDataManager::DestroyInstance();
    BuildingDataManager::DestroyInstance();
    CurrencyDataManager::DestroyInstance();
    MessageBus::DestroyInstance();
    VideoLoadingManager::Reset();
}
}  // namespace

void ScreensTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("bz_screens_" + std::string(info->test_suite_name()) + "_" + info->name());
    PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), dir,
                                             "0123456789abcdef0123456789abcdef");
    ResetRules();
    SharedRandom().Seed(7);
    SetClock(&clock);
    SetVideoAds(&video);
    SetInterstitialAds(&interstitial);
}

void ScreensTest::TearDown() {
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    SetAnalyticsService(nullptr);
    SetAdsService(nullptr);
    SetVideoAds(nullptr);
    SetInterstitialAds(nullptr);
    SetClock(nullptr);
    ResetRules();
}

void ScreensTest::PreparePlayer() {
    CommonDataCollection::SetIsNewUser(false);
    CommonDataCollection::SetGuideStep(16);
    CommonDataCollection::SetGameLv(5);
    CommonDataCollection::SetGameUnlockLv(5);
    CommonDataCollection::SetGridsCount(6);
    CommonDataCollection::SetPlayerLv(1);
    CommonDataCollection::SetCoins(BigNumber("1000000"));
    CommonDataCollection::SetGems(100);
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
}

void ScreensTest::Start(bool expectBoard) {
    PreparePlayer();
    app = std::make_unique<GameApp>();
    clock.SetWorld(&app->GetWorld());
    RegisterScreenComponents();
    SetAnalyticsService(&analytics);
    app->Build();
    backend = std::make_unique<HeadlessBackend>(app->GetWorld());
    loop = std::make_unique<Loop>(app->GetWorld(), &clock);
    driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
    app->RegisterDriverCommands(*driver);
    Wait(2.0f);
    if (expectBoard) {
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("MergeView")) << Run("windows");
    }
}

std::string ScreensTest::Run(const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_TRUE(driver->RunLine(line, out, err)) << line << ": " << err.str();
    return out.str();
}

void ScreensTest::Wait(float seconds) {
    video.Flush();
    Run("wait " + std::to_string(seconds));
}

Node* ScreensTest::Resolve(const std::string& path) {
    std::string error;
    Node* node = app->ResolvePath(path, error);
    EXPECT_NE(node, nullptr) << path << ": " << error;
    return node;
}

std::string ScreensTest::LastToast() {
    for (Toast* toast : GetWorld().FindComponents<Toast>(true)) {
        if (toast->_Content) {
            return toast->_Content->text;
        }
    }
    return {};
}

}  // namespace bz::test
