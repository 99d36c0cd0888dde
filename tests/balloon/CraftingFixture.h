// The whole game headless with the balloon window in reach: an assets folder that mirrors the
// shipped one but can carry test levels, fingers that fold the balloon through the driver, and
// progression events recorded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../screens/ScreensFixture.h"
#include "balloon/BalloonGroupData.h"
#include "rules/GameServices.h"

namespace bz {
class BGroup;
class CraftingView;
class BalloonTemplate;
}  // namespace bz

namespace bz::test {

class CraftingTest : public ScreensTest {
protected:
    void SetUp() override;
    void RegisterComponents() override;
    void PreparePlayer() override;

    // Player set-up used by PreparePlayer: the unlocked level and the level being earned.
    int unlockLv = 4;
    int gameLv = 5;

    // Replaces Json/level_n in the test's assets folder.
    void WriteLevel(int n, const BalloonGroupData& level);
    void WriteLevelText(int n, const std::string& text);
    // A consistent level through the given points (positions) along the given path.
    BalloonGroupData MakeLevel(const std::vector<glm::vec2>& points,
                               const std::vector<int32_t>& solution, float radius = 1.0f);

    // Starts the game as a returning player and enters the balloon window through the board's
    // balloon button.
    void StartInCrafting();
    // Fresh install: loading opens the first level under the tutorial.
    void StartNewPlayer();
    CraftingView& View();
    // Where a balloon point shows, in driver coordinates (top left origin).
    glm::vec2 PointOnScreen(int32_t point);
    glm::vec2 AnchorOnScreen();
    // How a player folds onto a neighbour, as turns off the straight line to it (degrees,
    // clockwise on screen): straight in at `to` where the balloon lies on that marker alone,
    // else a sweep from `from` to `to`, stopping inside the marker before reaching another.
    struct FoldPlan {
        float to = 0.0f;
        std::optional<float> from;
    };
    FoldPlan PlanFold(int32_t point);
    // A real finger folding the balloon onto the point, as planned by PlanFold.
    void SnapTo(int32_t point);
    void Walk(const std::vector<int32_t>& path);
    // Waits through the success sequence and the cloud transition.
    void WaitForPass();

    std::filesystem::path assetsRoot;
    std::filesystem::path shippedRoot;
};

}  // namespace bz::test
