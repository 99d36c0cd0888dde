// The building, resident and scenery screens in the running game, driven by presses and fingers.
#include <glm/gtc/quaternion.hpp>

#include "IslandFixture.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "islands/AnimalActor.h"
#include "islands/AnimalIsland.h"
#include "islands/AnimalSelectView.h"
#include "islands/BuildingView.h"
#include "islands/NavAnchor.h"
#include "islands/PlanetUIView.h"
#include "islands/SceneryView.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/widgets/ProgressBar.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

// A missing node and a node without a Text both give the marker, so a comparison fails with a
// readable value instead of a crash.
std::string TextAt(Node* node) {
    Text* t = node ? node->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no text>";
}

class IslandScreensTest : public IslandGameTest {
protected:
    // Lets 0.3 seconds pass so the window can settle before a test presses anything. GoogleTest's
    // ASSERT macros need a function that returns void, and on failure they leave this helper only,
    // not the calling test.
    void Open(const char* id, int layer) {
        UIManager::Instance().OpenWindow(id, layer);
        Step(0.3f);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened(id)) << id;
    }
    // Rows are numbered from 0 and animal ids from 1, so row 2 belongs to animal 3, the snail.
    std::string RowText(int row, const std::string& child) {
        return TextAt(Find("AnimalSelectView/_Container/" + std::to_string(row) + "/" + child));
    }
    std::string Field(const std::string& path) { return TextAt(Find(path)); }
};

// The list scrolls under a finger, coasts after a flick and stops at its last row.
TEST_F(IslandScreensTest, TheResidentListScrollsWithMomentumAndStopsAtTheEnd) {
    Returning(3);
    Launch();
    Open(WindowID::AnimalSelectView, 4);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<AnimalSelectView>(
        WindowID::AnimalSelectView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ScrollOffset(), 0.0f);
    // The finger travels 400 pixels in a tenth of a second, which makes it a flick. The bound of
    // 300 below leaves slack for the part of the path that does not turn into scrolling.
    Run("drag 540 1300 540 900 0.1");
    const float released = view->ScrollOffset();
    EXPECT_GT(released, 300.0f);
    // No finger is down during this step, so any further growth of the offset is momentum.
    Step(0.3f);
    EXPECT_GT(view->ScrollOffset(), released);
    // Twenty flicks of 1200 pixels each overshoot the end of the list, and the three seconds
    // afterwards let the coasting die out before the end is measured.
    for (int i = 0; i < 20; ++i) {
        Run("drag 540 1500 540 300 0.05");
    }
    Step(3.0f);
    const float end = view->ScrollOffset();
    Node* last = Find("AnimalSelectView/_Container/44");
    ASSERT_NE(last, nullptr);
    // The last row sits inside the viewport, at its bottom.
    const Rect viewport = view->_Viewport->WorldRect();
    // y grows upwards here, so min.y is a bottom edge. The last row may reach at most 1 below the
    // viewport's bottom and may stop at most 40 above it.
    EXPECT_GE(last->WorldRect().min.y, viewport.min.y - 1.0f);
    EXPECT_LE(last->WorldRect().min.y, viewport.min.y + 40.0f);
    // At the end a further scroll of 500 must be swallowed whole, so the offset is compared for
    // exact equality.
    view->Scroll(500.0f);
    EXPECT_EQ(view->ScrollOffset(), end);
    // Reopened, it starts from the top.
    UIManager::Instance().CloseWindow(WindowID::AnimalSelectView);
    Step(0.3f);
    Open(WindowID::AnimalSelectView, 4);
    // The pointer was taken before the close and is read again here, so reopening has to reuse the
    // same view and reset its offset.
    EXPECT_EQ(view->ScrollOffset(), 0.0f);
}

TEST_F(IslandScreensTest, AssigningAResidentPlacesItOnAnchorTenAndRaisesTheIncome) {
    Returning(3);
    Launch();
    Open(WindowID::AnimalSelectView, 4);
    EXPECT_EQ(Field("AnimalSelectView/_Capacity"), "0/45");
    auto* view = UIManager::Instance().GetOpenedWindowComponent<AnimalSelectView>(
        WindowID::AnimalSelectView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Items().size(), 45u);
    EXPECT_EQ(RowText(0, "Name"), "Chick");
    EXPECT_EQ(RowText(0, "BtnAction/State"), "ASSIGN");
    EXPECT_EQ(PlayerDataManager::Instance().TapCoins().ToString(), "1");

    AnimalIsland& island = Island();
    // One press has to reach the rules, the scene and the screen. The checks below follow it from
    // the placed actor to the incomes, the toast, the row's button and the capacity.
    EXPECT_EQ(Run("press AnimalSelectView/_Container/2/BtnAction"), "ok");  // the snail
    AnimalActor* actor = island.Actor(3);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->PrevAnchor(), island.Anchor(10));
    EXPECT_EQ(island.Anchor(10)->Count(), 1);
    // The tap income is the 1 that every tap pays plus the snail's 3. The toast names the gain, 3,
    // and not the new total of 4; for the idle income both are 4, because nothing was earned
    // before.
    EXPECT_EQ(PlayerDataManager::Instance().TapCoins().ToString(), "4");
    EXPECT_EQ(PlayerDataManager::Instance().IdleCoins().ToString(), "4");
    EXPECT_EQ(ToastShowing(), "Coins Per Tap ↑: 3  Coins Per Sec ↑: 4");
    EXPECT_EQ(RowText(2, "BtnAction/State"), "REST");
    EXPECT_EQ(Field("AnimalSelectView/_Capacity"), "1/45");
    EXPECT_EQ(ads.designEvents.back(), "AnimalSelect:Assign");
    // The tap pays the new amount at once.
    UIManager::Instance().CloseWindow(WindowID::AnimalSelectView);
    Step(0.3f);
    // Cleared right before the tap, because the snail also earns 4 coins a second and an idle tick
    // would look the same as a paid tap.
    CDC::SetCoins(BigNumber::Parse("0"));
    Tap(540, 500);
    EXPECT_EQ(Coins().ToString(), "4");

    // Revoking removes the actor and lowers the count of the anchor it last settled at.
    Open(WindowID::AnimalSelectView, 4);
    EXPECT_EQ(Run("press AnimalSelectView/_Container/2/BtnAction"), "ok");
    EXPECT_EQ(island.Actor(3), nullptr);
    EXPECT_EQ(island.Anchor(10)->Count(), 0);
    EXPECT_EQ(PlayerDataManager::Instance().TapCoins().ToString(), "1");
    EXPECT_EQ(RowText(2, "BtnAction/State"), "ASSIGN");
    Step(5.5f);  // the first toast leaves, the second shows
    EXPECT_EQ(ToastShowing(), "Snail has been revoked from the island.");
}

TEST_F(IslandScreensTest, LockedAnimalsShowTheirShadowAndTheirButtonDoesNothing) {
    Returning(3);
    Launch();
    Open(WindowID::AnimalSelectView, 4);
    // Unlock level 3 opens animals 1 to 3. Row 3 is animal 4, the first one still locked.
    EXPECT_EQ(RowText(3, "BtnAction/State"), "LOCKED");
    EXPECT_EQ(RowText(3, "Tap/Value"), "?");
    EXPECT_EQ(RowText(3, "Idle/Value"), "?");
    Node* portrait = Find("AnimalSelectView/_Container/3/Portrait/Animal");
    EXPECT_EQ(portrait->GetComponent<Image>()->sprite.name, "ladybug_shadow");
    Node* button = Find("AnimalSelectView/_Container/3/BtnAction");
    EXPECT_EQ(button->GetComponent<Image>()->sprite.name, "btn_darkgrey");
    EXPECT_FALSE(button->GetComponent<Animator>()->Enabled());
    // The command answers "ok" although nothing is assigned, so the proof lies in the two checks
    // that follow: no resident in the rules and no actor in the scene.
    EXPECT_EQ(Run("press AnimalSelectView/_Container/3/BtnAction"), "ok");
    EXPECT_TRUE(BuildingDataManager::Instance().GetBuildingData(1).Residents.empty());
    EXPECT_TRUE(Island().SceneActors().empty());
    // An unlocked free row calls for attention, a resident's row rests.
    Node* free = Find("AnimalSelectView/_Container/0/BtnAction");
    EXPECT_TRUE(free->GetComponent<Animator>()->Enabled());
    EXPECT_EQ(free->GetComponent<Image>()->sprite.name, "btn_yellow");
}

TEST_F(IslandScreensTest, UpgradingForGemsMovesTheStageAtTheThresholds) {
    Returning(3, {1});
    Launch();
    CDC::SetGems(1000);
    Open(WindowID::BuildingView, 3);
    EXPECT_EQ(Field("BuildingView/_LvNum"), "Lv.1");
    EXPECT_EQ(Field("BuildingView/_Price"), "11");
    EXPECT_EQ(Field("BuildingView/_ProgressDesc"), "1/10");
    EXPECT_EQ(Field("BuildingView/_UpgradeDescBefore"), "100%");
    EXPECT_EQ(Field("BuildingView/_UpgradeDescAfter"), "104%");
    EXPECT_EQ(Field("BuildingView/_SlotDesc"), "1/45");
    AnimalIsland& island = Island();
    // Eight upgrades lead from level 1 to level 9, one short of the threshold at 10, so the stage
    // must not move yet.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    }
    EXPECT_EQ(Field("BuildingView/_LvNum"), "Lv.9");
    // The drawn filler follows the bar: 9 of 10 is 90 %.
    auto* view = UIManager::Instance().GetOpenedWindowComponent<BuildingView>(WindowID::BuildingView);
    // Ties the bar to the image on the screen, so that the fillAmount read next is the one being
    // drawn.
    ASSERT_EQ(view->_Progress->_Filler, view->_ProgressFiller);
    EXPECT_NEAR(view->_ProgressFiller->fillAmount, 0.9f, 1e-5f);
    EXPECT_EQ(view->_ProgressFiller->sprite.name, "progress_green");
    EXPECT_FALSE(island.IsSwitching());
    // The price starts at 11 and rises by one with each level. The eight upgrades cost 116
    // together and leave 884 of the 1000 gems.
    EXPECT_EQ(CDC::Gems(), 1000 - (11 + 12 + 13 + 14 + 15 + 16 + 17 + 18));

    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");  // level 10: the second stage
    EXPECT_TRUE(island.IsSwitching());
    // Stages count from 0, so the second stage is 1, while its picture below carries the number 2.
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Stage, 1);
    EXPECT_EQ(Field("BuildingView/_ProgressDesc"), "10/25");
    // Nine steps of 4 points lead from 100% at level 1 to 136% at level 10. The step after that is
    // worth 6 points, which gives 142%.
    EXPECT_EQ(Field("BuildingView/_UpgradeDescBefore"), "136%");
    EXPECT_EQ(Field("BuildingView/_UpgradeDescAfter"), "142%");
    auto* building =
        UIManager::Instance().GetOpenedWindowComponent<BuildingView>(WindowID::BuildingView);
    EXPECT_EQ(building->_BuildingSprite->sprite.name, "petland_2");
    // The bar shows the whole level against the next threshold, 10 / 25 = 0.4. It drops from 0.9
    // at a new stage but does not restart at 0.
    EXPECT_NEAR(building->_Progress->FillAmount(), 10.0f / 25.0f, 1e-5f);
    Step(kFrame);
    EXPECT_GT(building->_ProgressParticle->ParticleCount(), 0u);
    Step(1.7f);
    EXPECT_EQ(island.CurrLvObjIndex(), 1);
    EXPECT_TRUE(island._Animals->ActiveSelf());
}

// A new stage is a moment: the new building rises full screen under confetti, a tap ends it.
TEST_F(IslandScreensTest, ANewStageIsRevealedFullScreenWithConfettiUntilTapped) {
    Returning(3, {1});
    Launch();
    CDC::SetGems(1000);
    Open(WindowID::BuildingView, 3);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    }
    Node* window = UIManager::Instance().GetOpenedWindow(WindowID::BuildingView);
    EXPECT_EQ(window->Find("StageReveal"), nullptr) << "no reveal within a stage";
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");  // level 10: the second stage
    Node* reveal = window->Find("StageReveal");
    ASSERT_NE(reveal, nullptr);
    const std::vector<std::string> clips = EffectClips();
    // The clips are counted and not just searched, because the scene switch and the reveal both
    // answer the same upgrade and a second playing of the sound would otherwise go unnoticed.
    EXPECT_EQ(std::count(clips.begin(), clips.end(), "Audio/Effects/BUILDING_COMPLETE"), 1)
        << "the new stage sounds once: " << ::testing::PrintToString(clips);
    EXPECT_EQ(reveal->Find("Building")->GetComponent<Image>()->sprite.name, "petland_2");
    EXPECT_EQ(reveal->Find("Subtitle")->GetComponent<Text>()->text, "Lv.10");
    // By now the confetti has been emitted and the building has risen to within 5% of its final
    // scale.
    Step(0.9f);
    EXPECT_GT(reveal->Find("Confetti")->GetComponent<ParticleSystem>()->ParticleCount(), 50u);
    EXPECT_NEAR(reveal->Find("Building")->LocalScale().x, 1.0f, 0.05f);
    // It covers the whole screen and takes the taps meant for the window below.
    const Rect r = reveal->Find("Backdrop")->WorldRect();
    EXPECT_EQ(r.size, glm::vec2(1080.0f, 1920.0f));
    // Remembered before the tap, so that a tap falling through the backdrop to the upgrade button
    // would show as a higher level.
    const int32_t level = BuildingDataManager::Instance().GetBuildingData(1).Level;
    ASSERT_EQ(Run("tap-node BuildingView/StageReveal/Backdrop"), "ok");
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, level);
    Step(0.5f);
    EXPECT_EQ(window->Find("StageReveal"), nullptr);
}

TEST_F(IslandScreensTest, TooFewGemsShowTheToastEveryTimeAndTheInterstitialEverySecondTime) {
    Returning(3);
    Launch();
    // The first upgrade costs 11, so 5 gems are too few and both presses are refused.
    CDC::SetGems(5);
    Open(WindowID::BuildingView, 3);
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    EXPECT_EQ(ToastShowing(), "You don't have enough gems!");
    EXPECT_TRUE(ads.interstitials.empty());
    Step(4.0f);
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    // The fixture always has an interstitial ready, so its absence after the first refusal comes
    // from the alternation and not from a missing advert. Comparing the whole list also shows that
    // only one was requested.
    EXPECT_EQ(ads.interstitials, std::vector<std::string>{"Inter_BuildingUpgrade"});
    EXPECT_EQ(ads.designEvents.back(), "Building_Upgrade:NoGems");
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, 1);
    EXPECT_EQ(CDC::Gems(), 5);
}

TEST_F(IslandScreensTest, ABigGemUpgradeWaitsForAYesAndTooFewGemsAreRefusedAtOnce) {
    // Has to come before Launch, which builds the game. The fixture itself registers only the
    // render and island components.
    RegisterScreenComponents();  // the question window
    Returning(3);
    Launch();
    CDC::SetGems(1000);
    // Set to exactly the first price, 11, so the test also shows that a price equal to the
    // threshold already asks.
    CDC::SetGemConfirmThreshold(11);
    Open(WindowID::BuildingView, 3);
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    Step(0.3f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened(WindowID::ConfirmView));
    // Opening the question must not take gems yet. The answer No leaves gems and level alone, and
    // only the later Yes takes the 11.
    EXPECT_EQ(CDC::Gems(), 1000);
    ASSERT_EQ(Run("press ConfirmView/_BtnNo"), "ok");
    Step(0.3f);
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, 1);
    EXPECT_EQ(CDC::Gems(), 1000);

    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    Step(0.3f);
    ASSERT_EQ(Run("press ConfirmView/_BtnYes"), "ok");
    Step(0.3f);
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, 2);
    EXPECT_EQ(CDC::Gems(), 1000 - 11);
    EXPECT_EQ(Field("BuildingView/_LvNum"), "Lv.2");

    CDC::SetGems(5);
    // The price is now 12, which is above the threshold, yet 5 gems cannot pay it. The shortage
    // has to be found before the question is asked, so the toast comes and ConfirmView stays
    // closed.
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened(WindowID::ConfirmView));
    EXPECT_EQ(ToastShowing(), "You don't have enough gems!");
    EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, 2);
}

TEST_F(IslandScreensTest, TheBuildingScreenShowsMaxAtTheLastLevelAndRefusesQuietly) {
    Returning(3);
    CDC::SetGems(100000);
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    while (!buildings.IsMaxLevel(1)) {
        // A refused upgrade would leave the level below the maximum and the loop without an end,
        // so the assertion leaves the test at once.
        ASSERT_TRUE(buildings.UpgradeBuilding(1));
    }
    const int gems = CDC::Gems();
    Launch();
    // The levels were bought before the launch, so the island is built at its last stage, index 4,
    // with no switch to wait for.
    EXPECT_EQ(Island().CurrLvObjIndex(), 4);
    Open(WindowID::BuildingView, 3);
    EXPECT_EQ(Field("BuildingView/_LvNum"), "Lv.100");
    EXPECT_EQ(Field("BuildingView/_ProgressDesc"), "MAX");
    EXPECT_EQ(Field("BuildingView/_Price"), "MAX");
    auto* view =
        UIManager::Instance().GetOpenedWindowComponent<BuildingView>(WindowID::BuildingView);
    EXPECT_EQ(view->_ProgressFiller->sprite.name, "progress_yellow");
    EXPECT_FLOAT_EQ(view->_Progress->FillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(view->_ProgressFiller->fillAmount, 1.0f);
    ASSERT_EQ(Run("press BuildingView/_BtnUpgrade"), "ok");
    // At the last level a press gives no toast, unlike a press with too few gems, and it costs
    // nothing.
    EXPECT_EQ(ToastShowing(), "");
    EXPECT_EQ(CDC::Gems(), gems);
    EXPECT_EQ(buildings.GetBuildingData(1).Level, 100);
}

TEST_F(IslandScreensTest, BuildingScreenButtonsOpenTheResidentsAndCloseToTheBoard) {
    Returning(3);
    Launch();
    Open(WindowID::BuildingView, 3);
    ASSERT_EQ(Run("press BuildingView/_BtnSelect"), "ok");
    EXPECT_TRUE(UIManager::Instance().IsOpenAtLayer(WindowID::AnimalSelectView, 4));
    EXPECT_EQ(ads.designEvents.back(), "Building_AnimalSelect:Click");
    // A resident change while open redraws the slots.
    BuildingDataManager::Instance().AddResident(1, 2);
    // The resident was added through the rules and not by a press in the list, so the building
    // screen has to notice the change by itself while the list is open on the layer above.
    EXPECT_EQ(Field("BuildingView/_SlotDesc"), "1/45");
    ASSERT_EQ(Run("press AnimalSelectView/_BtnClose"), "ok");
    ASSERT_EQ(Run("press BuildingView/_BtnClose"), "ok");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened(WindowID::BuildingView));
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened(WindowID::AnimalSelectView));
}

TEST_F(IslandScreensTest, TheSceneryScreenStopsTheTapIncomeAndTheBackButtonRestoresIt) {
    Returning(3);  // no residents: a tap pays 1 and no idle income runs
    Launch();
    Camera* camera = UIManager::Instance().GetCamera(2);
    ASSERT_NE(camera, nullptr);
    // The camera hangs under a pivot. A swipe turns the pivot and a pinch moves the camera in the
    // pivot's space, so the two gestures are checked on different nodes.
    Node* pivot = camera->GetNode().Parent();
    ASSERT_NE(pivot, nullptr);
    const glm::vec3 start = camera->GetNode().LocalPosition();

    // The way in, as the menu's scenery button takes it.
    MessageBus::Instance().Publish(Messages::PlanetUITapListenerChange{false});
    Open(WindowID::SceneryView, 3);
    CDC::SetCoins(BigNumber::Parse("0"));
    Tap(540, 600);
    EXPECT_EQ(Coins().ToString(), "0");

    // A 100-pixel swipe on a 1080-pixel screen turns the view by 22.2 degrees.
    auto* scenery =
        UIManager::Instance().GetOpenedWindowComponent<SceneryView>(WindowID::SceneryView);
    ASSERT_EQ(Run("drag 400 900 500 900 0.3"), "ok");
    // A full screen width is worth 240 degrees, so 100 pixels give 100 * 240 / 1080 = 22.22. The
    // next check reads the pivot to show that the turn was applied; glm::angle has no sign, so it
    // does not tell the direction.
    EXPECT_NEAR(scenery->Rotation(), 100.0f * 240.0f / 1080.0f, 0.01f);
    EXPECT_NEAR(glm::degrees(glm::angle(pivot->LocalRotation())), 22.22f, 0.05f);

    // Pinching in (fingers closer) moves the camera away, within the bounds.
    ASSERT_EQ(Run("pinch 540 900 0.8 0.3"), "ok");
    // Fingers that close to 0.8 of their distance scale the camera's distance by 1 / 0.8 = 1.25.
    EXPECT_NEAR(scenery->Scale(), 1.25f, 0.02f);
    EXPECT_NEAR(glm::length(camera->GetNode().LocalPosition()),
                glm::length(start) * scenery->Scale(), 0.01f);

    ASSERT_EQ(Run("press SceneryView/_BtnBack"), "ok");
    EXPECT_EQ(ads.designEvents.back(), "Scenery_Back:Click");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened(WindowID::SceneryView));
    // The camera is back before any step is taken, whereas the pivot turns back over time and is
    // checked only after 0.6 seconds.
    EXPECT_EQ(camera->GetNode().LocalPosition(), start);
    Step(0.6f);
    EXPECT_NEAR(glm::angle(pivot->LocalRotation()), 0.0f, 1e-3f);

    // Back on the island every tap pays once, even after a second "on".
    MessageBus::Instance().Publish(Messages::PlanetUITapListenerChange{true});
    Tap(540, 600);
    // The back button had already switched the listener on, so a second subscription would show
    // here as 2 coins.
    EXPECT_EQ(Coins().ToString(), "1");
}

TEST_F(IslandScreensTest, ReopeningTheSceneryWhileTheViewTurnsBackStartsStraight) {
    Returning(3);
    Launch();
    Open(WindowID::SceneryView, 3);
    ASSERT_EQ(Run("drag 300 900 700 900 0.3"), "ok");
    Node* pivot = UIManager::Instance().GetCamera(2)->GetNode().Parent();
    ASSERT_NE(pivot, nullptr);
    // The drag of 400 pixels is worth about 88.9 degrees, or 1.55 radians. The check makes sure
    // there is a real turn to undo before the window closes.
    ASSERT_GT(glm::angle(pivot->LocalRotation()), 0.5f);
    UIManager::Instance().CloseWindow(WindowID::SceneryView);
    Step(0.1f);  // the turn back is under way
    UIManager::Instance().OpenWindow(WindowID::SceneryView, 3);
    // No step lies between opening and this check, so opening itself must set the pivot straight.
    // The check after 0.6 seconds shows that the interrupted turn does not move it again.
    EXPECT_NEAR(glm::angle(pivot->LocalRotation()), 0.0f, 1e-3f);
    Step(0.6f);
    EXPECT_NEAR(glm::angle(pivot->LocalRotation()), 0.0f, 1e-3f);
}

TEST_F(IslandScreensTest, AZoomStepBeyondTheBoundsLeavesTheCameraWhereItWas) {
    Returning(3);
    Launch();
    Open(WindowID::SceneryView, 3);
    auto* scenery =
        UIManager::Instance().GetOpenedWindowComponent<SceneryView>(WindowID::SceneryView);
    Node& camera = scenery->GetCamera()->GetNode();
    const glm::vec3 start = camera.LocalPosition();
    // The fingers are set by hand to get exact factors. Each call multiplies the scale by the last
    // distance over the present one, and with one finger at the origin the distance is the other's
    // x.
    Finger a, b;
    a.set = b.set = true;
    a.lastScreenPosition = {0, 0};
    b.lastScreenPosition = {201, 0};
    a.screenPosition = {0, 0};
    b.screenPosition = {100, 0};
    // 201 / 100 = 2.01 passes the upper bound. The step is dropped whole and not cut down to the
    // bound, so the scale stays at exactly 1.
    scenery->OnZoom({&a, &b});  // 2.01
    EXPECT_EQ(scenery->Scale(), 1.0f);
    EXPECT_EQ(camera.LocalPosition(), start);
    b.lastScreenPosition = {190, 0};
    scenery->OnZoom({&a, &b});  // 1.9
    EXPECT_NEAR(scenery->Scale(), 1.9f, 1e-5f);
    EXPECT_NEAR(camera.LocalPosition().z, start.z * 1.9f, 1e-3f);
    b.lastScreenPosition = {100, 0};
    b.screenPosition = {600, 0};
    // 100 / 600 brings the scale from 1.9 to about 0.317, which is still allowed.
    scenery->OnZoom({&a, &b});  // 1.9 / 6
    EXPECT_NEAR(scenery->Scale(), 1.9f / 6.0f, 1e-5f);
    // The fingers are unchanged, so the factor of 1 / 6 applies again and would give about 0.053,
    // below the lower bound.
    scenery->OnZoom({&a, &b});  // 1.9 / 36: ignored
    EXPECT_NEAR(scenery->Scale(), 1.9f / 6.0f, 1e-5f);
}

}  // namespace
}  // namespace bz::test
