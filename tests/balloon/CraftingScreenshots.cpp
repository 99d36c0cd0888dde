// Pictures of the balloon windows from the headless game, written when BZ_CRAFTING_SHOTS names
// a folder: a shipped level at the start, with a finger on a marker, half-way with a fold, at
// the stars, the new animal after it, and a failed fold with its window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CraftingFixture.h"
#include "balloon/BGroup.h"
#include "balloon/CraftingView.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "shell/windows/UIManager.h"

namespace bz::test {
namespace {

class CraftingScreenshots : public CraftingTest {
protected:
    void SetUp() override {
        CraftingTest::SetUp();
        // Level 8 folds back early: 0, 1, 2, 1, 3, ...
        unlockLv = 7;
        gameLv = 8;
    }
    std::string Folder() {
        const char* out = std::getenv("BZ_CRAFTING_SHOTS");
        if (!out) {
            return {};
        }
        std::filesystem::create_directories(out);
        return out;
    }
    void Shot(const std::string& name) {
        EXPECT_TRUE(renderer.Screenshot(GetWorld(), Folder() + "/" + name + ".png"));
    }
    HeadlessRenderer renderer;
};

TEST_F(CraftingScreenshots, StartTouchingHalfWayStarsAndNewAnimal) {
    if (Folder().empty()) {
        GTEST_SKIP() << "set BZ_CRAFTING_SHOTS to a folder to write the pictures";
    }
    StartInCrafting();
    Shot("crafting_start");
    // A finger holding the free balloon on the first marker.
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(1);
    backend->FingerDown(0, a + (b - a) * 0.3f);
    Wait(0.05f);
    backend->FingerMove(0, a + (b - a) * 1.2f);
    Wait(0.4f);
    Shot("crafting_touching");
    backend->FingerUp(0, a + (b - a) * 1.2f);
    Wait(0.6f);
    const std::vector<int32_t> solution = View().groupData.Solution;
    for (size_t i = 2; i < 5; ++i) {
        SnapTo(solution[i]);
        ASSERT_EQ(View().solutionList.back(), solution[i]);
    }
    Wait(0.6f);
    Shot("crafting_half_fold");
    for (size_t i = 5; i < solution.size(); ++i) {
        SnapTo(solution[i]);
        ASSERT_EQ(View().solutionList.back(), solution[i]);
    }
    Wait(4.4f);
    Shot("crafting_stars");
    WaitForPass();
    Shot("crafting_new_animal");
}

TEST_F(CraftingScreenshots, AFailedFoldAndItsWindow) {
    if (Folder().empty()) {
        GTEST_SKIP() << "set BZ_CRAFTING_SHOTS to a folder to write the pictures";
    }
    // The shipped hamster with its ear folded once too often: 1_2 four times, so the path runs
    // out before the second ear (0_7) is made.
    StartInCrafting();
    ASSERT_EQ(View().groupData.Solution, (std::vector<int32_t>{0, 1, 2, 1, 3, 4, 5, 6, 0, 7, 0}));
    Walk({1, 2, 1, 2});
    Wait(0.6f);
    Shot("crafting_overused");
    Walk({1, 3, 4, 5, 6, 0});
    Wait(0.6f);
    Shot("crafting_failed");
    Wait(2.0f);
    Shot("crafting_failed_retry");
    WriteLevelText(8, "{ broken");
    Run("press CraftingFailedView/_BtnRetry");
    Wait(0.6f);
    Shot("crafting_broken_level");
}

}  // namespace
}  // namespace bz::test
