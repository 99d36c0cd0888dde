// The whole game as the program builds it: what a player sees once the loading window is gone.
#include <gtest/gtest.h>

#include "ads/AdsServices.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "persistence/CommonDataCollection.h"
#include "screens/ScreenComponents.h"
#include "shell/WindowID.h"
#include "support/GameHarness.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

class GameStart : public GameHarness {
protected:
    void RegisterComponents() override {
        RegisterRenderComponents();
        RegisterScreenComponents();
        RegisterIslandComponents();
        InstallAdsServices();
    }
};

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

// Enable when the balloon window lands (register its components above): today the new player
// is sent to a window that cannot open and sees an empty screen.
TEST_F(GameStart, DISABLED_ANewPlayerSeesTheFirstBalloonLevelAndTheGuide) {
    Launch();
    Step(2.0f);
    EXPECT_FALSE(IsOpen(WindowID::LoadingView));
    EXPECT_TRUE(IsOpen(WindowID::CraftingView)) << Run("windows");
    EXPECT_TRUE(IsOpen(WindowID::GuideView)) << Run("windows");
    EXPECT_TRUE(Screenshot());
}

// Enable when the balloon window lands.
TEST_F(GameStart, DISABLED_APlayerWhoLeftDuringTheFirstBalloonLevelSeesItAgain) {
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
