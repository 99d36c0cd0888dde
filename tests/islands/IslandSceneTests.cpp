// The island screen and scene in the running game: taps, idle income, residents, stages.
#include "IslandFixture.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "islands/AnimalActor.h"
#include "islands/AnimalIsland.h"
#include "islands/NavAnchor.h"
#include "islands/PlanetUIView.h"
#include "islands/PlanetView.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "shell/widgets/FloatingText.h"
#include "shell/widgets/TouchTrace.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

class IslandSceneTest : public IslandGameTest {
protected:
    // Callers take the view while the island window is open, because the lookup goes through the
    // opened windows. The first test keeps the reference across a close to read the listener flag,
    // so the view has to outlive the closing of its window.
    PlanetUIView& View() {
        auto* view =
            UIManager::Instance().GetOpenedWindowComponent<PlanetUIView>(WindowID::PlanetUIView);
        EXPECT_NE(view, nullptr);
        return *view;
    }
};

TEST_F(IslandSceneTest, OpeningTheIslandShowsTheSceneOnTheIslandCameraAndAsksForTheMenu) {
    Returning(3, {1, 2});
    Launch();
    UIManager& ui = UIManager::Instance();
    EXPECT_EQ(ui.BaseCamera(), 2);
    ASSERT_NE(ui.GetSceneObject(WindowID::PlanetView), nullptr);
    EXPECT_TRUE(ui.GetSceneObject(WindowID::PlanetView)->ActiveSelf());
    EXPECT_EQ(ui.GetWindowLayer(WindowID::PlanetView), 2);
    PlanetUIView& view = View();
    EXPECT_TRUE(view.TapListening());
    // Both residents stand on their start anchors: 12 - (id mod 12).
    AnimalIsland& island = Island();
    // Ids 1 and 2 give 12 - 1 = 11 and 12 - 2 = 10, so anchor 11 is the highest number needed
    // below.
    ASSERT_GE(island.Anchors().size(), 11u);
    ASSERT_NE(island.Actor(1), nullptr);
    ASSERT_NE(island.Actor(2), nullptr);
    EXPECT_EQ(island.Actor(1)->PrevAnchor(), island.Anchor(11));
    EXPECT_EQ(island.Actor(2)->PrevAnchor(), island.Anchor(10));
    EXPECT_EQ(island.CurrLvObjIndex(), 0);

    ui.CloseWindow(WindowID::PlanetUIView);
    EXPECT_FALSE(view.TapListening());
    EXPECT_FALSE(ui.GetSceneObject(WindowID::PlanetView)->ActiveSelf());
}

TEST_F(IslandSceneTest, ATapOnTheIslandEarnsTheTapCoinsAndOneOverAButtonNothing) {
    Returning(3, {3});  // a snail: 3 coins a tap on top of the 1 every tap pays
    Launch();
    ASSERT_EQ(PlayerDataManager::Instance().TapCoins().ToString(), "4");
    Step(2.0f);  // the window sounds of the start have played out
    // The snail brings idle income too, so the balance is set after the wait, and the one explicit
    // step that follows is short. A longer one could let an idle tick into 100 + 4 = 104 and 104 +
    // 4 = 108.
    CDC::SetCoins(BigNumber::Parse("100"));
    PlanetUIView& view = View();

    Tap(300, 500);
    EXPECT_EQ(Coins().ToString(), "104");
    EXPECT_EQ(view._TouchTrace->ActiveCount(), 1u);
    // A tap shows one floating number from either the plain or the critical pool. Adding the two
    // accepts both outcomes and still rules out a double.
    EXPECT_EQ(view._HitText->ActiveCount() + view._CriticalText->ActiveCount(), 1u);
    EXPECT_GT(view._CoinsParticle->ParticleCount(), 0u);
    // The mark sits where the finger was, measured from the screen centre (y up).
    const auto& marks = view._TouchTrace->ActivePool();
    ASSERT_EQ(marks.size(), 1u);
    const glm::vec3 at = marks.begin()->second->GetNode().LocalPosition();
    // x becomes 300 - 540 = -240. y is flipped first, 1920 - 500 = 1420, and then loses half the
    // height, which leaves 460.
    EXPECT_NEAR(at.x, 300 - 540, 0.01f);
    EXPECT_NEAR(at.y, 1920 - 500 - 960, 0.01f);
    auto clips = EffectClips();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "Audio/Effects/CLICKER"), clips.end());

    Tap(300, 500);
    EXPECT_EQ(Coins().ToString(), "108");

    // A window over the island: its close button takes the tap, the island pays nothing.
    UIManager::Instance().OpenWindow(WindowID::MapView, 4);
    Step(0.3f);
    EXPECT_EQ(Run("tap-node MapView/_BtnClose"), "ok");
    EXPECT_EQ(Coins().ToString(), "108");
    // Shows that the tap did reach the button. Without this, an unchanged balance could also mean
    // that the tap landed nowhere.
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened(WindowID::MapView));
}

TEST_F(IslandSceneTest, TheIdleIncomeArrivesOnEachTickWhileTheIslandIsOpen) {
    Returning(3, {2});  // a mouse: 2 coins a second
    Launch();
    const BigNumber perSec = PlayerDataManager::Instance().IdleCoins();
    ASSERT_EQ(perSec.ToString(), "2");
    CDC::SetCoins(BigNumber::Parse("0"));
    Step(0.5f);
    // Read after the half-second step, because a tick may already have fallen into it. The step
    // also moves the sample off a tick's edge, so each whole second that follows holds one tick.
    const BigNumber start = Coins();
    Step(1.0f);
    EXPECT_EQ(Coins().ToString(), (start + perSec).ToString());
    Step(1.0f);
    EXPECT_EQ(Coins().ToString(), (start + perSec + perSec).ToString());

    UIManager::Instance().CloseWindow(WindowID::PlanetUIView);
    const BigNumber closed = Coins();
    // With the window still open, three seconds would bring about three ticks, or 6 coins.
    Step(3.0f);
    EXPECT_EQ(Coins().ToString(), closed.ToString());
}

TEST_F(IslandSceneTest, ResidentMessagesPlaceOnAnchorTenOnceAndRecycleOnlyForTheCentreIsland) {
    Returning(5);
    Launch();
    AnimalIsland& island = Island();
    MessageBus& bus = MessageBus::Instance();
    // The values act as island, animal id and added or removed. They are published directly
    // instead of through AddResident, so the test covers the scene's own handling: the repeat adds
    // no second actor and the message for island 2 is ignored, which leaves one.
    bus.Publish(Messages::PlanetResidentChange{1, 4, true});
    bus.Publish(Messages::PlanetResidentChange{1, 4, true});
    bus.Publish(Messages::PlanetResidentChange{2, 5, true});
    EXPECT_EQ(island.SceneActors().size(), 1u);
    AnimalActor* actor = island.Actor(4);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->PrevAnchor(), island.Anchor(10));
    EXPECT_EQ(island.Anchor(10)->Count(), 1);
    EXPECT_EQ(actor->State(), AnimalActorState::Idle);

    bus.Publish(Messages::PlanetResidentChange{2, 4, false});
    EXPECT_NE(island.Actor(4), nullptr);
    // Only a removal that names island 1 takes the actor away. It also gives the place on the
    // anchor back, so the count falls from 1 to 0.
    bus.Publish(Messages::PlanetResidentChange{1, 4, false});
    EXPECT_EQ(island.Actor(4), nullptr);
    EXPECT_EQ(island.Anchor(10)->Count(), 0);
    Step(kFrame);

    // An id without a row in the animal table places nothing.
    bus.Publish(Messages::PlanetResidentChange{1, 999, true});
    EXPECT_TRUE(island.SceneActors().empty());

    // Hidden, the scene listens to nothing; shown again, it does.
    UIManager::Instance().CloseWindow(WindowID::PlanetUIView);
    bus.Publish(Messages::PlanetResidentChange{1, 3, true});
    EXPECT_EQ(island.Actor(3), nullptr);
    UIManager::Instance().OpenWindow(WindowID::PlanetUIView, 3);
    bus.Publish(Messages::PlanetResidentChange{1, 3, true});
    EXPECT_NE(island.Actor(3), nullptr);
}

TEST_F(IslandSceneTest, ResidentsWalkBetweenAnchorsWithTheirAnimations) {
    Returning(6, {1, 2, 3, 4, 5, 6});
    Launch();
    AnimalIsland& island = Island();
    ASSERT_EQ(island.SceneActors().size(), 6u);
    for (const auto& [id, actor] : island.SceneActors()) {
        ASSERT_TRUE(actor.Valid());
        ASSERT_NE(actor->GetAnimator(), nullptr);
        const std::string state = actor->GetAnimator()->CurrentState();
        // A resident may start in either idle animation, so both names pass.
        EXPECT_TRUE(state == "Idle A" || state == "Idle B") << state;
    }
    bool sawWalk = false;
    // A walk starts at no fixed moment, so the loop steps up to 20 * 60 = 1200 frames and ends
    // with the first frame that shows a walker.
    for (int i = 0; i < 20 * 60 && !sawWalk; ++i) {
        Step(kFrame);
        for (const auto& [id, actor] : island.SceneActors()) {
            if (actor->State() == AnimalActorState::Tracing) {
                // State and animation are compared within the same frame, so the walk animation
                // has to be playing as soon as the actor reports Tracing.
                EXPECT_EQ(actor->GetAnimator()->CurrentState(), "Walk");
                sawWalk = true;
            }
        }
    }
    EXPECT_TRUE(sawWalk);
    // More walks can begin and end in this time. The sum over the anchors then exposes a departure
    // that was not subtracted or an arrival counted twice; single anchors are not compared, since
    // residents may settle anywhere.
    Step(30.0f);
    int counted = 0;
    for (NavAnchor* a : island.Anchors()) {
        counted += a->Count();
    }
    EXPECT_EQ(counted, 6);  // each actor counted once, wherever it walked
}

TEST_F(IslandSceneTest, UpgradeMessagesSwitchTheStageWithTheTweenAndTheEffects) {
    Returning(3, {1});
    Launch();
    Step(2.0f);
    AnimalIsland& island = Island();
    auto* planet =
        UIManager::Instance().GetSceneObject(WindowID::PlanetView)->GetComponent<PlanetView>();
    ASSERT_NE(planet, nullptr);
    MessageBus& bus = MessageBus::Instance();
    // Old and new stage are both 0, as for a level gained within a stage, so no switch may start.
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 0, 0});
    EXPECT_FALSE(island.IsSwitching());

    // Goes from stage 0 to 2, so the object shown at the end has to be the one the message names
    // and not merely the next in line.
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 0, 2});
    EXPECT_TRUE(island.IsSwitching());
    EXPECT_FALSE(island._Animals->ActiveSelf());
    // Gives the effect a frame to emit before its particles are counted.
    Step(kFrame);
    EXPECT_GT(planet->_UpgradeParticle->ParticleCount(), 0u);
    auto clips = EffectClips();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "Audio/Effects/BUILDING_COMPLETE"),
              clips.end());
    // Stops in the middle of the switch: the old building is gone and the new one is active, but
    // the residents are still hidden and the index is still 0. The index therefore names the last
    // finished stage, not the visible one.
    Step(0.75f);
    EXPECT_FALSE(island._LevelObjects[0]->ActiveSelf());
    EXPECT_TRUE(island._LevelObjects[2]->ActiveSelf());
    EXPECT_FALSE(island._Animals->ActiveSelf());
    EXPECT_EQ(island.CurrLvObjIndex(), 0);
    // With the 0.75 seconds before it this makes 1.65, past the end of the whole switch.
    Step(0.9f);
    EXPECT_EQ(island.CurrLvObjIndex(), 2);
    EXPECT_TRUE(island._Animals->ActiveSelf());
    EXPECT_NEAR(island._LevelObjects[2]->LocalScale().x, 1.0f, 1e-4f);
    // Beyond the last stage nothing happens.
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 2, 9});
    EXPECT_FALSE(island.IsSwitching());
    EXPECT_EQ(island.CurrLvObjIndex(), 2);
}

TEST_F(IslandSceneTest, AnUpgradeDuringASwitchFinishesTheRunningOneFirst) {
    Returning(3, {1});
    Launch();
    AnimalIsland& island = Island();
    MessageBus& bus = MessageBus::Instance();
    // Lists the indices of the active stage objects. Comparing it with a list of one checks both
    // that the right stage is visible and that no other is.
    const auto shown = [&island] {
        std::vector<int> out;
        for (size_t i = 0; i < island._LevelObjects.size(); ++i) {
            if (island._LevelObjects[i]->ActiveSelf()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    };
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 0, 1});
    // A resident placed while the anchors are hidden still picks its idle animation.
    bus.Publish(Messages::PlanetResidentChange{1, 2, true});
    ASSERT_NE(island.Actor(2), nullptr);
    ASSERT_NE(island.Actor(2)->GetAnimator(), nullptr);
    const std::string idle = island.Actor(2)->GetAnimator()->CurrentState();
    EXPECT_TRUE(idle == "Idle A" || idle == "Idle B") << idle;
    Step(0.75f);  // stage 1 is growing
    // Arrives while stage 1 is still growing. No frame is stepped before the checks, so the
    // handler itself must complete the first switch, with stage 1 alone at full scale, and start
    // the second.
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 1, 2});
    EXPECT_EQ(shown(), std::vector<int>{1});
    EXPECT_NEAR(island._LevelObjects[1]->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_TRUE(island.IsSwitching());
    // Long enough for the second switch to run in full, counted from its own message.
    Step(1.6f);
    EXPECT_EQ(shown(), std::vector<int>{2});
    EXPECT_EQ(island.CurrLvObjIndex(), 2);
    EXPECT_TRUE(island._Animals->ActiveSelf());

    // The same stage again while switching: the running switch ends there, nothing new starts.
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 2, 3});
    Step(0.2f);
    bus.Publish(Messages::PlanetBuildingUpgrade{1, 2, 3});
    // Nothing is stepped after the repeated message, so these checks see what the handler did by
    // itself: stage 3 is in its final state and the residents are back.
    EXPECT_FALSE(island.IsSwitching());
    EXPECT_EQ(shown(), std::vector<int>{3});
    EXPECT_EQ(island.CurrLvObjIndex(), 3);
    EXPECT_TRUE(island._Animals->ActiveSelf());
}

}  // namespace
}  // namespace bz::test
