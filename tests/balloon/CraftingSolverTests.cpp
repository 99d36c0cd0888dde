// Every shipped balloon level solved in the real window through real finger drags, up to the
// success sequence: each level is playable, not only correct on paper.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "CraftingFixture.h"
#include "balloon/BalloonMarkers.h"
#include "balloon/CraftingView.h"
#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "persistence/state/CommonDataCollection.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Finds the animals that have a level file, then plays each of their levels in a single balloon
// window that is opened once. For each level it sets the saved level numbers, resets the window
// onto them and folds along the level's own solution. Problems are collected as text and reported
// together at the end, so one bad level does not hide the others.
class CraftingSolver : public CraftingTest {};

TEST_F(CraftingSolver, SolvesEveryShippedLevelByDragging) {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    std::vector<int32_t> levels;
    for (const auto& [id, row] : animals) {
        if (Assets::Exists("Json/" + row.json, ".json")) {
            levels.push_back(id);
        }
    }
    if (levels.empty()) {
        GTEST_SKIP() << "no level files shipped yet";
    }
    // Only an expectation: with some files missing the test fails, but the levels that exist are
    // still played.
    EXPECT_EQ(levels.size(), animals.size()) << "every animal has its balloon level";
    StartInCrafting();
    std::vector<std::string> failures;
    for (int32_t n : levels) {
        CommonDataCollection::SetGameUnlockLv(n - 1);
        CommonDataCollection::SetGameLv(n);
        CraftingView& view = View();
        view.Reset();
        if (!view.LevelError().empty()) {
            failures.push_back(fmt::format("level {}: {}", n, view.LevelError()));
            continue;
        }
        // A copy, taken after the reset, so the path and the loop's bound stay fixed while the
        // folds change the view.
        const std::vector<int32_t> solution = view.groupData.Solution;
        std::string stuck;
        // Starts at 1 because the balloon already stands on the first point; after fold i the list
        // must hold i + 1 points.
        for (size_t i = 1; i < solution.size() && stuck.empty(); ++i) {
            SnapTo(solution[i]);
            if (view.solutionList.size() != i + 1 || view.solutionList.back() != solution[i]) {
                stuck = fmt::format("level {}: stuck after {} of {} points, at {}", n, i,
                                    solution.size(), fmt::join(view.solutionList, ","));
            }
        }
        if (!stuck.empty()) {
            failures.push_back(stuck);
            continue;
        }
        bool allTicks = true;
        // Pieces left from the level before may still be listed while they are destroyed, so they
        // are passed over.
        for (const auto& child : view._ResultGroup->Children()) {
            if (!child->IsDestroying()) {
                allTicks = allTicks && child->GetComponent<BSegment>()->_Tick->ActiveSelf();
            }
        }
        // Into the success sequence: the mask comes down over the board.
        Wait(1.1f);
        if (!allTicks || !view.isLocked || view._Mask->alpha < 0.99f) {
            failures.push_back(fmt::format("level {}: walked but not passed", n));
        }
    }
    EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, "\n"));
}

}  // namespace
}  // namespace bz::test
