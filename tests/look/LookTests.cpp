// Pictures of the main screens for a person to look at: each window is opened on a returning
// player's board and drawn headless. With BZ_LOOK_SHOTS=DIR the pictures are written there as
// PNG; without it the tests only check that every window opens and draws.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ads/AdUnits.h"
#include "ads/VideoLoadingManager.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"
#include "quiz/QuizView.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/GameApp.h"
#include "shell/UIManager.h"

namespace bz::test {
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

class Look : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
        RegisterQuizComponents();
    }

    void SetUp() override {
        PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(),
                                                 std::filesystem::temp_directory_path() / "bz_look",
                                                 "0123456789abcdef0123456789abcdef");
        ResetRules();
        SharedRandom().Seed(11);
        SetClock(&clock);
    }

    void TearDown() override {
        driver.reset();
        loop.reset();
        backend.reset();
        renderer.reset();
        app.reset();
        SetClock(nullptr);
        ResetRules();
    }

    // A returning player half-way into the game: a few animals, a box, some pits still locked.
    void Start() {
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(6);
        CommonDataCollection::SetGameUnlockLv(6);
        CommonDataCollection::SetGridsCount(8);
        CommonDataCollection::SetPlayerLv(4);
        CommonDataCollection::SetPlayerExp(40);
        CommonDataCollection::SetCoins(BigNumber("12345678"));
        CommonDataCollection::SetGems(250);
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        for (int animal = 1; animal <= 6; ++animal) {
            BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), animal);
        }
        auto& board = AnimalDataManager::Instance();
        for (int level : {1, 2, 3, 5, 6, 4, 2}) {
            board.DropPetData(level);
        }
        board.DropBoxData(BOX_COIN, false, BigNumber("5000"));
        app = std::make_unique<GameApp>();
        clock.SetWorld(&app->GetWorld());
        app->Build();
        backend = std::make_unique<HeadlessBackend>(app->GetWorld());
        loop = std::make_unique<Loop>(app->GetWorld(), &clock);
        driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
        app->RegisterDriverCommands(*driver);
        renderer = std::make_unique<HeadlessRenderer>();
        ASSERT_TRUE(renderer->Ok()) << SDL_GetError();
        Wait(2.5f);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("MergeView")) << Run("windows");
    }

    std::string Run(const std::string& line) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_TRUE(driver->RunLine(line, out, err)) << line << ": " << err.str();
        return out.str();
    }
    void Wait(float seconds) { Run("wait " + std::to_string(seconds)); }

    // Draws the frame; writes it when pictures are asked for.
    void Shot(const std::string& name) {
        renderer->Draw(app->GetWorld());
        const char* dir = std::getenv("BZ_LOOK_SHOTS");
        if (dir == nullptr || *dir == '\0') {
            return;
        }
        std::filesystem::create_directories(dir);
        const auto file = (std::filesystem::path(dir) / (name + ".png")).string();
        EXPECT_TRUE(renderer->Screenshot(app->GetWorld(), file)) << file;
    }

    void OpenPopUp(const std::string& id, float settle) {
        UIManager::Instance().OpenWindow(id, 4);
        Wait(settle);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened(id)) << Run("windows");
        Shot(id);
    }

    EngineClock clock{EngineClock::Mode::Virtual};
    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<HeadlessRenderer> renderer;
};

TEST_F(Look, MainScreen) {
    Start();
    Shot("Main");
    // The recycle bin shows in place of the level buttons while an animal is lifted.
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/0 0.6");
}

TEST_F(Look, NewAnimal) {
    Start();
    OpenPopUp("NewAnimalView", 1.2f);
}

TEST_F(Look, PlayerLevelUp) {
    Start();
    OpenPopUp("PlayerLvUpView", 0.8f);
}

TEST_F(Look, Offline) {
    Start();
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 5400);
    OpenPopUp("OfflineView", 2.3f);
}

TEST_F(Look, Upgrade) {
    Start();
    Run("press MenuView/_BtnUpgrade");
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("UpgradeView")) << Run("windows");
    Shot("UpgradeView");
}

TEST_F(Look, Quiz) {
    Start();
    // The box dropped in Start stands in the last filled pit.
    const auto& pits = AnimalDataManager::Instance().PitData();
    for (size_t i = 0; i < pits.size(); ++i) {
        if (pits[i].dataType == BOX_COIN) {
            Run("tap-node MergeView/_PitsTranform/" + std::to_string(i));
        }
    }
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("QuizView")) << Run("windows");
    Shot("QuizView");
    Run("press QuizView/_BtnOption1");
    Wait(0.3f);
    Shot("QuizAnswered");
    Wait(1.6f);
    Shot("QuizClaim");
}

TEST_F(Look, QuizAnimalClaim) {
    Start();
    // The board is full: a lifted animal makes room for the box.
    AnimalDataManager::Instance().SetEmptyPit(0);
    AnimalDataManager::Instance().DropBoxData(BOX_ANIMAL, false, BigNumber::Zero());
    Wait(0.5f);
    const auto& pits = AnimalDataManager::Instance().PitData();
    for (size_t i = 0; i < pits.size(); ++i) {
        if (pits[i].dataType == BOX_ANIMAL) {
            Run("tap-node MergeView/_PitsTranform/" + std::to_string(i));
        }
    }
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("QuizView")) << Run("windows");
    Shot("QuizAnimal");
    Run("press QuizView/_BtnOption2");
    Wait(1.9f);
    Shot("QuizAnimalClaim");
}

TEST_F(Look, Settings) {
    Start();
    Run("press MenuView/_BtnSetting");
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("SettingView")) << Run("windows");
    Shot("SettingView");
    Run("press SettingView/_BtnCopySave");
    Run("press SettingView/_BtnRestoreSave");
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ConfirmView")) << Run("windows");
    Shot("RestoreConfirm");
}

TEST_F(Look, Rating) {
    Start();
    OpenPopUp("RateUsView", 0.6f);
    Run("press RateUsView/_BtnRateUs");
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ReviewDialogView")) << Run("windows");
    Run("press ReviewDialogView/_Stars/Star3");
    Shot("ReviewDialog");
}

// A frame drawn over the last one, only where the recorded calls changed, must equal the same
// frame drawn whole: residents walking, an animal dragged across the board, a pop-up opening
// with its particles, and the screen standing still.
TEST_F(Look, FramesDrawnOverTheLastEqualWholeFrames) {
    Start();
    HeadlessRenderer whole;
    whole.GetRenderer().incremental = false;
    World& world = app->GetWorld();
    SDL_Surface* a = renderer->Surface();
    SDL_Surface* b = whole.Surface();
    ASSERT_EQ(a->pitch, b->pitch);
    int partial = 0;
    auto frames = [&](int count, const char* what) {
        for (int i = 0; i < count; ++i) {
            loop->StepFrame(backend.get(), 1.0f / 60.0f);
            renderer->Draw(world);
            whole.Draw(world);
            const RenderStats& stats = renderer->GetRenderer().Stats();
            partial += stats.unchanged || stats.redrawnPixels < int64_t{a->w} * a->h ? 1 : 0;
            if (std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h) != 0) {
                SavePng(a, "/tmp/h21/inc.png");
                SavePng(b, "/tmp/h21/whole.png");
            }
            ASSERT_EQ(0, std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h))
                << what << ", frame " << i;
        }
    };
    frames(30, "residents walking");
    std::string error;
    Node* from = driver->ResolvePath("MergeView/_PitsTranform/0", error);
    Node* to = driver->ResolvePath("MergeView/_PitsTranform/5", error);
    glm::vec2 p, q;
    ASSERT_TRUE(from && to && driver->ScreenPoint(*from, p) && driver->ScreenPoint(*to, q)) << error;
    backend->FingerDown(0, p);
    for (int i = 1; i <= 10; ++i) {
        backend->FingerMove(0, p + (q - p) * (0.1f * static_cast<float>(i)));
        frames(2, "dragging");
    }
    backend->FingerUp(0, q);
    frames(20, "dropped");
    UIManager::Instance().OpenWindow("NewAnimalView", 4);
    frames(60, "pop-up opening");
    EXPECT_GT(partial, 0) << "every frame was drawn whole";
}

}  // namespace
}  // namespace bz::test
