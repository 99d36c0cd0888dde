// The tutorial window on the real screens: tap steps and event steps, the window changes of the
// building lesson, buying and merging, the openers, damaged steps and a return mid-way.
#include <gtest/gtest.h>

#include <set>

#include "GuideFixture.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "numbers/BigNumber.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

// Grows the rect by the same amount on each side, so its centre stays put: the corner moves out by
// `by` and the size gains twice that. A 100 x 80 rect at (200, 300) grown by 40 becomes 180 x 160
// at (160, 260).
Rect Grown(Rect r, float by) {
    r.min -= glm::vec2(by);
    r.size += glm::vec2(2.0f * by);
    return r;
}

// Fixture for tests that begin at a chosen tutorial step. A test sets startStep before it calls
// Boot(), because PreparePlayer reads the field when the player is set up; a later change has no
// effect on the stored step.
class GuideOnBoard : public GuideTest {
protected:
    void PreparePlayer() override { PrepareAfterFirstAnimal(startStep); }

    // The guide shows `step`, its hand touches the control at `path` and the lit hole holds it.
    void ExpectPointsAt(int step, const std::string& path) {
        // A failed ASSERT in this helper returns from the helper alone; the calling test carries
        // on with its next line. The null check has to stay first because everything below
        // dereferences the guide.
        GuideView* guide = Guide();
        ASSERT_NE(guide, nullptr) << Run("windows");
        EXPECT_EQ(guide->ShownStep(), step);
        ASSERT_TRUE(guide->HasTarget()) << "step " << step << " found no " << path;
        const Rect target = RectOf(path);
        // The fingertip may rest up to 40 units outside the control, so the check allows for a
        // hand drawn beside its target or moving a little.
        EXPECT_TRUE(Grown(target, 40.0f).Contains(guide->HandTip()))
            << "step " << step << ": hand at " << guide->HandTip().x << "," << guide->HandTip().y;
        ASSERT_TRUE(guide->HoleRect().has_value());
        // Only the control's centre has to lie in the hole, so a hole smaller than the control
        // would still pass.
        EXPECT_TRUE(guide->HoleRect()->Contains(target.Center()));
    }

    int startStep = 7;
};

// Walks steps 7 to 11 with real taps and checks after each one both the stored step and which
// windows are open, since a step may advance while its window change goes wrong.
TEST_F(GuideOnBoard, BuildingLessonRunsItsWindowChangesInOrder) {
    startStep = 7;
    Boot();
    ASSERT_TRUE(IsOpen(WindowID::MergeView));
    ExpectPointsAt(7, "MergeView/_BuildingBtn");
    // Throws away the events gathered so far, among them any from showing step 7, so that the list
    // compared at the end starts with the completion of step 7.
    TakeGuideEvents();

    TapNode("MergeView/_BuildingBtn");
    EXPECT_EQ(StoredStep(), 8);
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    EXPECT_TRUE(IsOpen(WindowID::BuildingView));
    Wait(0.1f);
    ExpectPointsAt(8, "BuildingView/_BtnSelect");

    // Too early: the step appeared a moment ago; neither the guide nor the button moves.
    TapNode("BuildingView/_BtnSelect");
    EXPECT_EQ(StoredStep(), 8);
    EXPECT_FALSE(IsOpen(WindowID::AnimalSelectView));
    // Together with the 0.1 s above, the step has now been up for about 0.6 s, and the same tap
    // that was refused before is taken.
    Wait(0.5f);
    TapNode("BuildingView/_BtnSelect");
    EXPECT_EQ(StoredStep(), 9);
    EXPECT_TRUE(IsOpen(WindowID::AnimalSelectView));
    Wait(0.6f);
    ExpectPointsAt(9, "AnimalSelectView/_Container/0/_BtnAction");

    TapNode("AnimalSelectView/_Container/0/_BtnAction");
    EXPECT_EQ(StoredStep(), 10);
    EXPECT_FALSE(IsOpen(WindowID::AnimalSelectView));
    // Shows that the tap went through the hole to the real button: animal 1 now lives in the
    // current building, which a mere step change would not bring about.
    EXPECT_EQ(
        BuildingDataManager::Instance().GetBuildingData(CommonDataCollection::BuildingId()).Residents,
        std::set<int32_t>{1});
    Wait(0.6f);
    ExpectPointsAt(10, "BuildingView/_BtnClose");

    TapNode("BuildingView/_BtnClose");
    EXPECT_EQ(StoredStep(), 11);
    EXPECT_FALSE(IsOpen(WindowID::BuildingView));
    EXPECT_TRUE(IsOpen(WindowID::MergeView));
    Wait(0.6f);
    ExpectPointsAt(11, "MergeView/_CurrBtn");

    // The order matters: each step is completed before the next one starts. Step 11 has a start
    // but no completion, because the lesson stops while it is still shown.
    EXPECT_EQ(TakeGuideEvents(),
              (std::vector<std::string>{"Complete:Guide:7", "Start:Guide:8", "Complete:Guide:8",
                                        "Start:Guide:9", "Complete:Guide:9", "Start:Guide:10",
                                        "Complete:Guide:10", "Start:Guide:11"}));
}

TEST_F(GuideOnBoard, TapOutsideTheHoleEndsATapStepButNeverReachesWhatIsUnderIt) {
    startStep = 8;
    Boot();
    ASSERT_TRUE(IsOpen(WindowID::BuildingView)) << Run("windows");
    Wait(0.6f);
    ExpectPointsAt(8, "BuildingView/_BtnSelect");
    // The close button lies in the dim: the tap counts for the step, the button stays untouched.
    TapNode("BuildingView/_BtnClose");
    // The select button was not touched, yet its window is open below, so the step's window change
    // comes from the step ending and not from the button's own click.
    EXPECT_EQ(StoredStep(), 9);
    EXPECT_TRUE(IsOpen(WindowID::BuildingView));
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    EXPECT_TRUE(IsOpen(WindowID::AnimalSelectView));
}

TEST_F(GuideOnBoard, BuyingStepsWaitForTheBoardAndNotForTaps) {
    startStep = 11;
    Boot();
    Wait(1.0f);
    ExpectPointsAt(11, "MergeView/_CurrBtn");
    // Two taps in the dim, one on an empty-looking spot and one on a real button. At a tap step
    // either could advance the guide; here the step must stay at 11 until an animal is bought.
    TapAt({540.0f, 1500.0f});
    TapNode("MergeView/_BuildingBtn");
    Wait(1.0f);
    EXPECT_EQ(StoredStep(), 11);
    EXPECT_TRUE(IsOpen(WindowID::MergeView)) << "a tap in the dim reached the board";

    TapNode("MergeView/_CurrBtn");
    Wait(0.8f);
    EXPECT_EQ(StoredStep(), 12);
    ExpectPointsAt(12, "MergeView/_CurrBtn");
    TapNode("MergeView/_CurrBtn");
    Wait(0.8f);
    EXPECT_EQ(StoredStep(), 13);
    ExpectPointsAt(13, "MergeView/_PitsTranform/1");
    // The hand points at pit 1, but the hole must also take in pit 0, since the drag below starts
    // there and ends on pit 1.
    EXPECT_TRUE(Guide()->HoleRect()->Contains(RectOf("MergeView/_PitsTranform/0").Center()));

    // The merge into a level not unlocked yet ends the step and sends the player to the balloon.
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/1 0.4");
    // The two bought animals merge into level 2, which raises GameLv from 1 to 2. The stored step
    // becomes 14 while the guide window closes, so step 14 is not shown straight away.
    EXPECT_EQ(StoredStep(), 14);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    EXPECT_EQ(CommonDataCollection::GameLv(), 2);
}

TEST_F(GuideOnBoard, MergeStepCanBeLeftByATapAlone) {
    startStep = 13;
    Boot();
    // Places two level 1 animals directly, without buying, so that the board looks as it does when
    // step 13 is reached by play.
    AnimalDataManager::Instance().DropPetData(1);
    AnimalDataManager::Instance().DropPetData(1);
    Wait(1.0f);
    ASSERT_EQ(Guide()->ShownStep(), 13);
    TapAt({540.0f, 1700.0f});
    EXPECT_EQ(StoredStep(), 14);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    // Both animals are still level 1 in their pits and GameLv is still 1: the step ended by the
    // tap and not through a merge.
    const auto pits = AnimalDataManager::Instance().PitData();
    EXPECT_EQ(pits[0].level, 1);
    EXPECT_EQ(pits[1].level, 1);
    EXPECT_EQ(CommonDataCollection::GameLv(), 1);
}

TEST_F(GuideOnBoard, StuckOnABuyingStepThreeTapsOpenTheScreen) {
    startStep = 11;
    Boot();
    // With no coins the purchase this step waits for cannot happen, which would leave the player
    // locked in without the release tested below.
    CommonDataCollection::SetCoins(BigNumber("0"));
    Wait(1.0f);
    TapNode("MergeView/_CurrBtn");  // too poor: a toast, no animal
    EXPECT_EQ(StoredStep(), 11);
    // Taps exactly as often as the guide's own constant asks, so the test follows if that number
    // changes.
    for (int i = 0; i < GuideView::BLOCKED_TAPS_BEFORE_RELEASE; ++i) {
        TapAt({540.0f, 1000.0f});
    }
    Wait(0.2f);
    TapNode("MergeView/_BuildingBtn");
    EXPECT_TRUE(IsOpen(WindowID::BuildingView)) << "the rest of the screen still held back";
    // The release frees the screen but does not count as progress: step 11 is still stored after
    // the building window opens.
    EXPECT_EQ(StoredStep(), 11);
}

TEST_F(GuideOnBoard, APopUpOverTheTargetPutsTheGuideAsideUntilItCloses) {
    startStep = 14;
    Boot();
    Wait(1.0f);
    ASSERT_EQ(Guide()->ShownStep(), 14);
    UIManager::Instance().OpenWindow(WindowID::PlayerLvUpView, UILayer::OVERLAY_UPPER);
    Wait(0.5f);
    EXPECT_TRUE(Guide()->Covered());
    // While covered, the guide may lack a target or lack a hole; what must not happen is having
    // both, as that would light a hole under the pop-up.
    EXPECT_FALSE(Guide()->HasTarget() && Guide()->HoleRect().has_value());
    TapAt({540.0f, 200.0f});
    EXPECT_EQ(StoredStep(), 14) << "a tap meant for the pop-up ended the step";
    UIManager::Instance().CloseWindow(WindowID::PlayerLvUpView);
    Wait(0.2f);
    EXPECT_FALSE(Guide()->Covered());
    // Only about 0.2 s have passed since the pop-up closed. The short delay before a step takes
    // taps runs again when the step comes back, so this tap must not count, while the one after a
    // further 0.6 s does.
    TapAt({540.0f, 1000.0f});
    EXPECT_EQ(StoredStep(), 14) << "the step came back and took a tap at once";
    Wait(0.6f);
    TapAt({540.0f, 1000.0f});
    EXPECT_EQ(StoredStep(), 15);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
}

TEST_F(GuideOnBoard, LastTipOpensFromTheBoardAtLevelTwoAndEndsTheTutorial) {
    startStep = 15;
    Boot();
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    AnimalDataManager::Instance().DropPetData(1);
    Wait(0.2f);
    EXPECT_FALSE(IsOpen(WindowID::GuideView)) << "opened below player level 2";
    CommonDataCollection::SetPlayerLv(2);
    // The guide is opened in answer to an animal arriving on the board, so a second drop follows
    // the level change. The first drop, made below level 2, had to leave it closed.
    AnimalDataManager::Instance().DropPetData(1);
    Wait(0.6f);
    ExpectPointsAt(15, "MenuView/_BtnUpgrade");
    TapAt({540.0f, 1000.0f});
    EXPECT_EQ(StoredStep(), GuideView::DONE);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
}

class GuideFromNewAnimal : public GuideTest, public ::testing::WithParamInterface<int> {
protected:
    void PreparePlayer() override { PrepareAfterFirstAnimal(GetParam()); }
};

TEST_P(GuideFromNewAnimal, OpensTheGuideAtItsTwoStepsOnly) {
    const int step = GetParam();
    Boot();
    // Boot may already have opened the guide for this step. Closing it first makes sure that a
    // guide seen later was opened by the new-animal window going away.
    UIManager::Instance().CloseWindow(WindowID::GuideView);
    UIManager::Instance().OpenWindow(WindowID::NewAnimalView, UILayer::OVERLAY_UPPER);
    Wait(0.5f);
    Run("press NewAnimalView/_BtnClaim");
    Wait(2.5f);
    EXPECT_FALSE(IsOpen(WindowID::NewAnimalView));
    // Compares two booleans, so the case works both ways: steps 7 and 14 must open the guide,
    // while 12 and 16 must leave it closed.
    EXPECT_EQ(IsOpen(WindowID::GuideView), step == 7 || step == 14);
    EXPECT_EQ(StoredStep(), step);
}

INSTANTIATE_TEST_SUITE_P(Steps, GuideFromNewAnimal, ::testing::Values(7, 14, 12, 16));

class GuideFinished : public GuideTest,
                      public ::testing::WithParamInterface<int> {
protected:
    void PreparePlayer() override { PrepareAfterFirstAnimal(GetParam()); }
};

TEST_P(GuideFinished, ShowsNothingAndIgnoresTapsAndMessages) {
    Boot();
    // Opens the window by hand to check that it stays harmless even if something opens it for a
    // player who has finished.
    UIManager::Instance().OpenWindow(WindowID::GuideView, UILayer::UI_TOP);
    Wait(1.0f);
    GuideView* guide = Guide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->ShownStep(), -1);
    // For the stored values 17, -1 and 1000 this also shows the repair: once the window has been
    // open, the store holds DONE in place of the damaged number.
    EXPECT_EQ(StoredStep(), GuideView::DONE);
    for (Node* panel : guide->_GuideSteps) {
        EXPECT_FALSE(panel->ActiveSelf()) << panel->Name();
    }
    TapAt({540.0f, 960.0f});
    MessageBus::Instance().Publish<Messages::ShiftGuideStep>();
    Wait(0.2f);
    EXPECT_EQ(StoredStep(), GuideView::DONE);
    EXPECT_EQ(guide->ShownStep(), -1);
    // The board takes taps as if the guide were not there.
    TapNode("MergeView/_BuildingBtn");
    EXPECT_TRUE(IsOpen(WindowID::BuildingView));
}

// 16 is done; the others are a damaged or edited save.
INSTANTIATE_TEST_SUITE_P(StoredSteps, GuideFinished, ::testing::Values(16, 17, -1, 1000));

class GuideResume : public GuideTest {
protected:
    void PreparePlayer() override { PrepareAfterFirstAnimal(7); }
};

TEST_F(GuideResume, QuitInTheBuildingLessonComesBackToTheSameStepAndScreens) {
    Boot();
    Wait(0.6f);
    TapNode("MergeView/_BuildingBtn");
    Wait(0.6f);
    TapNode("BuildingView/_BtnSelect");
    ASSERT_EQ(StoredStep(), 9);

    Restart();
    EXPECT_EQ(StoredStep(), 9);
    // Step 9 takes place in the select window above the building window, so both must be opened
    // again after the restart, and the board must stay closed as it was before quitting.
    EXPECT_TRUE(IsOpen(WindowID::BuildingView)) << Run("windows");
    EXPECT_TRUE(IsOpen(WindowID::AnimalSelectView));
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->ShownStep(), 9);
    Wait(0.6f);
    TapNode("AnimalSelectView/_Container/0/_BtnAction");
    EXPECT_EQ(StoredStep(), 10);
    EXPECT_FALSE(IsOpen(WindowID::AnimalSelectView));
}

TEST_F(GuideResume, QuitWhileBuyingComesBackToTheBoardWithTheGuide) {
    Boot();
    // Sets the step and drops one animal directly, which matches a player who has made the first
    // purchase and quits before the second.
    CommonDataCollection::SetGuideStep(12);
    AnimalDataManager::Instance().DropPetData(1);
    Restart();
    EXPECT_TRUE(IsOpen(WindowID::MergeView));
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->ShownStep(), 12);
    Wait(0.5f);
    TapNode("MergeView/_CurrBtn");
    Wait(0.5f);
    EXPECT_EQ(StoredStep(), 13);
}

// A player who left in the middle of the tutorial with enough animals for offline pay comes
// back to the offline-earnings offer: the guide steps aside under the pop-up (no hole, no tap
// taken from it) and comes back to its step once the pop-up is gone.
class GuideReturn : public GuideTest {
protected:
    struct LoggedIn final : ISessionService {
        std::string UserId() const override { return "4242"; }
    };
    void SetUp() override {
        GuideTest::SetUp();
        // Hands over a pointer to a member of this fixture, so TearDown clears it before the base
        // class takes the game down and before the member is destroyed.
        SetSessionService(&session);
    }
    void TearDown() override {
        SetSessionService(nullptr);
        GuideTest::TearDown();
    }
    void PreparePlayer() override {
        PrepareAfterFirstAnimal(14);
        // These values replace what the base preparation stored, so they must come after it.
        // GameLv and the unlocked level are equal, so no balloon level is left waiting.
        CommonDataCollection::SetGameLv(3);
        CommonDataCollection::SetGameUnlockLv(3);
        // The two clocks use different units: the server time is in milliseconds, the offline time
        // in seconds. Taking off 3600 makes the player one hour away.
        CommonDataCollection::SetLastServerTimestampMS(TimeUtils::GetCurrentUTCMilliSeconds());
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 3600);
    }
    LoggedIn session;
};

TEST_F(GuideReturn, TheOfflineOfferComesFirstAndTheGuideStepsAsideUntilItCloses) {
    Boot();
    Wait(0.5f);
    ASSERT_TRUE(UIManager::Instance().IsOpenAtLayer(WindowID::OfflineView, UILayer::OVERLAY_UPPER))
        << Run("windows");
    ASSERT_NE(Guide(), nullptr) << Run("windows");
    EXPECT_EQ(Guide()->ShownStep(), 14);
    EXPECT_TRUE(Guide()->Covered());
    EXPECT_FALSE(Guide()->HasTarget() && Guide()->HoleRect().has_value());

    // Keeps the balance from before the claim, so the later comparison proves that the tap reached
    // the claim button and paid out.
    const BigNumber coins = CommonDataCollection::Coins();
    Wait(2.1f);  // the plain claim shows after a moment
    TapNode("OfflineView/_BtnClaim");
    Wait(1.5f);
    EXPECT_FALSE(IsOpen(WindowID::OfflineView)) << "the guide took the pop-up's tap";
    EXPECT_GT(CommonDataCollection::Coins(), coins);
    EXPECT_EQ(StoredStep(), 14) << "the claim ended the guide's step";
    EXPECT_FALSE(Guide()->Covered());
    Wait(0.6f);
    TapAt({540.0f, 1000.0f});
    EXPECT_EQ(StoredStep(), 15);
}

}  // namespace
}  // namespace bz::test
