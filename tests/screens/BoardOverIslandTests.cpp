// The board over the island in the whole game: lowering the board lets the island show and
// take taps.
#include <gtest/gtest.h>

#include <string>

#include "WholeGameFixture.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/driver/Driver.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "screens/MergeView.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

class BoardOverIsland : public WholeGameTest {
protected:
    void PreparePlayer() override {
        WholeGameTest::PreparePlayer();
        BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), 1);
    }
    static std::string Pit(int i) { return "MergeView/_PitsTranform/" + std::to_string(i); }
    void Drop(int level) {
        AnimalDataManager::Instance().DropPetData(level);
        Wait(0.4f);
    }
};

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// One tap on the handle lowers and fades the board: the island shows and takes the taps; the
// next tap brings the board back, and reopening the board shows it whole.
TEST_F(BoardOverIsland, TheHandleLowersAndFadesTheBoardToShowTheIslandAndBringsItBack) {
    Start();
    Drop(1);
    Node* board = Resolve("MergeView/_Board");
    const float restY = board->LocalPosition().y;
    // Up, the board takes the tap itself: the island pays nothing.
    const glm::vec2 pit = Driver::ScreenCenterTopLeft(*Resolve(Pit(0)));
    const std::string tap = "tap " + std::to_string(pit.x) + " " + std::to_string(pit.y);
    const BigNumber before = CommonDataCollection::Coins();
    Run(tap);
    EXPECT_EQ(CommonDataCollection::Coins().CompareTo(before), 0);
    Run("press MergeView/_BoardToggle");
    Wait(0.5f);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<MergeView>(WindowID::MergeView);
    ASSERT_TRUE(view->BoardLowered());
    CanvasGroup* group = board->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->alpha, MergeView::kLoweredAlpha, 1e-3f);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_NEAR(board->LocalPosition().y, restY - MergeView::kLoweredDrop, 0.5f);
    // A tap where a pet stands now reaches the island and pays a tap.
    const BigNumber coins = CommonDataCollection::Coins();
    Run(tap);
    EXPECT_GT(CommonDataCollection::Coins().CompareTo(coins), 0);

    Run("press MergeView/_BoardToggle");
    Wait(0.5f);
    EXPECT_FALSE(view->BoardLowered());
    EXPECT_NEAR(group->alpha, 1.0f, 1e-3f);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_NEAR(board->LocalPosition().y, restY, 0.5f);

    Run("press MergeView/_BoardToggle");
    Wait(0.5f);
    UIManager::Instance().CloseWindow(WindowID::MergeView);
    Wait(0.5f);
    UIManager::Instance().OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
    Wait(0.5f);
    EXPECT_FALSE(view->BoardLowered());
    EXPECT_NEAR(group->alpha, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace bz::test
