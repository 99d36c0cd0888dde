// The tutorial over the first balloon level: a hand that drags from the balloon to the marker
// to bend to, one step per snap, and the free way out when the first level fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "GuideFixture.h"
#include "balloon/BalloonGroupData.h"
#include "balloon/CraftingGuide.h"
#include "balloon/CraftingView.h"
#include "persistence/state/CommonDataCollection.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

class GuideFirstLevel : public GuideTest {
protected:
    // A walk of as many snaps as the solution has edges, along the drawing's edges, that the
    // balloon is long enough for and that does not cover the drawing: the level fails.
    std::vector<int32_t> FailingWalk() {
        const BalloonGroupData& level = Crafting()->groupData;
        auto length = [&](int32_t a, int32_t b) {
            return glm::distance(level.PointList[static_cast<size_t>(a)].Position,
                                 level.PointList[static_cast<size_t>(b)].Position);
        };
        float total = 0.0f;
        std::multiset<std::string> wanted;
        for (size_t i = 1; i < level.Solution.size(); ++i) {
            total += length(level.Solution[i - 1], level.Solution[i]);
            wanted.insert(EdgeName(level.Solution[i - 1], level.Solution[i]));
        }
        const size_t snaps = level.Solution.size() - 1;
        std::vector<int32_t> walk{level.Solution[0]};
        std::function<bool(float)> search = [&](float used) {
            if (walk.size() == snaps + 1) {
                std::multiset<std::string> walked;
                for (size_t i = 1; i < walk.size(); ++i) {
                    walked.insert(EdgeName(walk[i - 1], walk[i]));
                }
                return walked != wanted;
            }
            const int32_t here = walk.back();
            for (int32_t n : level.PointList[static_cast<size_t>(here)].Neighbours) {
                // Some room to spare, so the free balloon surely reaches the marker.
                const float next = used + length(here, n);
                if (next > total * 0.98f && walk.size() < snaps) {
                    continue;
                }
                if (next > total + 1e-3f) {
                    continue;
                }
                walk.push_back(n);
                if (search(next)) {
                    return true;
                }
                walk.pop_back();
            }
            return false;
        };
        return search(0.0f) ? walk : std::vector<int32_t>{};
    }
    static std::string EdgeName(int32_t a, int32_t b) {
        return std::to_string(std::min(a, b)) + "_" + std::to_string(std::max(a, b));
    }

    void SetUp() override {
        GuideTest::SetUp();
        EnsureFirstLevels();
    }

    // The guide lights the anchor and the marker of `point` and its hand starts on the one
    // and ends on the other.
    void ExpectDragHintTo(int32_t point) {
        GuideView* guide = Guide();
        ASSERT_NE(guide, nullptr);
        ASSERT_TRUE(guide->HoleRect().has_value()) << "step " << guide->ShownStep();
        EXPECT_TRUE(guide->HoleRect()->Contains(PointOnScreen(point))) << point;
        EXPECT_TRUE(guide->HoleRect()->Contains(AnchorOnScreen()));
    }
};

TEST_F(GuideFirstLevel, EverySnapOfTheFirstLevelIsOneStepAndTapsNeverCount) {
    Boot();
    ASSERT_NE(Crafting(), nullptr) << Run("windows");
    ASSERT_NE(Guide(), nullptr);
    const std::vector<int32_t> solution = Crafting()->groupData.Solution;
    ASSERT_EQ(solution.size(), 7u) << "the tutorial has one step per edge of level 1";
    // A tap on a control (step back does nothing yet) is a tap like any other: not a snap.
    Wait(1.0f);
    TapNode("CraftingView/_BtnStepBack");
    TapNode("CraftingView/_BtnStepBack");
    EXPECT_EQ(StoredStep(), 0);
    for (int step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        Wait(0.3f);
        Shot("guide_step" + std::to_string(step));
        EXPECT_EQ(StoredStep(), step);
        EXPECT_EQ(Guide()->ShownStep(), step);
        ExpectDragHintTo(solution[static_cast<size_t>(step) + 1]);
        SnapTo(solution[static_cast<size_t>(step) + 1]);
    }
    EXPECT_EQ(StoredStep(), 7);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    WaitForPass();
    EXPECT_TRUE(IsOpen(WindowID::NewAnimalView)) << Run("windows");
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 1);
}

TEST_F(GuideFirstLevel, FailingTheFirstLevelShowsStepSixAndItsSkipIsFree) {
    Boot();
    ASSERT_NE(Crafting(), nullptr);
    const std::vector<int32_t> walk = FailingWalk();
    ASSERT_FALSE(walk.empty()) << "no failing walk fits this level";
    const std::vector<int32_t>& solution = Crafting()->groupData.Solution;
    bool checkedWrongTurn = false;
    for (size_t i = 1; i < walk.size(); ++i) {
        SnapTo(walk[i]);
        const bool offPath = !std::equal(walk.begin(), walk.begin() + static_cast<long>(i) + 1,
                                         solution.begin());
        if (offPath && !checkedWrongTurn && i + 1 < walk.size()) {
            // Off the solution: the hand shows an edge from here that is still wanted.
            checkedWrongTurn = true;
            const std::optional<int32_t> next = GuideNextPoint(*Crafting());
            ASSERT_TRUE(next.has_value());
            ExpectDragHintTo(*next);
        }
    }
    EXPECT_TRUE(checkedWrongTurn);
    Wait(0.5f);
    ASSERT_TRUE(IsOpen(WindowID::CraftingFailedView)) << Run("windows");
    EXPECT_EQ(StoredStep(), 6);
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->ShownStep(), 6);
    Wait(0.3f);
    Shot("guide_step6");
    ASSERT_TRUE(Guide()->HasTarget());
    EXPECT_TRUE(Guide()->HoleRect()->Contains(RectOf("CraftingFailedView/_BtnSkip").Center()));

    Wait(0.6f);
    TapNode("CraftingFailedView/_BtnSkip");
    EXPECT_EQ(StoredStep(), 7);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    EXPECT_FALSE(IsOpen(WindowID::CraftingFailedView));
    Wait(3.0f);
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 1);
    EXPECT_TRUE(IsOpen(WindowID::NewAnimalView)) << Run("windows");
    EXPECT_EQ(video.shows, 0);
}

TEST_F(GuideFirstLevel, SkippingTheFirstLevelByVideoMovesTheTutorialOnToTheHouse) {
    video.ready = true;
    Boot();
    ASSERT_NE(Crafting(), nullptr);
    SnapTo(Crafting()->groupData.Solution[1]);
    ASSERT_EQ(StoredStep(), 1);
    TapNode("CraftingView/_BtnSkip");
    Wait(0.5f);
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 1);
    EXPECT_EQ(StoredStep(), 7);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    Wait(3.0f);
    ASSERT_TRUE(IsOpen(WindowID::NewAnimalView)) << Run("windows");
    TapNode("NewAnimalView/_BtnClaim");
    Wait(2.5f);
    ASSERT_NE(Guide(), nullptr) << Run("windows");
    EXPECT_EQ(Guide()->ShownStep(), 7);
}

TEST_F(GuideFirstLevel, QuitDuringTheFirstLevelStartsTheTutorialOver) {
    Boot();
    ASSERT_NE(Crafting(), nullptr);
    SnapTo(Crafting()->groupData.Solution[1]);
    SnapTo(Crafting()->groupData.Solution[2]);
    ASSERT_EQ(StoredStep(), 2);
    Restart();
    EXPECT_EQ(StoredStep(), 0);
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->ShownStep(), 0);
    ASSERT_NE(Crafting(), nullptr);
    ExpectDragHintTo(Crafting()->groupData.Solution[1]);
}

}  // namespace
}  // namespace bz::test
