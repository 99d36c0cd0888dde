#include "ShellFixture.h"

#include "engine/Assets.h"
#include "numbers/RandomUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"
#include "rules/PlayerDataManager.h"
#include "shell/ResourcePool.h"
#include "shell/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {

RecordingPlatform::RecordingPlatform() {
    SetAttribution(this);
    SetAnalytics(this);
    SetAdMediation(this);
    SetRewardedVideoPacing(this);
    SetMediationConfig(this);
    SetLoginService(this);
    SetActivityReport(this);
    SetVibrator(this);
}

RecordingPlatform::~RecordingPlatform() {
    SetAttribution(nullptr);
    SetAnalytics(nullptr);
    SetAdMediation(nullptr);
    SetRewardedVideoPacing(nullptr);
    SetMediationConfig(nullptr);
    SetLoginService(nullptr);
    SetActivityReport(nullptr);
    SetVibrator(nullptr);
}

void ShellTest::SetUp() {
    scopedClock = std::make_unique<ScopedClock>(clock);
    dir = std::filesystem::temp_directory_path() /
          ("bz_shell_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), dir,
                                             std::string(32, 'k'));
    ResetCollectionInstances();
    PlayerDataManager::DestroyInstance();
    SharedRandom().Seed(7);
}

void ShellTest::TearDown() {
    ResetCollectionInstances();
    PlayerDataManager::DestroyInstance();
    std::filesystem::remove_all(dir);
    scopedClock.reset();
}

void GameTest::SetUp() {
    ShellTest::SetUp();
}

void GameTest::TearDown() {
    requestSub.Reset();
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    ShellTest::TearDown();
}

void GameTest::Launch() {
    app = std::make_unique<GameApp>();
    World& world = app->GetWorld();
    // The window manager exists before the game so the first request is seen.
    app->Build();
    requestSub =
        UIManager::Instance().onOpenWindowRequest.Connect([this](const std::string& id, int layer) {
            requests.push_back(id + "@" + std::to_string(layer));
        });
    backend = std::make_unique<HeadlessBackend>(world);
    loop = std::make_unique<Loop>(world);
    driver = std::make_unique<Driver>(world, *backend, *loop, nullptr);
    app->RegisterDriverCommands(*driver);
}

void GameTest::Step(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
        clock.Advance(kFrame);
        loop->StepFrame(backend.get(), kFrame);
    }
}

std::string GameTest::Run(const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    driver->RunLine(line, out, err);
    std::string text = err.str().empty() ? out.str() : err.str();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace bz::test
