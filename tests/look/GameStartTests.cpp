// The whole game as the program builds it: what a player sees once the loading window is gone.
#include <gtest/gtest.h>

#include "ads/AdsServices.h"
#include "balloon/CraftingComponents.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "persistence/state/CommonDataCollection.h"
#include "quiz/QuizView.h"
#include "screens/ScreenComponents.h"
#include "screens/SettingView.h"
#include "shell/windows/WindowID.h"
#include "support/GameHarness.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

// Both the shop-free screen set and the balloon level are registered here, because two of the
// tests expect CraftingView to open and one expects the island windows.
class GameStart : public GameHarness {
protected:
    void RegisterComponents() override {
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
        RegisterQuizComponents();
        RegisterCraftingComponents();
        InstallAdsServices();
        InstallDesktopReview();
    }
};

// An unlock level of 2 leads past the balloon level, so the island and the board are expected
// without CraftingView being asked for. The stored values are set before Launch, as they describe
// the player who starts the game.
TEST_F(GameStart, AReturningPlayerSeesTheIslandAndTheBoard) {
    CDC::SetIsNewUser(false);
    CDC::SetGameUnlockLv(2);
    Launch();
    Step(1.7f);
    EXPECT_FALSE(IsOpen(WindowID::LoadingView));
    EXPECT_TRUE(IsOpen(WindowID::PlanetUIView)) << Run("windows");
    EXPECT_TRUE(IsOpen(WindowID::MergeView)) << Run("windows");
    EXPECT_TRUE(Screenshot());
}

TEST_F(GameStart, ANewPlayerSeesTheFirstBalloonLevelAndTheGuide) {
    Launch();
    Step(2.0f);
    EXPECT_FALSE(IsOpen(WindowID::LoadingView));
    EXPECT_TRUE(IsOpen(WindowID::CraftingView)) << Run("windows");
    EXPECT_TRUE(IsOpen(WindowID::GuideView)) << Run("windows");
    EXPECT_TRUE(Screenshot());
}

// Being no longer a new user is not enough to reach the island. With unlock level 0 and guide step
// 5 the start must return to the balloon level with the guide open.
TEST_F(GameStart, APlayerWhoLeftDuringTheFirstBalloonLevelSeesItAgain) {
    CDC::SetIsNewUser(false);
    CDC::SetGameUnlockLv(0);
    CDC::SetGuideStep(5);
    Launch();
    Step(1.7f);
    EXPECT_TRUE(IsOpen(WindowID::CraftingView)) << Run("windows");
    EXPECT_TRUE(IsOpen(WindowID::GuideView)) << Run("windows");
    EXPECT_TRUE(Screenshot());
}

}  // namespace
}  // namespace bz::test
