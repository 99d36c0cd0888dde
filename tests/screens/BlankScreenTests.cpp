// Every path that closes the board and the island ends with some window open: a window that
// cannot open sends the player back to the main screens with a toast.
#include <gtest/gtest.h>

#include <string>

#include "WholeGameFixture.h"
#include "balloon/CraftingComponents.h"
#include "rules/AnimalDataManager.h"
#include "screens/MergeView.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

class BlankScreen : public WholeGameTest {
protected:
    void PreparePlayer() override {
        if (!newPlayer) {
            WholeGameTest::PreparePlayer();
        }
    }
    bool MainScreensOpen() {
        UIManager& ui = UIManager::Instance();
        return ui.IsWindowOpened(WindowID::PlanetUIView) && ui.IsWindowOpened(WindowID::MergeView);
    }
    // The wanted window is open, or the main screens took over and said so.
    void ExpectLanded(const char* wanted, const std::string& path) {
        UIManager& ui = UIManager::Instance();
        EXPECT_FALSE(ui.OpenedWindows().empty()) << path << ": " << Run("windows");
        if (!ui.IsWindowOpened(wanted)) {
            EXPECT_TRUE(MainScreensOpen()) << path << ": " << Run("windows");
            EXPECT_EQ(LastToast(), ToastID::BACK_TO_MAIN_SCREENS) << path;
        }
    }
    // Leaves the balloon level by its home button: the island and the board come back.
    void GoHome(const std::string& path) {
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened(WindowID::CraftingView)) << path;
        Run("press CraftingView/_BtnHome");
        Wait(3.0f);
        EXPECT_TRUE(MainScreensOpen()) << path << ": " << Run("windows");
    }
    bool newPlayer = false;
};

TEST_F(BlankScreen, ANewPlayerStartsOnTheBalloonLevelAndLeavesItForTheMainScreens) {
    newPlayer = true;
    Start(false);
    ExpectLanded(WindowID::CraftingView, "start-up");
    GoHome("home from the first level");
}

TEST_F(BlankScreen, EveryPathThatClosesTheBoardAndTheIslandEndsOnAWindow) {
    Start();
    ExpectLanded(WindowID::MergeView, "start-up");
    UIManager& ui = UIManager::Instance();
    AnimalDataManager& board = AnimalDataManager::Instance();

    // A merge into a new level swaps the board for the balloon level behind the clouds.
    board.DropPetData(5);
    board.DropPetData(5);
    Wait(0.5f);
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/1 0.3");
    Wait(3.0f);
    ExpectLanded(WindowID::CraftingView, "new-level merge");
    GoHome("home from the new level");

    // The balloon button of the pending level.
    Wait(1.2f);
    ui.GetOpenedWindowComponent<MergeView>(WindowID::MergeView)->OnCraftingBtnClick();
    Wait(3.0f);
    ExpectLanded(WindowID::CraftingView, "balloon button");
    GoHome("home from the balloon button");

    // A transition whose midpoint opens a window that does not exist.
    ui.DisplayTransition(nullptr, [] {
        UIManager& manager = UIManager::Instance();
        manager.CloseWindow(WindowID::MergeView);
        manager.CloseWindow(WindowID::PlanetUIView);
        manager.OpenWindow("NoSuchView", UILayer::DEFAULT);
    });
    Wait(3.0f);
    ExpectLanded("NoSuchView", "transition");
    EXPECT_TRUE(MainScreensOpen());

    // The building button swaps the board for the building screen.
    Run("press MergeView/_BuildingBtn");
    Wait(0.5f);
    ExpectLanded(WindowID::BuildingView, "building button");
}

}  // namespace
}  // namespace bz::test
