// Pictures of the main screens for a person to look at: each window is opened on a returning
// player's board and drawn headless. With BZ_LOOK_SHOTS=DIR the pictures are written there as
// PNG; without it the tests check that every window opens and draws something.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ads/AdsServices.h"
#include "engine/Node.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "quiz/QuizView.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "screens/ScreenComponents.h"
#include "screens/SettingView.h"
#include "shell/windows/UIManager.h"
#include "support/GameHarness.h"

namespace bz::test {
namespace {

class Look : public GameHarness {
protected:
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

    void SetUp() override {
        GameHarness::SetUp();
        SharedRandom().Seed(11);
    }

    void RegisterComponents() override {
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
        RegisterQuizComponents();
        InstallAdsServices();
        InstallDesktopReview();
    }

    // A returning player half-way into the game: a few animals, a box, some pits still locked.
    void Start() {
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(gameLv);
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
        LaunchTo("MergeView", 2.5f);
    }

    std::string Run(const std::string& line) { return MustRun(line); }
    void Wait(float seconds) { Step(seconds); }

    // Draws the frame (it must not be blank); writes it when pictures are asked for.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("BZ_LOOK_SHOTS");
        if (dir == nullptr || *dir == '\0') {
            Screenshot();
            return;
        }
        std::filesystem::create_directories(dir);
        Screenshot((std::filesystem::path(dir) / (name + ".png")).string());
    }

    void OpenPopUp(const std::string& id, float settle) {
        UIManager::Instance().OpenWindow(id, 4);
        Wait(settle);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened(id)) << Run("windows");
        Shot(id);
    }

    int gameLv = 6;  // 7: the next balloon level waits
};

TEST_F(Look, MainScreen) {
    Start();
    Shot("Main");
    // The board lowered and faded over the island, then back.
    Run("press MergeView/_BoardToggle");
    Wait(0.5f);
    Shot("BoardLowered");
    Run("press MergeView/_BoardToggle");
    Wait(0.5f);
    // The recycle bin shows in place of the level buttons while an animal is lifted.
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/0 0.6");
}

// The two mice merge: a shot while one is held over the other (targets stand out, the rest
// dims), one as they merge (the pop of experience), and the board with the balloon button.
TEST_F(Look, Merge) {
    gameLv = 7;
    Start();
    Wait(1.2f);
    Shot("BoardBalloonButton");
    Node* from = UIManager::Instance().GetOpenedWindow("MergeView");
    ASSERT_NE(from, nullptr);
    const glm::vec2 a = Driver::ScreenCenterTopLeft(*from->Find("Board/Pits/Pit_1"));
    const glm::vec2 b = Driver::ScreenCenterTopLeft(*from->Find("Board/Pits/Pit_6"));
    backend->FingerDown(0, a);
    driver->StepFrames(1);
    for (int i = 1; i <= 10; ++i) {
        backend->FingerMove(0, a + (b - a) * (0.08f * static_cast<float>(i)));
        driver->StepFrames(1);
    }
    Shot("MergeDrag");
    backend->FingerMove(0, b);
    driver->StepFrames(1);
    backend->FingerUp(0, b);
    driver->StepFrames(1);
    Wait(0.4f);
    Shot("Merge");
}

// The building reaches its second stage.
TEST_F(Look, BuildingReveal) {
    Start();
    CommonDataCollection::SetGems(1000);
    Run("press MergeView/_BuildingBtn");
    Wait(0.6f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("BuildingView")) << Run("windows");
    for (int i = 0; i < 9; ++i) {
        Run("press BuildingView/_BtnUpgrade");
    }
    Wait(1.0f);
    Shot("BuildingReveal");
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
    HeadlessRenderer over;  // draws over its last frame, as the game's renderers do
    HeadlessRenderer whole;
    whole.GetRenderer().incremental = false;
    World& world = app->GetWorld();
    SDL_Surface* a = over.Surface();
    SDL_Surface* b = whole.Surface();
    ASSERT_EQ(a->pitch, b->pitch);
    int partial = 0;
    auto frames = [&](int count, const char* what) {
        for (int i = 0; i < count; ++i) {
            loop->StepFrame(backend.get(), kFrame);
            over.Draw(world);
            whole.Draw(world);
            const RenderStats& stats = over.GetRenderer().Stats();
            partial += stats.unchanged || stats.redrawnPixels < int64_t{a->w} * a->h ? 1 : 0;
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
