// The reward pop-ups and the upgrade list, pressed as a player would.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScreensFixture.h"
#include "engine/Node.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/PlayerDataManager.h"
#include "screens/RewardViews.h"
#include "screens/UpgradeView.h"
#include "shell/widgets/SpinnerBtn.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Houses animals 1 to 5 in the current building on top of the base fixture's returning player.
// PreparePlayer runs inside Start, so a test that wants another level, balance or timestamp has to
// set it after Start, or its value is overwritten.
class PopUps : public ScreensTest {
protected:
    void PreparePlayer() override {
        ScreensTest::PreparePlayer();
        for (int animal = 1; animal <= 5; ++animal) {
            BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), animal);
        }
    }
    // Call it after Start, which stamps the offline time with the current second. The stamp is
    // moved back one hour before the window opens, so the window finds an hour to pay for. The
    // short wait stays well below the two seconds after which the claim button appears.
    void OpenOffline() {
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds() - 3600);
        UIManager::Instance().OpenWindow("OfflineView", 4);
        Wait(0.1f);
    }
};

TEST_F(PopUps, OfflineClaimPaysOnceAfterTwoSecondsAndStoresTheTimestamp) {
    Start();
    OpenOffline();
    auto* view = UIManager::Instance().GetOpenedWindowComponent<OfflineView>("OfflineView");
    ASSERT_NE(view, nullptr);
    // An hour away, from the rule: base income x offline multiplier x seconds x the upgrade.
    const auto& base = AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
    PlayerDataManager& player = PlayerDataManager::Instance();
    // The rule is worked out again from the loaded tables, so a change of table values does not
    // break the test. The min caps the time paid for: a limit of 1800 would pay for 1800 of the
    // 3600 seconds.
    const BigNumber reward =
        AnimalDataManager::Instance().BaseUnlockCoinsPerSec() *
        static_cast<double>(base.offline_mutiplier) *
        static_cast<double>(std::min<int64_t>(3600, base.offline_time_limit)) *
        static_cast<double>(
            player.GetUpgradeMultiplier(OFFLINE_EARNING, player.GetBuffLevel(OFFLINE_EARNING)));
    // With a zero reward the payment check further down would hold even if nothing were paid.
    ASSERT_GT(reward, BigNumber::Zero());
    EXPECT_SAME_COINS(view->reward, reward);
    EXPECT_EQ(Resolve("OfflineView/_Number")->GetComponent<Text>()->text, reward.ToString());
    // Only about 0.1 seconds have passed here, so the button must still be hidden; the next wait
    // carries the clock past two seconds.
    EXPECT_FALSE(view->_BtnClaim->ActiveSelf());
    Wait(2.1f);
    EXPECT_TRUE(view->_BtnClaim->ActiveSelf());
    const BigNumber coins = CommonDataCollection::Coins();
    Run("press OfflineView/_BtnClaim");
    // The window takes about a second to close, so a second press can still reach the button.
    // Paying twice would show as coins plus two rewards.
    Run("press OfflineView/_BtnClaim");
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + reward);
    EXPECT_NEAR(CommonDataCollection::OfflineTimestamp(), TimeUtils::GetCurrentUTCSeconds(), 1);
    Wait(1.1f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("OfflineView"));
}

// The video fake is not ready at first, so the first press fails and the second one, in the same
// window, succeeds. Both balances are compared with one reading taken before the first press,
// which shows that the failed attempt neither paid nor used up the reward.
TEST_F(PopUps, OfflineVideoPaysThreeTimesAndAFailedVideoLeavesTheWindowUsable) {
    Start();
    OpenOffline();
    auto* view = UIManager::Instance().GetOpenedWindowComponent<OfflineView>("OfflineView");
    const BigNumber reward = view->reward;
    const BigNumber coins = CommonDataCollection::Coins();
    Run("press OfflineView/_BtnVideo");
    // Long enough for the attempt to give up and show its toast.
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("OfflineView"));
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins);
    video.ready = true;
    Run("press OfflineView/_BtnVideo");
    // Wait delivers the pending video report before it steps, and the payment depends on that
    // report.
    Wait(0.3f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + reward * 3.0);
    // Stored when the video closed, a moment ago.
    EXPECT_NEAR(CommonDataCollection::OfflineTimestamp(), TimeUtils::GetCurrentUTCSeconds(), 1);
    Wait(1.1f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("OfflineView"));
}

// A rotation given to the spinner and the multiplier expected from it.
struct SpinCase {
    float degrees;
    int multiplier;
};

class Spinner : public PopUps, public ::testing::WithParamInterface<SpinCase> {};

// Animal 5 is the game level set by PreparePlayer, so its table row supplies both pictures and
// both rewards. The window shows the shadow first and the real sprite within 0.9 seconds. The
// multiplier applies to coins and gems alike: at -15 degrees the player gets three times reward0
// and three times reward1.
TEST_P(Spinner, TheSectorUnderTheArrowSetsTheNewAnimalMultiplier) {
    Start();
    const auto& animal = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic().at(5);
    UIManager::Instance().OpenWindow("NewAnimalView", 4);
    Wait(0.1f);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<NewAnimalView>("NewAnimalView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_Sprite->sprite.name, animal.shadow.at(1));
    Wait(0.8f);
    EXPECT_EQ(view->_Sprite->sprite.name, animal.sprite.at(1));
    auto* spinner = view->_BtnVideo->GetNode().GetComponent<SpinnerBtn>();
    ASSERT_NE(spinner, nullptr);
    // Set just before the press, with no Wait in between, so that the payment follows from this
    // angle.
    spinner->SetRotation(GetParam().degrees);
    video.ready = true;
    const BigNumber coins = CommonDataCollection::Coins();
    const int gems = CommonDataCollection::Gems();
    Run("press NewAnimalView/_BtnVideo");
    Wait(0.3f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(),
                      coins + animal.reward0 * GetParam().multiplier);
    EXPECT_EQ(CommonDataCollection::Gems(), gems + animal.reward1 * GetParam().multiplier);
    Wait(1.1f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("NewAnimalView"));
}

// The middle pays most and the value falls towards the edges. The pair at -29 and 29 checks that
// both sides count the same.
INSTANTIATE_TEST_SUITE_P(Sectors, Spinner,
                         ::testing::Values(SpinCase{0.0f, 5}, SpinCase{-29.0f, 2},
                                           SpinCase{29.0f, 2}, SpinCase{-15.0f, 3}));

// Reaching level 3 pays for the level just completed, so the expected gems come from row 2 while
// the window's title shows 3. The closing check follows the press without a Wait, unlike the
// offline window, which needs a second to go.
TEST_F(PopUps, LevelUpClaimPaysTheCompletedLevelsGemsAndClosesAtOnce) {
    Start();
    CommonDataCollection::SetPlayerLv(3);
    UIManager::Instance().OpenWindow("PlayerLvUpView", 4);
    Wait(0.1f);
    const auto& levels = AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic();
    EXPECT_EQ(Resolve("PlayerLvUpView/_LvNum")->GetComponent<Text>()->text, "3");
    const int gems = CommonDataCollection::Gems();
    Run("press PlayerLvUpView/_BtnClaim");
    EXPECT_EQ(CommonDataCollection::Gems(), gems + levels.at(2).rewardnum);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("PlayerLvUpView"));
}

// The gems leave the claim button and land on the menu's counter, which pops.
TEST_F(PopUps, LevelUpGemsFlyToTheCounter) {
    Start();
    // The menu has to be open before the claim: it holds the counter, and the flying gems are
    // added as its children.
    UIManager::Instance().OpenWindow("MenuView", 3);
    CommonDataCollection::SetPlayerLv(3);
    UIManager::Instance().OpenWindow("PlayerLvUpView", 4);
    Wait(0.1f);
    // Read before the press, because the claim closes the window that owns the button.
    const glm::vec3 button = Resolve("PlayerLvUpView/_BtnClaim")->Position();
    Run("press PlayerLvUpView/_BtnClaim");
    Node* menu = Resolve("MenuView");
    std::vector<Node*> flying;
    for (size_t i = 0; i < menu->ChildCount(); ++i) {
        if (menu->Child(i)->Name() == "Flying") {
            flying.push_back(menu->Child(i));
        }
    }
    ASSERT_GE(flying.size(), 4u);
    // No Wait has run since the press, so the first gem should still be close to where it started.
    EXPECT_LT(glm::distance(flying[0]->Position(), button), 40.0f);
    bool landed = false;
    // The pop is short, so the scale is looked at after every single frame; one long wait could
    // step over it. The limit of 100 frames turns a gem that never lands into a failed check
    // instead of an endless loop.
    for (int frame = 0; frame < 100 && !landed; ++frame) {
        driver->StepFrames(1);
        landed = Resolve("MenuView/_GemsNum")->LocalScale().x > 1.05f;
    }
    EXPECT_TRUE(landed) << "the counter pops as the first gem lands";
    Wait(1.5f);
    EXPECT_EQ(menu->FindDeep("Flying"), nullptr);
    // The counter must come back to exactly its own size, or repeated pops would leave it a little
    // larger each time.
    EXPECT_FLOAT_EQ(Resolve("MenuView/_GemsNum")->LocalScale().x, 1.0f);
}

TEST_F(PopUps, TheUpgradeListSellsLevelsForGemsAndRefreshes) {
    Start();
    // The menu comes with the island; here it is opened by hand.
    UIManager::Instance().OpenWindow("MenuView", 3);
    Wait(0.1f);
    Run("press MenuView/_BtnUpgrade");
    Wait(0.1f);
    auto* view = UIManager::Instance().GetOpenedWindowComponent<UpgradeView>("UpgradeView");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Items().size(), 6u);
    UpgradeItem* first = view->Items()[0];
    PlayerDataManager& player = PlayerDataManager::Instance();
    const int32_t id = first->localModel->item_id;
    EXPECT_EQ(first->_Lv->text, "Lv.0");
    const int price = player.GetUpgradeGemPrice(id);
    // Exactly the price, to check the boundary: having just enough buys the level and leaves zero
    // gems.
    CommonDataCollection::SetGems(price);
    Run("press UpgradeView/_Container/0/BtnGem");
    EXPECT_EQ(CommonDataCollection::Gems(), 0);
    EXPECT_EQ(player.GetBuffLevel(id), 1);
    EXPECT_EQ(first->_Lv->text, "Lv.1");
    EXPECT_EQ(first->_GemsNum->text, std::to_string(player.GetUpgradeGemPrice(id)));
    // The price has to differ between levels, otherwise the check of the row's text above would
    // pass with the old price still showing.
    EXPECT_NE(player.GetUpgradeGemPrice(id), price);
    // With no gems left the same button only shows a toast, and the level stays at 1.
    Run("press UpgradeView/_Container/0/BtnGem");
    EXPECT_EQ(LastToast(), "You don't have enough gems!");
    EXPECT_EQ(player.GetBuffLevel(id), 1);
    // The row sold for a video shows the video button.
    EXPECT_TRUE(view->Items()[5]->_BtnVideo->ActiveSelf());
    EXPECT_FALSE(view->Items()[5]->_BtnGem->ActiveSelf());
}

}  // namespace
}  // namespace bz::test
