// The whole game headless from its first frame, for the tutorial: a player prepared by the test,
// analytics that keep progression events, and helpers that act as a finger would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "engine/RectTransform.h"
#include "shell/tutorial/GuideView.h"

namespace bz {
class CraftingView;
}

namespace bz::test {

class GuideTest : public ScreensTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterComponents() override;

    // The player a test starts from; the default is a fresh install.
    void PreparePlayer() override {}
    // A player who has the first animal and stands at tutorial step `step` on the board.
    static void PrepareAfterFirstAnimal(int step);
    // Builds the game and runs the loading window to the first screens.
    void Boot();
    // Ends the run as quitting does and builds the game again on the same store.
    void Restart();

    GuideView* Guide() const;
    int StoredStep() const;
    // The screen rect (UI space) of a window path; fails the test when it is not on screen.
    Rect RectOf(const std::string& path);
    // A finger tap at a node, or at a screen point in UI space (origin bottom left).
    void TapNode(const std::string& path);
    void TapAt(glm::vec2 uiPoint);
    // The tutorial's progression events since the last call.
    std::vector<std::string> TakeGuideEvents();

    // --- the balloon window ---------------------------------------------------------------
    // Null while it is closed.
    CraftingView* Crafting() const;
    // Where a balloon point and the balloon's anchor show, in UI space.
    glm::vec2 PointOnScreen(int32_t point) const;
    glm::vec2 AnchorOnScreen() const;
    // A finger as a player moves it: down near the anchor, along towards the point, up on it.
    void SnapTo(int32_t point);
    // Waits through the stars of a solved level and the clouds.
    void WaitForPass();
    // Replaces Json/level_n in the test's own assets folder.
    void WriteLevel(int n, const std::vector<glm::vec2>& points,
                    const std::vector<int32_t>& solution);

    // Level files for the first two animals when the shipped ones are not there yet: six
    // edges for the tutorial level (one per snap step), three for the second.
    void EnsureFirstLevels();
    // Draws the frame and writes it as NAME.png when BZ_GUIDE_SHOTS names a folder.
    void Shot(const std::string& name);

    std::filesystem::path shippedRoot;
    std::filesystem::path assetsRoot;
};

}  // namespace bz::test
