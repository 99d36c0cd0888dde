// The tutorial over the first balloon level: a hand that drags from the balloon to the marker
// to bend to, one step per snap, and the free way out when the first level fails.
#include <gtest/gtest.h>

#include "GuideFixture.h"
#include "balloon/CraftingGuide.h"
#include "balloon/CraftingView.h"
#include "persistence/CommonDataCollection.h"
#include "shell/UIManager.h"
#include "shell/WindowID.h"

namespace bz::test {
namespace {

class GuideFirstLevel : public GuideTest {
protected:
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
    const std::vector<int32_t> solution = Crafting()->groupData.Solution;
    const auto& points = Crafting()->groupData.PointList;
    const int edges = static_cast<int>(solution.size()) - 1;
    auto length = [&](int i) {
        return glm::distance(points[static_cast<size_t>(solution[i])].Position,
                             points[static_cast<size_t>(solution[i + 1])].Position);
    };
    // A wrong walk the balloon is long enough for: the solution up to some edge, then back
    // and forth along it until every snap is used.
    int pick = -1;
    for (int m = 0; m + 2 <= edges && pick < 0; ++m) {
        float tail = 0.0f;
        for (int j = m; j < edges; ++j) {
            tail += length(j);
        }
        if (static_cast<float>(edges - m) * length(m) <= tail + 1e-3f) {
            pick = m;
        }
    }
    ASSERT_GE(pick, 0) << "no failing walk fits this level";
    for (int i = 0; i < pick; ++i) {
        SnapTo(solution[static_cast<size_t>(i) + 1]);
    }
    const int32_t a = solution[static_cast<size_t>(pick)];
    const int32_t b = solution[static_cast<size_t>(pick) + 1];
    for (int snap = pick; snap < edges; ++snap) {
        SnapTo((snap - pick) % 2 == 0 ? b : a);
        if (snap == pick + 1 && snap + 1 < edges) {
            // Back where it came from: the hand shows an edge still wanted, not the one walked.
            const std::optional<int32_t> next = GuideNextPoint(*Crafting());
            ASSERT_TRUE(next.has_value());
            EXPECT_NE(*next, b);
            ExpectDragHintTo(*next);
        }
    }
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
