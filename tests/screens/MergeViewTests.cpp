// The board through the player's fingers: merges, swaps, refused drops, recycling, buying and
// the level-up.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "balloon/CraftingComponents.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/MediaComponents.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "platform/PlatformServices.h"
#include "rules/AnimalDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/MergeItems.h"
#include "screens/MergeView.h"
#include "shell/windows/UIManager.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Plays the merge board with simulated drags and button presses, and checks the saved pit records
// against the pet views standing in the pits. The two can differ for a while: a merge changes the
// records at the drop, while the merged pet appears only after the animation. Board therefore
// reads records and views separately, and many tests wait a measured time between the two. Drops
// fill the free pits in order from 0, so the order of the calls decides which pit numbers a test
// uses. A merge into a level not yet unlocked is held back until the balloon level is passed and
// the new animal's window closes.
class Board : public ScreensTest {
protected:
    // A merge into a new level opens the balloon window.
    void RegisterComponents() override {
        ScreensTest::RegisterComponents();
        RegisterRenderComponents();
        RegisterCraftingComponents();
    }
    // Numbers start at 0 and match the index in PitData, so a pit's node and its record share one
    // number.
    static std::string Pit(int i) { return "MergeView/_PitsTranform/" + std::to_string(i); }
    // Reads the record, not the view; 0 means an empty pit.
    int Level(int i) {
        return AnimalDataManager::Instance().PitData()[static_cast<size_t>(i)].level;
    }
    // The pet view standing in pit i, or null.
    PetItem* PetAt(int i) {
        // The pet is the pit's second child. One already marked for destruction can still hang
        // there, so it counts as gone.
        Node* pit = Resolve(Pit(i));
        Node* item = pit ? pit->Child(1) : nullptr;
        return item && !item->IsDestroying() ? item->GetComponent<PetItem>() : nullptr;
    }
    // Goes straight to the data manager, without price or button. The wait gives the view time to
    // bring the pet into its pit.
    void Drop(int level) {
        AnimalDataManager::Instance().DropPetData(level);
        Wait(0.4f);
    }
    // The drag itself takes 0.3 s and no wait follows it, so a test can look at the board while a
    // merge animation is still playing.
    void Drag(const std::string& from, const std::string& to) {
        Run("drag-node " + from + " " + to + " 0.3");
    }
    // Throws for a level the table does not have.
    const AnimalCSVAutoModel& Animal(int level) {
        return AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic().at(level);
    }
};

TEST_F(Board, DraggingOntoTheSameLevelMergesAfterTheAnimationAndGivesExperience) {
    Start();
    Drop(1);
    Drop(1);
    ASSERT_NE(PetAt(0), nullptr);
    ASSERT_NE(PetAt(1), nullptr);
    const int64_t exp = CommonDataCollection::PlayerExp();
    Drag(Pit(0), Pit(1));
    // The records merged at the drop; the merged animal appears when the animation ends.
    EXPECT_EQ(Level(0), 0);
    EXPECT_EQ(Level(1), 2);
    EXPECT_EQ(PetAt(1), nullptr);
    // Both pets play the animation side by side in the drag layer.
    const std::vector<PetItem*> merging = GetWorld().FindComponents<PetItem>();
    ASSERT_EQ(merging.size(), 2u);
    // The drag layer sits two levels above a pit. Pets are moved there while they play, which is
    // why pit 1 reads as empty just above.
    Node* layer = Resolve(Pit(1))->Parent()->Parent();
    for (PetItem* pet : merging) {
        EXPECT_EQ(pet->GetNode().Parent(), layer);
    }
    Wait(0.4f);
    ASSERT_NE(PetAt(1), nullptr);
    EXPECT_EQ(PetAt(1)->_Sprite->sprite.name, Animal(2).sprite.at(1));
    EXPECT_EQ(PetAt(0), nullptr);
    // The experience belongs to the level that comes out, 2 here, and not to the level of the two
    // pets put in.
    EXPECT_EQ(CommonDataCollection::PlayerExp(), exp + Animal(2).exp);
    // Gives the two old pets time to go, so that the merged one is the only pet left in the world.
    Wait(0.6f);
    EXPECT_EQ(GetWorld().FindComponents<PetItem>().size(), 1u);
}

// Level 5 is the highest one unlocked, so two of them make a new level. The merge is only stored
// at the drop and has to survive the board closing and opening again.
TEST_F(Board, AMergeIntoANewLevelWaitsForTheBalloonAndRunsWhenTheNewAnimalWindowCloses) {
    Start();
    Drop(5);
    Drop(5);
    Drag(Pit(0), Pit(1));
    // Held back: the balloon level is due, the animal went home and the board left.
    EXPECT_EQ(CommonDataCollection::GameLv(), 6);
    EXPECT_EQ(Level(0), 5);
    EXPECT_EQ(Level(1), 5);
    Wait(2.0f);
    // The board left for the balloon level; without one the main screens came back.
    EXPECT_TRUE(!UIManager::Instance().IsWindowOpened("MergeView") ||
                LastToast() == ToastID::BACK_TO_MAIN_SCREENS);

    // The balloon level passed: the island, the board and the new animal come back.
    CommonDataCollection::SetGameUnlockLv(6);
    // The board opens before the new animal's window, because closing that window runs the held
    // merge and the two pets must be standing in their pits by then.
    UIManager::Instance().OpenWindow("MergeView", 3);
    UIManager::Instance().OpenWindow("NewAnimalView", 4);
    Wait(1.0f);
    ASSERT_NE(PetAt(0), nullptr);
    ASSERT_NE(PetAt(1), nullptr);
    std::vector<int32_t> announced;
    BusSubscription sub = MessageBus::Instance().Subscribe<Messages::NewAnimal>(
        [&announced](const Messages::NewAnimal& m) { announced.push_back(m.AnimalId); });
    Run("press NewAnimalView/_BtnClaim");
    // The press alone merges nothing; the records change only in the wait that follows, while the
    // window closes.
    EXPECT_EQ(Level(1), 5);
    Wait(1.1f);
    sub.Reset();
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("NewAnimalView"));
    // Level 6 is announced once over the whole closing, not once at the press and again at the
    // merge.
    EXPECT_EQ(announced, std::vector<int32_t>{6});
    EXPECT_EQ(Level(0), 0);
    EXPECT_EQ(Level(1), 6);
    // The stored merge is emptied once it has run, so a later closing cannot run it a second time.
    EXPECT_FALSE(static_cast<bool>(AnimalDataManager::Instance().MergeAction()));
    Wait(0.5f);
    ASSERT_NE(PetAt(1), nullptr);
    EXPECT_EQ(PetAt(1)->_Sprite->sprite.name, Animal(6).sprite.at(1));
    EXPECT_EQ(PetAt(0), nullptr);
}

TEST_F(Board, AMergeIntoANewLevelSendsThePlayerToTheBalloonLevel) {
    Start();
    Drop(5);
    Drop(5);
    Drag(Pit(0), Pit(1));
    Wait(2.0f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("MergeView"));
    // On a failure the list of open windows is printed, showing where the player ended up instead.
    EXPECT_TRUE(IsOpen("CraftingView")) << Run("windows");
    EXPECT_TRUE(Screenshot());
}

TEST_F(Board, DraggingOntoAnotherLevelSwapsBothRecordsAndViews) {
    Start();
    Drop(1);
    Drop(2);
    // A swap has no merge animation to wait for, so 0.1 s is enough before both the records and
    // the sprites are checked.
    Drag(Pit(0), Pit(1));
    Wait(0.1f);
    EXPECT_EQ(Level(0), 2);
    EXPECT_EQ(Level(1), 1);
    ASSERT_NE(PetAt(0), nullptr);
    ASSERT_NE(PetAt(1), nullptr);
    EXPECT_EQ(PetAt(0)->_Sprite->sprite.name, Animal(2).sprite.at(1));
    EXPECT_EQ(PetAt(1)->_Sprite->sprite.name, Animal(1).sprite.at(1));
    // A move onto an empty pit.
    Drag(Pit(1), Pit(4));
    Wait(0.1f);
    EXPECT_EQ(Level(1), 0);
    EXPECT_EQ(Level(4), 1);
    EXPECT_NE(PetAt(4), nullptr);
}

// Each refused drop must leave the record, the parent and the exact position as they were.
TEST_F(Board, LockedPitsBoxesAndTheOwnPitSendTheAnimalBack) {
    Start();
    Drop(1);
    // Pit 0 is taken, so the box lands in pit 1 and makes it the second target below.
    AnimalDataManager::Instance().DropBoxData(BOX_COIN, false, BigNumber("100"));
    Wait(0.2f);
    Node* home = Resolve(Pit(0));
    const glm::vec3 at = PetAt(0)->GetNode().LocalPosition();
    // Pit 11 is locked, pit 1 holds the box and pit 0 is the animal's own. As each drop is
    // refused, each round starts from the same board.
    for (const std::string& target : {Pit(11), Pit(1), Pit(0)}) {
        Drag(Pit(0), target);
        Wait(0.1f);
        EXPECT_EQ(Level(0), 1) << target;
        ASSERT_NE(PetAt(0), nullptr) << target;
        EXPECT_EQ(PetAt(0)->GetNode().Parent(), home);
        EXPECT_EQ(PetAt(0)->GetNode().LocalPosition(), at);
    }
    EXPECT_EQ(AnimalDataManager::Instance().PitData()[1].dataType, BOX_COIN);
    EXPECT_FALSE(Resolve("MergeView/_RecycleBtn")->ActiveSelf());
}

TEST_F(Board, TheRecycleBinTakesTheAnimalAndEmptiesItsPit) {
    Start();
    Drop(3);
    // The bin only shows once the drag has begun, so aim at where it will be.
    const glm::vec2 from = Driver::ScreenCenterTopLeft(*Resolve(Pit(0)));
    const glm::vec2 to = Driver::ScreenCenterTopLeft(*Resolve("MergeView/_RecycleBtn"));
    Run(fmt::format("drag {} {} {} {} 0.3", from.x, from.y, to.x, to.y));
    Wait(0.1f);
    EXPECT_EQ(Level(0), 0);
    EXPECT_EQ(PetAt(0), nullptr);
    // Looks through the whole world, so a pet merely moved out of its pit would still be found.
    EXPECT_TRUE(GetWorld().FindComponents<PetItem>().empty());
    EXPECT_FALSE(Resolve("MergeView/_RecycleBtn")->ActiveSelf());
    EXPECT_TRUE(Resolve("MergeView/_CurrBtn")->ActiveSelf());
}

// The focused level decides how an animal is paid for: here level 2 by video, level 3 with gems
// and level 1 with coins. The bought animals fill pits 0, 1 and 2 in turn.
TEST_F(Board, BuyingFollowsThePurchaseModes) {
    Start();
    auto* view = UIManager::Instance().GetOpenedWindowComponent<MergeView>("MergeView");
    ASSERT_NE(view, nullptr);
    // Unlocked level 5: the focus starts at 2, offered for a video.
    EXPECT_EQ(view->focusLv, 2);
    EXPECT_EQ(view->_CurrBtn->btnStatus, MergeAnimalBtnStatus::Video);
    video.ready = true;
    Run("press MergeView/_CurrBtn");
    Wait(0.5f);
    EXPECT_EQ(Level(0), 2);
    EXPECT_EQ(video.places, std::vector<std::string>{"Video_MainFreeAnimal"});

    // One up: level 3 for gems.
    Run("press MergeView/_NxtBtn");
    EXPECT_EQ(view->focusLv, 3);
    EXPECT_EQ(view->_CurrBtn->btnStatus, MergeAnimalBtnStatus::Gem);
    const int gems = CommonDataCollection::Gems();
    Run("press MergeView/_CurrBtn");
    Wait(0.4f);
    EXPECT_EQ(Level(1), 3);
    EXPECT_EQ(CommonDataCollection::Gems(),
              gems - AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().animal_gem_cost);

    // Level 1 for coins; the price shown is the price paid.
    Run("press MergeView/_PrevBtn");
    Run("press MergeView/_PrevBtn");
    EXPECT_EQ(view->focusLv, 1);
    EXPECT_EQ(view->_CurrBtn->btnStatus, MergeAnimalBtnStatus::Coin);
    // Kept from before the purchase, because buying raises the price and a later reading would not
    // match what was paid.
    const BigNumber price = AnimalDataManager::Instance().GetCoinPrice(1);
    EXPECT_EQ(view->_CurrBtn->_Price->text, price.ToString());
    const BigNumber coins = CommonDataCollection::Coins();
    Run("press MergeView/_CurrBtn");
    Wait(0.4f);
    EXPECT_EQ(Level(2), 1);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins - price);
    // The price rose with the purchase and the button shows it.
    EXPECT_EQ(view->_CurrBtn->_Price->text,
              AnimalDataManager::Instance().GetCoinPrice(1).ToString());
}

// The first press without enough coins only brings the toast; the second shows an interstitial and
// hands over the animal.
TEST_F(Board, ACoinShortfallGivesTheAnimalForEveryOtherInterstitial) {
    Start();
    CommonDataCollection::SetCoins(BigNumber::Zero());
    Run("press MergeView/_PrevBtn");  // focus 1, a coin purchase
    // Ready before the first press too, so that press ends in the toast by the turn taken and not
    // for lack of an ad.
    interstitial.ready = true;
    Run("press MergeView/_CurrBtn");
    Wait(0.4f);
    EXPECT_EQ(Level(0), 0);
    EXPECT_EQ(LastToast(), "You don't have enough coins!");
    Run("press MergeView/_CurrBtn");
    Wait(0.4f);
    EXPECT_EQ(Level(0), 1);
    // One entry for two presses: the first showed nothing.
    EXPECT_EQ(interstitial.shown, std::vector<std::string>{"Inter_MainFreeAnimal"});
}

// Looks twice: after 1 s the loading window must be up, and by 6.5 s it must have given way to the
// toast with no animal delivered.
TEST_F(Board, AVideoThatNeverComesEndsInTheNoAdsToast) {
    Start();
    Run("press MergeView/_CurrBtn");  // level 2 for a video; no ad network answers
    Wait(1.0f);
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    Wait(5.5f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("CommonLoadingView"));
    EXPECT_EQ(Level(0), 0);
}

TEST_F(Board, WithThreeLevelsUnlockedBothFocusButtonsOnlyCountInvalidOperations) {
    Start();
    CommonDataCollection::SetGameUnlockLv(3);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<MergeView>("MergeView");
    // The focus is written directly, so the buttons have to be refreshed by hand before they are
    // pressed.
    view->focusLv = 1;
    view->UpdateBottomBtns();
    // Presses previous, next, previous, next, previous. None of the five moves the focus, and
    // together they bring one interstitial, not one each.
    for (int i = 0; i < 5; ++i) {
        Run(i % 2 ? "press MergeView/_NxtBtn" : "press MergeView/_PrevBtn");
    }
    EXPECT_EQ(view->focusLv, 1);
    EXPECT_EQ(interstitial.shown, std::vector<std::string>{"Inter_MainInvalidOps"});
    EXPECT_EQ(analytics.events.back(), "Main:InvalidOps");
}

TEST_F(Board, ALevelUpOpensItsWindowAndUnlocksAPitWhenDue) {
    Start();
    EXPECT_EQ(CommonDataCollection::GridsCount(), 6);
    const auto& levels = AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic();
    // One point short of the next level, so the experience from merging two level 1 pets is enough
    // to pass it.
    CommonDataCollection::SetPlayerExp(levels.at(1).exp - 1);
    Drop(1);
    Drop(1);
    Drag(Pit(0), Pit(1));
    // The new level is saved with the merge at the drop; the board hears of it when the merge
    // animation ends.
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 2);
    // Steps frame by frame to stop as soon as the window opens, since the flash is too short to
    // catch after a longer wait. The limit of 50 frames ends the loop if the window never comes.
    for (int frame = 0; frame < 50 && !UIManager::Instance().IsWindowOpened("PlayerLvUpView");
         ++frame) {
        driver->StepFrames(1);
    }
    // The pit that opens pops and flashes.
    driver->StepFrames(2);
    Node* flash = Resolve("MergeView")->FindDeep("Flash");
    ASSERT_NE(flash, nullptr);
    // Number 6 is the seventh pit, the one that opens when the count goes from 6 to 7. The flash
    // must lie over it to within one unit.
    EXPECT_LT(glm::distance(glm::vec2(flash->Position()), glm::vec2(Resolve(Pit(6))->Position())),
              1.0f);
    EXPECT_GT(Resolve(Pit(6))->LocalScale().x, 1.0f);
    Wait(0.6f);
    EXPECT_EQ(Resolve("MergeView")->FindDeep("Flash"), nullptr);
    // The pop must end at the exact scale, or the pit would stay slightly enlarged.
    EXPECT_FLOAT_EQ(Resolve(Pit(6))->LocalScale().x, 1.0f);
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 2);
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("PlayerLvUpView"));
    EXPECT_EQ(CommonDataCollection::GridsCount(), 7);
    EXPECT_TRUE(AnimalDataManager::Instance().PitData()[6].unlock);
    EXPECT_TRUE(Resolve("PlayerLvUpView/_Grid")->ActiveSelf());
    // The opened pit takes the ordinary look, and the next locked one, number 7, now carries the
    // ad picture.
    EXPECT_EQ(Resolve(Pit(6))->GetComponent<Image>()->sprite.name, "grid_grey");
    EXPECT_EQ(Resolve(Pit(7))->GetComponent<Image>()->sprite.name, "grid_ad");
}

// The drops give pits 0 to 4 the levels 5, 1, 5, 1, 2, so each merge prepares the next one: two 1s
// make a 2, which pairs with the 2 in pit 4.
TEST_F(Board, TheAutoMergeBoostMergesOnePairEveryIntervalWithItsAnimationAndExperience) {
    Start();
    Drop(5);
    Drop(1);
    Drop(5);
    Drop(1);
    Drop(2);
    const int64_t interval =
        AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().automerger_int;
    // A whole interval and a second more without the boost, so a merge that ignored it would show
    // up here.
    Wait(static_cast<float>(interval) + 1.0f);
    EXPECT_EQ(Level(1), 1) << "no boost, no merge";
    PlayerDataManager::Instance().ActivateProp(AUTO_MERGE);
    const int64_t exp = CommonDataCollection::PlayerExp();
    // Half a second past the interval leaves time for the animation but not for a second merge.
    Wait(static_cast<float>(interval) + 0.5f);
    // The level-1 pair first: its result is unlocked; the merged pet shows after the animation.
    EXPECT_EQ(Level(1), 0);
    EXPECT_EQ(Level(3), 2);
    EXPECT_EQ(CommonDataCollection::PlayerExp(), exp + Animal(2).exp);
    ASSERT_NE(PetAt(3), nullptr);
    Wait(static_cast<float>(interval));
    // The result stays in the later pit of the pair: first in 3 from pits 1 and 3, now in 4 from
    // pits 3 and 4.
    EXPECT_EQ(Level(3), 0);
    EXPECT_EQ(Level(4), 3);
    // Only the pair into the new level 6 is left: it is held back for its balloon level.
    Wait(static_cast<float>(interval));
    EXPECT_EQ(CommonDataCollection::GameLv(), 6);
    // The pair is not merged but stored as an action, so both records still read 5.
    EXPECT_TRUE(static_cast<bool>(AnimalDataManager::Instance().MergeAction()));
    EXPECT_EQ(Level(0), 5);
    EXPECT_EQ(Level(2), 5);
}

// Notes how each pulse was asked for: 0 without a length, the milliseconds when given, and -1 for
// a pattern. A call through the wrong overload therefore shows in the list. Cancelling leaves no
// trace.
class RecordingVibrator final : public IVibrator {
public:
    void Vibrate() override { pulses.push_back(0); }
    void Vibrate(int64_t milliseconds) override { pulses.push_back(milliseconds); }
    void Vibrate(std::span<const int64_t>, int) override { pulses.push_back(-1); }
    void Cancel() override {}
    std::vector<int64_t> pulses;
};

TEST_F(Board, BuyMergeAndLevelUpVibrateUnlessVibrationIsOff) {
    RecordingVibrator vibrator;
    SetVibrator(&vibrator);
    Start();
    Drop(1);
    Drop(1);
    // One weak pulse for each animal that arrives.
    EXPECT_EQ(vibrator.pulses, (std::vector<int64_t>{Vibration::WEAK, Vibration::WEAK}));
    // Cleared between the steps, so each list holds the pulses of one step only.
    vibrator.pulses.clear();
    Drag(Pit(0), Pit(1));
    Wait(0.5f);
    // The whole merge gives a single pulse; the merged pet appearing adds none.
    EXPECT_EQ(vibrator.pulses, std::vector<int64_t>{Vibration::WEAK});
    vibrator.pulses.clear();
    // Publishing the message directly tests the reaction without earning a level, and the pulse is
    // expected before any frame runs.
    MessageBus::Instance().Publish<Messages::PlayerLvChange>();
    EXPECT_EQ(vibrator.pulses, std::vector<int64_t>{Vibration::MEDIUM});

    // Switched off while the board is already open, so the setting has to be read at each event
    // and not just once at the start.
    CommonDataCollection::SetVibrationOn(false);
    vibrator.pulses.clear();
    Drop(1);
    Drop(1);
    Drag(Pit(0), Pit(1));
    Wait(0.5f);
    EXPECT_TRUE(vibrator.pulses.empty());
    // The vibrator is a local object known elsewhere by its address, so it has to be taken out
    // before this function returns.
    SetVibrator(nullptr);
}

TEST_F(Board, TheBalloonButtonSlidesInForAPendingLevelAndOutWhenItIsPassed) {
    Start();
    // The button is hidden and not destroyed, so this pointer stays good through both slides.
    Node* button = Resolve("MergeView/_CraftingBtn");
    EXPECT_FALSE(button->ActiveSelf());
    auto* view = UIManager::Instance().GetOpenedWindowComponent<MergeView>("MergeView");
    // Level 6 reached with 5 unlocked makes a balloon level due. Setting the data does not move
    // the button by itself, so the view is told to update.
    CommonDataCollection::SetGameLv(6);
    view->UpdateCraftingBtn();
    Wait(1.1f);
    EXPECT_TRUE(button->ActiveSelf());
    // After the slide the button must rest exactly on its shown position, not merely near it.
    EXPECT_FLOAT_EQ(button->LocalPosition().x, view->_CraftingBtnShownX);
    // Both levels are now 6, so nothing is due and the button slides out before it is hidden.
    CommonDataCollection::SetGameUnlockLv(6);
    view->UpdateCraftingBtn();
    Wait(1.1f);
    EXPECT_FALSE(button->ActiveSelf());
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// Adds nothing to Board; it gives these tests a suite name of their own.
class BoardFeel : public Board {};

TEST(MergeStreak, QuickMergesClimbToAnOctaveAndAPauseStartsOver) {
    // Spelled out from bz because the fixture above has the same short name and would hide it
    // here.
    bz::BoardFeel::MergeStreak streak;
    // Times are in seconds. The gaps that follow are 1.0, 1.4, 0.6 and 0.5, all short enough to
    // keep the streak, while the last one of 2.0 breaks it.
    EXPECT_EQ(streak.Next(10.0), Effects::MERGE);
    EXPECT_EQ(streak.Next(11.0), Effects::MERGE_RISE_1);
    EXPECT_EQ(streak.Next(12.4), Effects::MERGE_RISE_2);
    EXPECT_EQ(streak.Next(13.0), Effects::MERGE_RISE_3);
    EXPECT_EQ(streak.Next(13.5), Effects::MERGE_RISE_3) << "an octave is the top";
    EXPECT_EQ(streak.Next(15.5), Effects::MERGE) << "a pause starts over";
}

// While a pet is held, the pets it can merge with stand out and the others dim; a merge pops
// its experience; an idle board wobbles a pair that could merge.
TEST_F(BoardFeel, DragHighlightsExperiencePopAndIdleWobble) {
    Start();
    Drop(1);
    Drop(1);
    Drop(2);
    const glm::vec2 from = Driver::ScreenCenterTopLeft(*Resolve(Pit(0)));
    const glm::vec2 to = Driver::ScreenCenterTopLeft(*Resolve(Pit(1)));
    // The finger is moved by hand instead of with the drag command, because the highlights exist
    // only while the pet is held.
    backend->FingerDown(0, from);
    driver->StepFrames(1);
    // Stops halfway with the finger still down, so neither pet is affected by a drop yet.
    backend->FingerMove(0, from + (to - from) * 0.5f);
    driver->StepFrames(2);
    ASSERT_NE(PetAt(1), nullptr);
    ASSERT_NE(PetAt(2), nullptr);
    EXPECT_GT(PetAt(1)->GetNode().LocalScale().x, 1.05f) << "the level-1 partner stands out";
    EXPECT_LT(PetAt(2)->_Sprite->color.a, 1.0f) << "the level-2 pet dims";
    backend->FingerMove(0, to);
    driver->StepFrames(1);
    backend->FingerUp(0, to);
    driver->StepFrames(1);
    // One frame after the release the dimming must be gone completely, even though the merge is
    // still playing.
    EXPECT_FLOAT_EQ(PetAt(2)->_Sprite->color.a, 1.0f);
    Wait(0.35f);
    Node* pop = Resolve("MergeView")->FindDeep("Pop");
    ASSERT_NE(pop, nullptr);
    // The text carries the experience of the merged level: if level 2 gives 4, it reads "+4 exp".
    EXPECT_EQ(pop->GetComponent<Text>()->text, "+" + std::to_string(Animal(2).exp) + " exp");
    Wait(1.5f);
    EXPECT_EQ(Resolve("MergeView")->FindDeep("Pop"), nullptr) << "the pop ends";

    // Two level-2 pets now: after a few idle seconds they wobble, then stand straight again.
    ASSERT_EQ(Level(1), 2);
    ASSERT_EQ(Level(2), 2);
    bool wobbled = false;
    // Watches up to 300 frames and stops at the first clear tilt, since the exact moment of the
    // wobble is not fixed here.
    for (int frame = 0; frame < 50 * 6 && !wobbled; ++frame) {
        driver->StepFrames(1);
        wobbled = std::abs(PetAt(1)->GetNode().LocalEulerAngles().z) > 1.0f;
    }
    EXPECT_TRUE(wobbled);
    Wait(1.0f);
    // A small remainder is allowed, but the pet must stand practically upright again.
    EXPECT_NEAR(PetAt(1)->GetNode().LocalEulerAngles().z, 0.0f, 0.5f);
}

}  // namespace
}  // namespace bz::test
