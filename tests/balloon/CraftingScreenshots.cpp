// Pictures of the balloon windows from the headless game, written when BZ_CRAFTING_SHOTS names
// a folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CraftingFixture.h"
#include "balloon/CraftingView.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "shell/UIManager.h"

namespace bz::test {
namespace {

class CraftingScreenshots : public CraftingTest {};

TEST_F(CraftingScreenshots, StartHalfWaySuccessAndFailure) {
    const char* out = std::getenv("BZ_CRAFTING_SHOTS");
    if (!out) {
        GTEST_SKIP() << "set BZ_CRAFTING_SHOTS to a folder to write the pictures";
    }
    const std::string folder = out;
    std::filesystem::create_directories(folder);
    HeadlessRenderer renderer;
    WriteLevel(5, MakeLevel({{-300, -200}, {0, -200}, {0, 200}, {300, -200}}, {0, 1, 2, 1, 3}));
    StartInCrafting();
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_start.png"));
    // A finger holding the free balloon on the first marker.
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(1);
    backend->FingerDown(0, a + (b - a) * 0.3f);
    Wait(0.05f);
    backend->FingerMove(0, a + (b - a) * 0.9f + glm::vec2(0.0f, -40.0f));
    Wait(0.4f);
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_touching.png"));
    backend->FingerMove(0, a + (b - a) * 0.3f + glm::vec2(0.0f, 250.0f));
    Wait(0.4f);
    backend->FingerUp(0, a + (b - a) * 0.3f + glm::vec2(0.0f, 250.0f));
    Wait(0.4f);
    Walk({1, 2});
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_half.png"));
    Walk({1, 3});
    Wait(4.6f);
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_stars.png"));
    WaitForPass();
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_new_animal.png"));
}

TEST_F(CraftingScreenshots, FailureAndBrokenLevel) {
    const char* out = std::getenv("BZ_CRAFTING_SHOTS");
    if (!out) {
        GTEST_SKIP() << "set BZ_CRAFTING_SHOTS to a folder to write the pictures";
    }
    const std::string folder = out;
    std::filesystem::create_directories(folder);
    HeadlessRenderer renderer;
    WriteLevel(5, MakeLevel({{-300, -200}, {0, -200}, {0, 200}, {300, -200}}, {0, 1, 2, 1, 3}));
    StartInCrafting();
    Walk({1, 0});
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_overused.png"));
    Walk({1, 3});
    Wait(0.6f);
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_failed.png"));
    Wait(2.0f);
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_failed_retry.png"));
    WriteLevelText(5, "{ broken");
    Run("press CraftingFailedView/_BtnRetry");
    Wait(0.6f);
    EXPECT_TRUE(renderer.Screenshot(GetWorld(), folder + "/crafting_broken_level.png"));
}

}  // namespace
}  // namespace bz::test
