#include "IslandFixture.h"

#include <sstream>

#include "engine/World.h"
#include "engine/render/MediaComponents.h"
#include "islands/AnimalIsland.h"
#include "islands/IslandComponents.h"
#include "numbers/RandomUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"
#include "rules/BuildingDataManager.h"
#include "rules/PlayerDataManager.h"
#include "shell/SoundManager.h"
#include "shell/Toast.h"
#include "shell/UIManager.h"
#include "shell/WindowID.h"

namespace bz::test {

void IslandGameTest::SetUp() {
    scopedClock = std::make_unique<ScopedClock>(clock);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("bz_islands_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), dir,
                                             std::string(32, 'k'));
    ResetCollectionInstances();
    PlayerDataManager::DestroyInstance();
    SharedRandom().Seed(7);
    RegisterRenderComponents();
    RegisterIslandComponents();
    SetAdsService(&ads);
    SetAnalyticsService(&ads);
}

void IslandGameTest::TearDown() {
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    SetAdsService(nullptr);
    SetAnalyticsService(nullptr);
    ResetCollectionInstances();
    PlayerDataManager::DestroyInstance();
    std::filesystem::remove_all(dir);
    scopedClock.reset();
}

void IslandGameTest::Returning(int unlockLv, const std::vector<int>& residents) {
    CommonDataCollection::SetIsNewUser(false);
    CommonDataCollection::SetGameUnlockLv(unlockLv);
    for (int id : residents) {
        BuildingDataManager::Instance().AddResident(1, id);
    }
}

void IslandGameTest::Launch() {
    app = std::make_unique<GameApp>();
    app->Build();
    World& world = app->GetWorld();
    backend = std::make_unique<HeadlessBackend>(world);
    loop = std::make_unique<Loop>(world);
    driver = std::make_unique<Driver>(world, *backend, *loop, nullptr);
    app->RegisterDriverCommands(*driver);
    Step(1.7f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened(WindowID::PlanetUIView));
}

void IslandGameTest::Step(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
        clock.Advance(kFrame);
        loop->StepFrame(backend.get(), kFrame);
    }
}

std::string IslandGameTest::Run(const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    driver->RunLine(line, out, err);
    std::string text = err.str().empty() ? out.str() : err.str();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

void IslandGameTest::Tap(float x, float y) {
    backend->FingerDown(0, {x, y});
    loop->StepFrame(backend.get(), kFrame);
    backend->FingerUp(0, {x, y});
    loop->StepFrame(backend.get(), kFrame);
}

BigNumber IslandGameTest::Coins() const {
    return CommonDataCollection::Coins();
}

AnimalIsland& IslandGameTest::Island() const {
    Node* planet = UIManager::Instance().GetSceneObject(WindowID::PlanetView);
    EXPECT_NE(planet, nullptr);
    AnimalIsland* island = planet ? planet->GetComponentInChildren<AnimalIsland>(true) : nullptr;
    EXPECT_NE(island, nullptr);
    return *island;
}

Node* IslandGameTest::Find(const std::string& path) {
    std::string error;
    Node* node = app->ResolvePath(path, error);
    EXPECT_NE(node, nullptr) << error;
    return node;
}

std::string IslandGameTest::ToastShowing() const {
    Node* node = UIManager::Instance().GetSceneObject(WindowID::Toast);
    Toast* toast = node ? node->GetComponent<Toast>() : nullptr;
    return toast ? toast->Showing() : std::string();
}

std::vector<std::string> IslandGameTest::EffectClips() const {
    std::vector<std::string> clips;
    SoundManager& sound = SoundManager::Instance();
    if (sound.mainEffectPlayer) {
        clips.push_back(sound.mainEffectPlayer->Clip());
    }
    for (IAudioPlayer* p : sound.auxEffectPlayers) {
        if (p) {
            clips.push_back(p->Clip());
        }
    }
    return clips;
}

}  // namespace bz::test
