// The balloon window through the player's fingers: snapping, markers, over-use, stepping back,
// the progress bar, passing and failing, the failure window, skips, home and broken levels.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

#include "CraftingFixture.h"
#include "ads/LocalAdsHost.h"
#include "ads/TopOnAdManager.h"
#include "balloon/BGroup.h"
#include "balloon/BalloonMarkers.h"
#include "balloon/BalloonTemplate.h"
#include "balloon/CraftingProgress.h"
#include "balloon/CraftingView.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "engine/World.h"
#include "persistence/state/CommonDataCollection.h"
#include "platform/PlatformServices.h"
#include "rules/GameServices.h"
#include "support/ServiceFakes.h"
#include "shell/widgets/CollectingEffect.h"
#include "shell/sound/Vibration.h"
#include "rules/AnimalDataManager.h"
#include "shell/windows/UIManager.h"

namespace bz::test {
namespace {

// Plays small hand-made levels through the balloon window with simulated fingers and button
// presses, then checks the window's fields, the saved level numbers and the recorded analytics. A
// test writes its level file before the window opens, because the window shows whatever the file
// holds at that time. The fixture starts with level 4 unlocked and level 5 being earned, so a pass
// shows as the unlocked level going from 4 to 5, while failing, leaving or a broken file must keep
// it at 4. The helpers that list children pass over those being destroyed, which a rebuilt group
// may still hold.
class Crafting : public CraftingTest {
protected:
    // A fork: 0 -- 1 -- 3 along the bottom, 2 above 1; the path folds back over 1_2.
    void UseFork() {
        // Five path points make four folds over three distinct edges: 0_1 once, 1_2 twice and 1_3
        // once. The tests' percentages, stacking numbers and ticks follow from these counts.
        WriteLevel(gameLv, MakeLevel({{-300, -200}, {0, -200}, {0, 200}, {300, -200}},
                                     {0, 1, 2, 1, 3}));
    }
    // Gives the point numbers in child order, and the tests compare them as a list, so the order
    // in which markers are created matters too.
    std::vector<int32_t> MarkerIndices() {
        std::vector<int32_t> out;
        for (const auto& child : View()._PointGroup->Children()) {
            if (!child->IsDestroying()) {
                out.push_back(child->GetComponent<BJoint>()->Index());
            }
        }
        return out;
    }
    std::string Label() { return View()._Progress->_Label->text; }
    // The key has the lower point first whichever way the edge was folded, so 2 to 1 is also found
    // under "1_2". Gives null when no piece lies on that edge.
    BalloonTemplate* Piece(const std::string& key) {
        auto& dict = View()._SnappedGroup->SegmentDict();
        auto it = dict.find(key);
        return it == dict.end() ? nullptr : it->second.Get();
    }
    bool AttentionPlaying() { return View()._StepBackAttention->GetTween().IsPlaying(); }
    // One flag for each distinct edge of the solution, not for each fold: the fork gives three, in
    // the order 0_1, 1_2, 1_3. The list is empty again after a retry.
    std::vector<bool> Results() {
        std::vector<bool> out;
        for (const auto& child : View()._ResultGroup->Children()) {
            if (!child->IsDestroying()) {
                out.push_back(child->GetComponent<BSegment>()->_Tick->ActiveSelf());
            }
        }
        return out;
    }
};

TEST_F(Crafting, CountsTheSolutionsEdgesAndPutsMarkersOnTheAnchorsNeighbours) {
    UseFork();
    StartInCrafting();
    CraftingView& view = View();
    const std::map<std::string, int32_t> expected{{"0_1", 1}, {"1_2", 2}, {"1_3", 1}};
    EXPECT_EQ(view.solutionDict, expected);
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    EXPECT_EQ(MarkerIndices(), std::vector<int32_t>{1});
    // The bar reads 0% although the list already holds the first of five points; the first fold
    // then takes it straight to 40%.
    EXPECT_EQ(Label(), "0%");

    SnapTo(1);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1}));
    // Point 0, just left, gets a marker again, since folding back over an edge is a legal move.
    EXPECT_EQ(MarkerIndices(), (std::vector<int32_t>{0, 2, 3}));
    // Each marker stands on its point, lifted towards the viewer.
    for (const auto& child : view._PointGroup->Children()) {
        const int32_t i = child->GetComponent<BJoint>()->Index();
        const glm::vec3 p = view.groupData.PointList[static_cast<size_t>(i)].Position;
        EXPECT_NEAR(child->Position().x, p.x, 1e-3f);
        EXPECT_NEAR(child->Position().y, p.y, 1e-3f);
        EXPECT_NEAR(child->LocalPosition().z, -20.0f, 1e-3f);
    }
    // Two of five points: 40 %, and the first star (at 40 %) comes up.
    Wait(0.7f);
    EXPECT_EQ(Label(), "40%");
    EXPECT_NEAR(view._ProgressStars[0]->LocalScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(view._ProgressStars[1]->LocalScale().x, 0.0f, 1e-3f);
    // Counts folds, repeats included, so it stays one below the number of points in the path.
    EXPECT_EQ(view.segmentCount, 1);
    EXPECT_NE(Piece("0_1"), nullptr);
    EXPECT_NEAR(view._ActiveGroup->AnchorPos().x, 0.0f, 1e-3f);
}

// Points 2 and 3 are only about 45 units apart (20 across, 40 up), close enough for the balloon to
// lie on both markers at once. Leaving one of them must not make the view forget the other.
TEST_F(Crafting, AMarkerTheBalloonStillLiesOnTakesTheReleaseAfterItLeavesAnother) {
    // After 0 -> 1 the free balloon points on to the right, across the markers of 2 and 3.
    WriteLevel(gameLv, MakeLevel({{-300, 0}, {0, 0}, {300, 0}, {280, 40}}, {0, 1, 2, 1, 3}));
    StartInCrafting();
    CraftingView& view = View();
    SnapTo(1);
    Wait(0.4f);
    // Sorted in a copy, because the order in which the markers were touched is not part of what is
    // checked and the view's own list must stay as it is.
    std::vector<int32_t> touched = view.touchedMarkers;
    std::sort(touched.begin(), touched.end());
    ASSERT_EQ(touched, (std::vector<int32_t>{2, 3}));
    for (const auto& child : view._PointGroup->Children()) {
        if (child->GetComponent<BJoint>()->Index() == 2) {
            EXPECT_NEAR(child->GetComponent<BJoint>()->_Dot->LocalScale().x, 1.5f, 1e-3f);
        }
    }
    // Turned off 3 and still on 2 (drawn swollen): the release folds onto 2.
    SnapTo(2);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(Crafting, ASnapLandsWithAWobbleASoundALightBuzzAndSparklesInTheAnimalsColour) {
    UseFork();
    StartInCrafting();
    // Only the sound and the vibrator are swapped: the rest stays the game's own.
    RecordingServices sound;
    RecordingPlatform device;
    // Puts the game's sound service back however the test ends. A shared_ptr runs its deleter even
    // for a null pointer, and the capture reads the current service before the next line replaces
    // it. Being declared after the recorder, it also runs before the recorder is destroyed.
    std::shared_ptr<void> restore(nullptr, [game = &SoundService()](void*) { SetSoundService(game); });
    SetSoundService(&sound);
    SetVibrator(&device);
    CraftingView& view = View();
    // Held on the marker: it swells.
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(1);
    // The finger goes down 30% of the way to the marker, so it takes hold of the balloon itself.
    // The waits let frames pass between press, move and release, so that each is handled on its
    // own.
    backend->FingerDown(0, a + (b - a) * 0.3f);
    Wait(0.05f);
    backend->FingerMove(0, b);
    Wait(0.4f);
    Node* dot = view._PointGroup->Child(0)->GetComponent<BJoint>()->_Dot;
    EXPECT_NEAR(dot->LocalScale().x, 1.5f, 1e-3f);
    backend->FingerUp(0, b);
    Wait(0.1f);
    ASSERT_EQ(view.solutionList, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(sound.effects, std::vector<Effects>{Effects::BALLOON_SNAP});
    EXPECT_EQ(device.vibrations, std::vector<int64_t>{Vibration::WEAK});
    EXPECT_FALSE(view._LightCollect->Items().empty());
    // The laid piece swells and settles.
    BalloonTemplate* piece = Piece("0_1");
    ASSERT_NE(piece, nullptr);
    // Looked at 0.1 s after the release, while the wobble is still well above the rest size; 0.6 s
    // later it must be back there.
    EXPECT_GT(piece->Expand(), BalloonTemplate::RestExpand + 1.0f);
    Wait(0.6f);
    EXPECT_NEAR(piece->Expand(), BalloonTemplate::RestExpand, 1e-3f);
    // Rubber of the animal being made, on the laid piece and on the free balloon alike.
    const std::string colour = view._BalloonColors.at(static_cast<size_t>(gameLv - 1));
    // The colour list counts from zero, so level 5 takes entry 4.
    EXPECT_EQ(piece->BodyMaterial()->properties.at("_Color"), colour);
    EXPECT_EQ(view._ActiveGroup->FreePiece()->BodyMaterial()->properties.at("_Color"), colour);
}

TEST_F(Crafting, TheDriverDragsTheFreeBalloonOntoAMarkerByName) {
    // A level off the screen's middle and too big for the board: the camera fits it in.
    WriteLevel(gameLv, MakeLevel({{2000, 3000}, {3400, 3000}, {3400, 4600}}, {0, 1, 2}));
    StartInCrafting();
    CraftingView& view = View();
    // The number after _PointGroup counts the markers and does not name a point: here the sole
    // marker, 0, is point 1. After this fold the markers are points 0 and 2, so marker 1 in the
    // next drag is point 2.
    Run("drag-node CraftingView/_ActiveGroup/0 CraftingView/_PointGroup/0 0.4");
    Wait(0.1f);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1}));
    Run("drag-node CraftingView/_ActiveGroup/0 CraftingView/_PointGroup/1 0.4");
    Wait(0.1f);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Results(), (std::vector<bool>{true, true}));
}

TEST_F(Crafting, WalkingTheSolutionPassesUnlocksTheAnimalAndOpensTheNewAnimalWindow) {
    UseFork();
    StartInCrafting();
    Walk({1, 2, 1, 3});
    CraftingView& view = View();
    EXPECT_TRUE(view.isLocked);
    // Folding back lays no second piece: the one on 1_2 is stacked to 2, matching the two times
    // the solution walks it.
    EXPECT_EQ(Piece("1_2")->StackingNum(), 2);
    EXPECT_EQ(Results(), (std::vector<bool>{true, true, true}));
    // The free balloon is gone, the markers too.
    EXPECT_EQ(view._ActiveGroup->FreePiece(), nullptr);
    Wait(2.5f);
    EXPECT_GT(view._Mask->alpha, 0.99f);
    // The unlock is not saved when the last fold lands: 2.5 s into the success sequence the old
    // level still stands.
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 4);
    WaitForPass();
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 5);
    EXPECT_EQ(CommonDataCollection::GameLv(), 5);
    EXPECT_FALSE(IsOpen("CraftingView"));
    EXPECT_TRUE(IsOpen("PlanetUIView"));
    EXPECT_TRUE(IsOpen("MergeView"));
    EXPECT_TRUE(UIManager::Instance().IsOpenAtLayer("NewAnimalView", 4));
    const std::vector<std::string> events{"Start:Level:4", "Complete:Level:4"};
    // The events carry the level unlocked before the pass, 4, and not the 5 being earned.
    // Comparing the whole list also rules out a doubled or stray event.
    EXPECT_EQ(analytics.progressions, events);
}

// The advert banner's strip stays free over the balloon window: the top bar and the progress
// lie below it, the board between them and the buttons, all on screen. The level is still
// played by finger when the banner goes away in the middle of it.
TEST_F(Crafting, TheBannerStripStaysFreeAndTheLevelIsPlayedWhenTheBannerGoes) {
    UseFork();
    LocalAdNetworkSettings ads = LocalAds().Settings();
    // Set before the game starts, because the window has to be laid out with the banner already
    // up.
    ads.fillRate = 1.0;
    ResetLocalAds(ads);
    StartInCrafting();
    Node* banner = UIManager::Instance().GetSceneObject("BannerAdView");
    ASSERT_TRUE(banner && banner->ActiveInHierarchy()) << Run("windows");
    // World y grows upwards, so the banner's lower edge is its min.y, and whatever keeps clear of
    // it has its own top at or below that value.
    const float strip = banner->WorldRect().min.y;
    auto rect = [this](const std::string& field) {
        return Resolve("CraftingView/" + field)->WorldRect();
    };
    for (const char* field : {"_BtnHome", "_Shadow", "_CurrSprite", "_NxtSprite", "_Hint"}) {
        EXPECT_LE(rect(field).Max().y, strip + 0.5f) << field;
    }
    // From here the checks go down the screen: hint, progress bar, board, buttons and last the
    // screen's lower edge at 0. No element may reach into the one above it.
    EXPECT_GE(rect("_Hint").min.y, rect("_Progress").Max().y);
    EXPECT_GE(rect("_Progress").min.y, rect("_Board").Max().y);
    for (const char* field : {"_BtnReset", "_BtnStepBack", "_BtnSkip"}) {
        EXPECT_GE(rect("_Board").min.y, rect(field).Max().y) << field;
        EXPECT_GE(rect(field).min.y, 0.0f) << field;
    }

    Walk({1, 2});
    // The banner goes between the second and third folds, so the rest of the path is folded after
    // the inset has dropped to 0.
    LocalAds().hideBannerAd(TopOnAdManager::Instance().BannercsAdsTopOn.PlacementId());
    EXPECT_FLOAT_EQ(UIManager::Instance().TopInset(), 0.0f);
    Walk({1, 3});
    EXPECT_TRUE(View().isLocked);
    EXPECT_EQ(Results(), (std::vector<bool>{true, true, true}));
}

TEST_F(Crafting, AMergeIntoANewLevelIsPlayedAndCarriedOutWhenTheNewAnimalWindowCloses) {
    // With both numbers equal no balloon level is waiting at the start; it has to come from the
    // merge below.
    unlockLv = 4;
    gameLv = 4;
    Start();
    auto level = [](int pit) {
        return AnimalDataManager::Instance().PitData()[static_cast<size_t>(pit)].level;
    };
    // The player is already set up, so this does not touch the saved level; it only makes UseFork
    // write the file for level 5.
    gameLv = 5;
    UseFork();  // level_5
    AnimalDataManager::Instance().DropPetData(4);
    AnimalDataManager::Instance().DropPetData(4);
    Wait(0.4f);
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/1 0.3");
    // The saved level moves on as soon as the two pets are merged, while the pits go on showing
    // two level 4 pets until the claim.
    EXPECT_EQ(CommonDataCollection::GameLv(), 5);
    Wait(3.0f);
    ASSERT_TRUE(IsOpen("CraftingView"));
    Walk({1, 2, 1, 3});
    WaitForPass();
    ASSERT_TRUE(IsOpen("NewAnimalView"));
    // Held back until the new animal is shown and claimed.
    EXPECT_EQ(level(0), 4);
    EXPECT_EQ(level(1), 4);
    Run("press NewAnimalView/_BtnClaim");
    Wait(1.2f);
    EXPECT_FALSE(IsOpen("NewAnimalView"));
    // The dragged pet's pit ends empty and the one it was dropped on holds the new level 5.
    EXPECT_EQ(level(0), 0);
    EXPECT_EQ(level(1), 5);
}

TEST_F(Crafting, OverUsingAnEdgeCallsForTheStepBackAndAWrongFoldFails) {
    UseFork();
    StartInCrafting();
    CraftingView& view = View();
    SnapTo(1);
    EXPECT_FALSE(view.isSegmentCheckFailed);
    EXPECT_FALSE(AttentionPlaying());
    // 0_1 is walked once by the solution: back to 0 over-uses it at the third point.
    SnapTo(0);
    EXPECT_TRUE(view.isSegmentCheckFailed);
    EXPECT_TRUE(AttentionPlaying());
    Walk({1, 3});
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1, 0, 1, 3}));
    EXPECT_TRUE(view.isLocked);
    // The path 0, 1, 0, 1, 3 has the solution's five points, so it ends the level. It used 0_1
    // three times instead of once and 1_2 not at all, and only 1_3 matches its count of one.
    EXPECT_EQ(Results(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(UIManager::Instance().IsOpenAtLayer("CraftingFailedView", 3));
    EXPECT_EQ(analytics.progressions.back(), "Fail:4:");
    // The level is over: fingers do nothing more.
    SnapTo(1);
    EXPECT_EQ(view.solutionList.size(), 5u);
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 4);
}

TEST_F(Crafting, SteppingBackUndoesTheLastSnapAndNothingAtTheStart) {
    UseFork();
    StartInCrafting();
    CraftingView& view = View();
    // With only the starting point in the path there is nothing to undo, and that point must not
    // be removed.
    Run("press CraftingView/_BtnStepBack");
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    EXPECT_EQ(view.segmentCount, 0);
    EXPECT_EQ(MarkerIndices(), std::vector<int32_t>{1});

    Walk({1, 2, 1});
    ASSERT_EQ(Piece("1_2")->StackingNum(), 2);
    // Each fold uses up some of the free balloon, so the length after three folds is the mark it
    // must exceed once one is undone.
    const float freeLength = view._ActiveGroup->FreePiece()->Length();
    Run("press CraftingView/_BtnStepBack");
    Wait(0.3f);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(view.lastSnappedIdx, 2);
    EXPECT_EQ(view.segmentCount, 2);
    ASSERT_NE(Piece("1_2"), nullptr);
    // Only the upper of the two layers comes off; the piece stays because the first fold over 1_2
    // is still in the path.
    EXPECT_EQ(Piece("1_2")->StackingNum(), 1);
    // The free balloon grew back and stands on point 2.
    EXPECT_GT(view._ActiveGroup->FreePiece()->Length(), freeLength);
    EXPECT_NEAR(view._ActiveGroup->AnchorPos().y, 200.0f, 1e-3f);
    // Point 2 has a single neighbour, so the markers are rebuilt for the point stepped back to and
    // not for the one just left.
    EXPECT_EQ(MarkerIndices(), std::vector<int32_t>{1});
    EXPECT_EQ(Label(), "60%");
    // Then the level still finishes as passed.
    Walk({1, 3});
    EXPECT_EQ(Results(), (std::vector<bool>{true, true, true}));
    EXPECT_NE(std::find(analytics.events.begin(), analytics.events.end(), "Balloon:StepBack"),
              analytics.events.end());
}

// Four of five points give 80%, which shows the second star. Stepping back gives 60%, below its
// 70% but above the first star's 40%, so just the second one shrinks away.
TEST_F(Crafting, SteppingBackOverAThresholdTakesItsStarAway) {
    // A straight line of five points: a star at 40 %, 70 % and 100 %.
    WriteLevel(gameLv, MakeLevel({{-400, 0}, {-200, 0}, {0, 0}, {200, 0}, {400, 0}},
                                 {0, 1, 2, 3, 4}));
    StartInCrafting();
    CraftingView& view = View();
    Walk({1, 2, 3});
    Wait(0.7f);
    EXPECT_EQ(Label(), "80%");
    EXPECT_NEAR(view._ProgressStars[1]->LocalScale().x, 1.0f, 1e-3f);
    Run("press CraftingView/_BtnStepBack");
    Wait(0.3f);
    EXPECT_EQ(Label(), "60%");
    EXPECT_NEAR(view._ProgressStars[1]->LocalScale().x, 0.0f, 1e-3f);
    EXPECT_NEAR(view._ProgressStars[0]->LocalScale().x, 1.0f, 1e-3f);
}

TEST_F(Crafting, AFingerReleasedOverAButtonNeitherSnapsNorTurns) {
    UseFork();
    StartInCrafting();
    CraftingView& view = View();
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(1);
    backend->FingerDown(0, a + (b - a) * 0.25f);
    Wait(0.05f);
    for (int i = 1; i <= 10; ++i) {
        // Ten moves of 7.5% each, from a quarter of the way to exactly on the marker, so the
        // balloon turns there gradually.
        backend->FingerMove(0, a + (b - a) * (0.25f + 0.075f * static_cast<float>(i)));
        Wait(0.02f);
    }
    Wait(0.1f);
    ASSERT_TRUE(view.isUnderCollision);
    const float angle = view._ActiveGroup->AnchorAngle();
    // Zero points straight up and angles grow clockwise: point 1 lies directly to the right, hence
    // 90.
    EXPECT_NEAR(angle, 90.0f, 0.5f);
    // Onto the step-back button, far from the marker's direction.
    glm::vec2 button;
    ASSERT_TRUE(driver->ScreenPoint(view._BtnStepBack->GetNode(), button));
    backend->FingerMove(0, button);
    Wait(0.1f);
    // Over a button the finger no longer steers the balloon, which keeps its last angle towards
    // the marker even though the finger is far away.
    EXPECT_NEAR(view._ActiveGroup->AnchorAngle(), angle, 1e-3f);
    backend->FingerUp(0, button);
    Wait(0.1f);
    // The balloon still points at marker 1 when the finger lifts, so it is the button under the
    // release that prevents the fold.
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    EXPECT_EQ(view.segmentCount, 0);
    // The step-back button took the tap as a press of its own; the level goes on.
    EXPECT_FALSE(view.isLocked);
    SnapTo(1);
    EXPECT_EQ(view.solutionList, (std::vector<int32_t>{0, 1}));
}

TEST_F(Crafting, AReleaseTouchingNoMarkerOrTheAnchorsOwnDoesNothing) {
    UseFork();
    StartInCrafting();
    CraftingView& view = View();
    const glm::vec2 a = AnchorOnScreen();
    // Straight down from point 0: no marker there.
    Run(fmt::format("drag {} {} {} {} 0.3", a.x, a.y + 60, a.x, a.y + 200));
    Wait(0.1f);
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    // The balloon follows a finger anywhere on the board, marker or not: driver y grows downwards,
    // so the drag points it straight down, at 180.
    EXPECT_NEAR(view._ActiveGroup->AnchorAngle(), 180.0f, 0.5f);
    EXPECT_FALSE(view.isUnderCollision);
}

TEST_F(Crafting, RetryStartsTheLevelAgain) {
    UseFork();
    StartInCrafting();
    Walk({1, 2});
    // Pressed in the middle of a path, with two pieces laid and no failure, so the reset has to
    // clear pieces, count and bar by itself.
    Run("press CraftingView/_BtnReset");
    CraftingView& view = View();
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    EXPECT_EQ(view.segmentCount, 0);
    EXPECT_TRUE(view._SnappedGroup->SegmentDict().empty());
    EXPECT_EQ(Label(), "0%");
    EXPECT_FALSE(view.isLocked);
    EXPECT_NE(std::find(analytics.events.begin(), analytics.events.end(), "Balloon:Retry"),
              analytics.events.end());
}

TEST_F(Crafting, TheFailureWindowsRetryShowsAfterAMomentAndRestarts) {
    UseFork();
    StartInCrafting();
    // Walks 0_1 three times and ends on the fifth point, the shortest way to fail the fork.
    Walk({1, 0, 1, 3});
    ASSERT_TRUE(IsOpen("CraftingFailedView"));
    Node* retry = Resolve("CraftingFailedView/_BtnRetry");
    // Retry is held back for about two seconds after the window opens, so a press before that wait
    // would find a hidden button.
    EXPECT_FALSE(retry->ActiveSelf());
    // The ad icon shows: skipping costs a video after the tutorial.
    EXPECT_TRUE(Resolve("CraftingFailedView/_AdIcon")->ActiveSelf());
    Wait(2.1f);
    EXPECT_TRUE(retry->ActiveSelf());
    Run("press CraftingFailedView/_BtnRetry");
    Wait(0.5f);
    EXPECT_FALSE(IsOpen("CraftingFailedView"));
    CraftingView& view = View();
    EXPECT_EQ(view.solutionList, std::vector<int32_t>{0});
    EXPECT_FALSE(view.isLocked);
    // The result pieces of the failed try must be gone, or they would mix with those of the next
    // one.
    EXPECT_TRUE(Results().empty());
    Walk({1, 2, 1, 3});
    WaitForPass();
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 5);
}

TEST_F(Crafting, SkippingByVideoPassesAndWithoutAVideoTheLevelGoesOn) {
    UseFork();
    StartInCrafting();
    SnapTo(1);
    video.ready = false;
    Run("press CraftingView/_BtnSkip");
    // Long enough for the game to give up on a video that never becomes ready and to show its
    // message.
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 4);
    EXPECT_TRUE(IsOpen("CraftingView"));
    // A skip that comes to nothing costs no progress: the fold made before it is still there.
    EXPECT_EQ(View().solutionList, (std::vector<int32_t>{0, 1}));

    video.ready = true;
    Run("press CraftingView/_BtnSkip");
    Wait(0.5f);
    EXPECT_EQ(video.places.back(), "Video_BalloonSkip");
    WaitForPass();
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 5);
    EXPECT_TRUE(IsOpen("NewAnimalView"));
}

// Folding to the end and skipping each lead to a pass, and here the skip is pressed while the
// first pass is still running. Only one of them may count.
TEST_F(Crafting, ASkipDuringTheStarsPassesTheLevelOnlyOnce) {
    UseFork();
    StartInCrafting();
    int newAnimalOpens = 0;
    // The counter is declared before the subscription, so it outlives the callback that writes to
    // it.
    auto sub = UIManager::Instance().onOpenWindowRequest.Connect(
        [&newAnimalOpens](const std::string& id, int) { newAnimalOpens += id == "NewAnimalView"; });
    Walk({1, 2, 1, 3});
    video.ready = true;
    Run("press CraftingView/_BtnSkip");
    WaitForPass();
    // Extra time after the pass, so that a second one following late would be counted as well.
    Wait(3.0f);
    EXPECT_EQ(newAnimalOpens, 1);
    EXPECT_EQ(std::count(analytics.progressions.begin(), analytics.progressions.end(),
                         "Complete:Level:4"),
              1);
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 5);
}

TEST_F(Crafting, TheFailureWindowsSkipCostsAVideoAfterTheTutorial) {
    UseFork();
    StartInCrafting();
    Walk({1, 0, 1, 3});
    video.ready = true;
    Run("press CraftingFailedView/_BtnSkip");
    Wait(0.5f);
    // The failure window's skip is reported under a place of its own, separate from the
    // Video_BalloonSkip of the button in the balloon window.
    EXPECT_EQ(video.places.back(), "Video_BalloonFailedSkip");
    EXPECT_FALSE(IsOpen("CraftingFailedView"));
    WaitForPass();
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 5);
}

TEST_F(Crafting, HomeGoesBackToTheIslandAndTheBalloonButtonStaysOffered) {
    UseFork();
    StartInCrafting();
    SnapTo(1);
    Run("press CraftingView/_BtnHome");
    Wait(3.0f);
    EXPECT_FALSE(IsOpen("CraftingView"));
    EXPECT_TRUE(IsOpen("PlanetUIView"));
    EXPECT_TRUE(IsOpen("MergeView"));
    // Leaving neither unlocks nor gives up the level: 4 unlocked with 5 being earned is the state
    // in which the balloon button is offered.
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 4);
    EXPECT_EQ(CommonDataCollection::GameLv(), 5);
    EXPECT_TRUE(Resolve("MergeView/_CraftingBtn")->ActiveInHierarchy());
    // Back in: the level starts anew.
    Run("press MergeView/_CraftingBtn");
    Wait(3.0f);
    ASSERT_TRUE(IsOpen("CraftingView"));
    // Folds are not kept across a visit home; the path begins again at its first point.
    EXPECT_EQ(View().solutionList, std::vector<int32_t>{0});
}

// A null text means that the level file is removed instead of rewritten. The name becomes part of
// the test's name, so it must be unique and hold only letters and digits.
struct BrokenLevel {
    const char* name;
    const char* text;
};

// Adds only the parameter interface, because Crafting already derives from the test base class and
// TestWithParam would bring in a second one.
class BrokenLevels : public Crafting, public ::testing::WithParamInterface<BrokenLevel> {};

TEST_P(BrokenLevels, ShowAMessageWithAWayHomeAndChangeNothing) {
    if (GetParam().text) {
        WriteLevelText(gameLv, GetParam().text);
    } else {
        std::filesystem::remove(assetsRoot / "Json" / fmt::format("level_{}.json", gameLv));
    }
    Start();
    // Taken before the window is opened, which is why the test presses the balloon button itself
    // instead of using StartInCrafting. The same dump is compared at the end, to show that the
    // visit left no trace.
    const std::string before = Run("state");
    Run("press MergeView/_CraftingBtn");
    Wait(3.0f);
    ASSERT_TRUE(IsOpen("CraftingView"));
    CraftingView& view = View();
    EXPECT_FALSE(view.LevelError().empty());
    EXPECT_FALSE(view._Shadow->GetNode().ActiveInHierarchy());
    EXPECT_TRUE(view._ErrorPanel->ActiveInHierarchy());
    EXPECT_FALSE(view._ErrorText->text.empty());
    EXPECT_TRUE(view.isLocked);
    EXPECT_FALSE(view._BtnSkip->GetNode().ActiveInHierarchy());
    // Fingers do nothing.
    Run("drag 540 900 700 700 0.3");
    // Empty, and not just the starting point: a broken level never puts the balloon on the board.
    EXPECT_TRUE(view.solutionList.empty());
    Run("press CraftingView/_ErrorPanel/BtnHome");
    Wait(3.0f);
    EXPECT_FALSE(IsOpen("CraftingView"));
    EXPECT_TRUE(IsOpen("MergeView"));
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 4);
    EXPECT_EQ(CommonDataCollection::GameLv(), 5);
    EXPECT_EQ(Run("state"), before);
}

// Four ways to be broken: no file, text that does not parse, a path of one point that leaves
// nothing to fold, and a path naming point 5 when the list has only point 0. The last two are
// valid JSON, so parsing alone does not catch them.
INSTANTIATE_TEST_SUITE_P(
    Levels, BrokenLevels,
    ::testing::Values(BrokenLevel{"Missing", nullptr}, BrokenLevel{"NotJson", "{ not json"},
                      BrokenLevel{"OnePoint",
                                  R"({"Solution":[0],"PointList":[{"Id":0,"Position":)"
                                  R"({"x":0,"y":0,"z":0},"Neighbours":[]}]})"},
                      BrokenLevel{"PointMissing",
                                  R"({"Solution":[0,5],"PointList":[{"Id":0,"Position":)"
                                  R"({"x":0,"y":0,"z":0},"Neighbours":[]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Crafting, TheProgressBarsThresholdsAndFlag) {
    UseFork();
    StartInCrafting();
    CraftingProgress& bar = *View()._Progress;
    ASSERT_EQ(bar._Scales.size(), 3u);
    // The thresholds belong to the step they open: 0.4 gives 0, 0.7 gives 1 and 1.0 gives 2. Below
    // the first the index is -1, and an overfull bar stays at the last one.
    const std::pair<float, int> cases[] = {{0.0f, -1}, {0.39f, -1}, {0.4f, 0}, {0.69f, 0},
                                           {0.7f, 1},  {0.99f, 1},  {1.0f, 2}, {1.5f, 2}};
    for (const auto& [fill, index] : cases) {
        bar.UpdateFill(fill);
        EXPECT_EQ(bar.GetScaleFilledIndex(), index) << fill;
    }
    const float width = bar.GetNode().RectSize().x;
    bar.UpdateFill(0.25f);
    // The flag's position is measured from the bar's middle, so at 25% it stands a quarter of the
    // width to the left of it.
    EXPECT_NEAR(bar.GetFlag()->LocalPosition().x, width * 0.25f - width * 0.5f, 1e-3f);
    EXPECT_EQ(bar._Label->text, "25%");
}

class Tutorial : public CraftingTest {};

// The level file is written first because a fresh install goes straight from loading into level 1,
// with no button press in between.
TEST_F(Tutorial, AFreshInstallOpensTheFirstLevelAndItsFailureSkipsFreeToGuideStepSix) {
    WriteLevel(1, MakeLevel({{-300, -200}, {0, -200}, {0, 200}, {300, -200}}, {0, 1, 2, 1, 3}));
    std::vector<std::string> asked;
    StartNewPlayer();
    // Connected after the start, so only windows asked for from here on are recorded, such as the
    // guide that comes with the failure.
    auto sub = UIManager::Instance().onOpenWindowRequest.Connect(
        [&asked](const std::string& id, int layer) { asked.push_back(fmt::format("{}@{}", id, layer)); });
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 0);
    EXPECT_EQ(CommonDataCollection::GameLv(), 1);
    Walk({1, 0, 1, 3});
    ASSERT_TRUE(IsOpen("CraftingFailedView"));
    EXPECT_EQ(CommonDataCollection::GuideStep(), 6);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "GuideView@10"), asked.end());
    EXPECT_FALSE(Resolve("CraftingFailedView/_AdIcon")->ActiveSelf());
    Run("press CraftingFailedView/_BtnSkip");
    Wait(0.2f);
    EXPECT_FALSE(IsOpen("CraftingFailedView"));
    Wait(3.0f);
    // During the tutorial the skip is free: the level passes without a video being shown, in line
    // with the hidden ad icon.
    EXPECT_EQ(video.shows, 0);
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 1);
    EXPECT_EQ(CommonDataCollection::GuideStep(), 6);
    EXPECT_TRUE(IsOpen("NewAnimalView"));
    // As in the later levels, the event carries the level unlocked before the pass, here 0.
    EXPECT_EQ(analytics.progressions.back(), "Complete:Level:0");
}

}  // namespace
}  // namespace bz::test
