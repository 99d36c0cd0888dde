// The main menu through its buttons and its timer: free coins and gems, the four boosts with
// their countdowns, the auto-tap payments and the ways to the other screens.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "ScreensFixture.h"
#include "engine/Node.h"
#include "engine/Signal.h"
#include "engine/Ui.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "screens/MenuView.h"
#include "shell/widgets/FloatingText.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Drives the main menu by pressing its buttons by node path and letting game time run, then
// compares saved data, label texts, toasts, analytics events and video placements. Menu gives the
// player residents, opens the window and supplies small readers for the checks. Boost and
// Navigation reuse it with rows of data, one row per button. Saved state that the menu should find
// on opening is set before Start, and the ad double is made ready before the press that needs it.
// Countdowns are shortened by moving their saved start times into the past, because the waits last
// only a few seconds.
const BaseCSVAutoModel& Base() {
    return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
}

// Whole UTC seconds, the unit of the saved start times. Subtracting from it places a countdown at
// a chosen point without waiting for its full length.
int64_t Now() {
    return TimeUtils::GetCurrentUTCSeconds();
}

class Menu : public ScreensTest {
protected:
    // Residents, so that taps and idle income pay something.
    void PreparePlayer() override {
        ScreensTest::PreparePlayer();
        // Ids 1 to 5 all go into the current building. The tests assert that the free coin amount
        // and the tap payment are above zero, so an unpaid press or tick cannot pass as a paid
        // one.
        for (int animal = 1; animal <= 5; ++animal) {
            BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), animal);
        }
    }
    // Asks for the window on layer 3 and gives it 0.1 s to appear. The check here records a
    // failure but does not stop the test, so callers that use the pointer assert on it again.
    MenuView* OpenMenu() {
        UIManager::Instance().OpenWindow("MenuView", 3);
        Wait(0.1f);
        auto* view = UIManager::Instance().GetOpenedWindowComponent<MenuView>("MenuView");
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Every window asked for, with its layer.
    void RecordOpenings() {
        // Only requests made after this call are recorded, in order. The connection is kept in a
        // member because the lambda writes to the fixture and has to go on listening after this
        // method returns.
        openings = UIManager::Instance().onOpenWindowRequest.Connect(
            [this](const std::string& id, int layer) { opened.emplace_back(id, layer); });
    }
    // A missing label reads as an empty string, so a comparison fails with a message instead of
    // crashing the run.
    static std::string TextOf(Text* text) { return text ? text->text : std::string(); }
    // Finds an exact match anywhere in the list. Neither the order nor the number of repeats
    // matters here.
    bool Logged(const std::string& event) const {
        return std::find(analytics.events.begin(), analytics.events.end(), event) !=
               analytics.events.end();
    }
    // The "+" texts the auto-tap widget shows at the moment.
    std::vector<std::string> HitTexts(MenuView& view) {
        std::vector<Text*> texts;
        view._HitText->GetNode().GetComponentsInChildren(texts, false);
        std::vector<std::string> shown;
        for (Text* text : texts) {
            // The template is a text too but no payment, so it is left out. Without this the idle
            // widget might not read as empty.
            if (text != view._HitText->_Template) {
                shown.push_back(text->text);
            }
        }
        return shown;
    }

    Subscription openings;
    std::vector<std::pair<std::string, int>> opened;
};

// Follows one stock through its life: full, claimed whole, refused while empty, refilled by one
// unit, and left alone once the window is closed.
TEST_F(Menu, FreeCoinsPayTheStockOnceAndTheCountdownRefillsIt) {
    CommonDataCollection::SetFreeCoinsCount(Base().free_coin_cache_count);
    CommonDataCollection::SetFreeCoinsTimestamp(0);
    Start();
    MenuView* view = OpenMenu();
    ASSERT_NE(view, nullptr);
    // A full stock shows no countdown.
    EXPECT_EQ(TextOf(view->_FreeCoinsNum), std::to_string(Base().free_coin_cache_count));
    EXPECT_FALSE(view->_FreeCoinsCountdown->GetNode().ActiveSelf());
    ASSERT_NE(view->_FreeCoinsCountdownBadge, nullptr);
    EXPECT_FALSE(view->_FreeCoinsCountdownBadge->ActiveSelf());

    // The whole stock is paid at once. With an income of 2 per second, a stock of 5 and a
    // multiplier of 10, one press would pay 2 * 5 * 10 = 100 coins.
    const BigNumber amount = AnimalDataManager::Instance().BaseCoinsPerSec() *
                             static_cast<double>(Base().free_coin_cache_count) *
                             static_cast<double>(Base().free_coin_mutiplier);
    // With a zero amount, the balance check below would pass even if the press paid nothing.
    ASSERT_GT(amount, BigNumber::Zero());
    const BigNumber coins = CommonDataCollection::Coins();
    Run("press MenuView/_BtnFreeCoins");
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + amount);
    EXPECT_EQ(LastToast(), fmt::format("You have claimed {0} coins", amount.ToString()));
    EXPECT_TRUE(Logged("Main_Free_Coins:Click"));
    EXPECT_EQ(TextOf(view->_FreeCoinsNum), "0");
    ASSERT_TRUE(view->_FreeCoinsCountdown->GetNode().ActiveSelf());
    EXPECT_TRUE(view->_FreeCoinsCountdownBadge->ActiveSelf());
    // Read straight after the press with no wait between, so the label must still show the full
    // interval.
    EXPECT_EQ(TextOf(view->_FreeCoinsCountdown),
              TimeUtils::FormatDurationMS(static_cast<double>(Base().free_coin_topup_int)));

    // Nothing waiting: refused, nothing paid.
    Wait(3.5f);  // the toast strip clears
    Run("press MenuView/_BtnFreeCoins");
    EXPECT_EQ(LastToast(), "Invalid operation.");
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + amount);

    // The countdown runs down on the menu's ticks and a unit arrives when it ends.
    Wait(2.0f);
    EXPECT_NE(TextOf(view->_FreeCoinsCountdown),
              TimeUtils::FormatDurationMS(static_cast<double>(Base().free_coin_topup_int)));
    // Leaves one second to go: with an interval of 300, the start lies 299 seconds back. The two
    // second wait then carries the countdown past its end.
    CommonDataCollection::SetFreeCoinsTimestamp(Now() - Base().free_coin_topup_int + 1);
    Wait(2.0f);
    // One elapsed interval brings one unit, not the whole stock.
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 1);
    EXPECT_EQ(TextOf(view->_FreeCoinsNum), "1");
    // A single unit is still short of the full stock, so the countdown carries on towards the next
    // one.
    EXPECT_TRUE(view->_FreeCoinsCountdown->GetNode().ActiveSelf());

    // The menu's timer runs only while it is open.
    UIManager::Instance().CloseWindow("MenuView");
    // A whole interval has already passed here, so one tick would be enough to add a unit. The
    // count staying at 1 shows that no tick came.
    CommonDataCollection::SetFreeCoinsTimestamp(Now() - Base().free_coin_topup_int);
    Wait(2.0f);
    EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 1);
}

TEST_F(Menu, FreeGemsPayForAVideoAndTheButtonGoesWithTheLastClaimOfTheDay) {
    // One claim short of the daily number, so a single paid video uses up the day and takes the
    // button away.
    CommonDataCollection::SetFreeGemsCount(Base().free_gems_daily_count - 1);
    CommonDataCollection::SetFreeGemsTimestamp(Now());
    Start();
    MenuView* view = OpenMenu();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->_BtnFreeGems->GetNode().ActiveSelf());
    const int gems = CommonDataCollection::Gems();

    // No video within the waiting time: the toast, nothing paid, the button stays.
    Run("press MenuView/_BtnFreeGems");
    // Long enough for the search for a video to give up and put up its toast.
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_EQ(CommonDataCollection::Gems(), gems);
    EXPECT_TRUE(view->_BtnFreeGems->GetNode().ActiveSelf());
    Wait(3.5f);  // the toast strip clears

    video.ready = true;
    Run("press MenuView/_BtnFreeGems");
    Wait(0.3f);
    // Comparing the whole list also shows that the failed attempt above recorded no placement.
    EXPECT_EQ(video.places, std::vector<std::string>{"Video_MainFreeGems"});
    EXPECT_EQ(CommonDataCollection::Gems(), gems + Base().ad_gem_num);
    // Balance labels roll to new values, so the wait after the press has to cover the roll as well
    // as the video.
    EXPECT_EQ(TextOf(view->_GemsNum), std::to_string(gems + Base().ad_gem_num));
    EXPECT_EQ(LastToast(), fmt::format("You have claimed {0} gems", Base().ad_gem_num));
    EXPECT_FALSE(view->_BtnFreeGems->GetNode().ActiveSelf());
    EXPECT_TRUE(Logged("Main_Free_Gems:Click"));
}

// One row per boost. The duration is a pointer to a table column rather than a number, so the row
// picks the column and the value is read inside the running test.
struct BoostCase {
    const char* button;
    const char* placement;
    // The event name without its ending; the test adds ":Click".
    const char* design;
    int32_t prop;
    int64_t BaseCSVAutoModel::*seconds;
};

class Boost : public Menu, public ::testing::WithParamInterface<BoostCase> {
protected:
    // Each boost keeps its start in a saved field of its own, so the switch picks the setter. The
    // default branch serves IDLE_REVENUE and would also take an unknown value, so a new boost
    // needs its own case.
    static void SetPropStart(int32_t prop, int64_t start) {
        switch (prop) {
            case AUTO_MERGE:
                CommonDataCollection::SetAutoMergeTimestamp(start);
                break;
            case AUTO_TAP:
                CommonDataCollection::SetAutoTapTimestamp(start);
                break;
            case TAP_REVENUE:
                CommonDataCollection::SetTapRevenueTimestamp(start);
                break;
            default:
                CommonDataCollection::SetIdleRevenueTimestamp(start);
                break;
        }
    }
};

// Takes a boost through start, countdown, restart and end. Moving the saved start stands in for
// the passing of most of its duration.
TEST_P(Boost, AVideoStartsTheBoostWhoseLabelCountsDownAndGoesWhenItEnds) {
    const BoostCase& c = GetParam();
    Start();
    MenuView* view = OpenMenu();
    ASSERT_NE(view, nullptr);
    // The label is looked up by path because the button is known only by the name in the row.
    Node* label = Resolve(std::string("MenuView/") + c.button + "/Text");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->ActiveSelf());

    PlayerDataManager& player = PlayerDataManager::Instance();
    video.ready = true;
    Run(std::string("press MenuView/") + c.button);
    Wait(0.3f);
    EXPECT_EQ(video.places, std::vector<std::string>{c.placement});
    EXPECT_TRUE(Logged(std::string(c.design) + ":Click"));
    ASSERT_TRUE(player.IsPropActive(c.prop));
    const int64_t duration = Base().*c.seconds;
    // Keeps duration - 1 above zero. Otherwise the check below would also accept a boost with no
    // time left.
    ASSERT_GT(duration, 1);
    // A second may have turned over since the video closed.
    EXPECT_GE(player.GetPropActiveCountdown(c.prop), duration - 1);

    // The next tick shows the remaining time (drawn a moment ago, so maybe a second more).
    Wait(1.0f);
    ASSERT_TRUE(label->ActiveSelf());
    const std::string shown = label->GetComponentInChildren<Text>(true)->text;
    const int64_t left = player.GetPropActiveCountdown(c.prop);
    // If 178 seconds are left now, the label may have been drawn at 179, so both texts are
    // accepted.
    EXPECT_TRUE(shown == TimeUtils::FormatDurationMS(static_cast<double>(left)) ||
                shown == TimeUtils::FormatDurationMS(static_cast<double>(left + 1)))
        << shown << " with " << left << " s left";
    EXPECT_LT(left, duration);

    // Another video restarts the full time.
    SetPropStart(c.prop, Now() - duration + 10);
    Run(std::string("press MenuView/") + c.button);
    Wait(0.3f);
    EXPECT_GE(player.GetPropActiveCountdown(c.prop), duration - 1);

    // Run out: the label goes on the next tick.
    SetPropStart(c.prop, Now() - duration - 1);
    Wait(1.1f);
    EXPECT_FALSE(player.IsPropActive(c.prop));
    EXPECT_FALSE(label->ActiveSelf());
}

// The column names do not follow the button names: auto tap lasts autoclicker_dur, tap revenue
// click_booster_dur and idle revenue timewarp_dur. Check the pairing when adding a row.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Boost,
    ::testing::Values(BoostCase{"_BtnAutoMerge", "Video_MainAutoMerge", "Main_AutoMerge",
                                AUTO_MERGE, &BaseCSVAutoModel::automerger_dur},
                      BoostCase{"_BtnAutoTap", "Video_MainAutoTap", "Main_AutoTap", AUTO_TAP,
                                &BaseCSVAutoModel::autoclicker_dur},
                      BoostCase{"_BtnTapRevenue", "Video_MainTapRevenue", "Main_TapRevenue",
                                TAP_REVENUE, &BaseCSVAutoModel::click_booster_dur},
                      BoostCase{"_BtnIdleRevenue", "Video_MainIdleRevenue", "Main_IdleRevenue",
                                IDLE_REVENUE, &BaseCSVAutoModel::timewarp_dur}));

// video.ready is not set here, so the press has nothing to play and the wait runs until the search
// gives up. The boost must not start without its video.
TEST_F(Menu, ABoostVideoThatCannotBeShownEndsInTheNoAdsToast) {
    Start();
    OpenMenu();
    Run("press MenuView/_BtnTapRevenue");
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    EXPECT_FALSE(PlayerDataManager::Instance().IsPropActive(TAP_REVENUE));
}

// Counts payments by ticks, so the waits are placed to end between two ticks rather than on one.
TEST_F(Menu, AutoTapPaysOneTapPerTickWithAFloatingPlusOnlyWhileOpenAndActive) {
    Start();
    MenuView* view = OpenMenu();
    ASSERT_NE(view, nullptr);
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Read once and used for all the payments, which holds because nothing in this test changes
    // the income.
    const BigNumber tap = player.TapCoins();
    ASSERT_GT(tap, BigNumber::Zero());

    // Inactive: the ticks pay nothing.
    BigNumber coins = CommonDataCollection::Coins();
    Wait(2.0f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins);
    EXPECT_TRUE(HitTexts(*view).empty());

    // Switched on by its video, the boost pays nothing until the menu's next tick.
    video.ready = true;
    Run("press MenuView/_BtnAutoTap");
    // About 2.4 s have passed since the menu was asked for, so the third tick is still ahead. The
    // next three seconds reach about 5.4 and take in the ticks at 3, 4 and 5.
    Wait(0.3f);
    ASSERT_TRUE(player.IsPropActive(AUTO_TAP));
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins);
    // Three ticks of one second.
    Wait(3.0f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + tap * 3.0);
    const std::vector<std::string> shown = HitTexts(*view);
    ASSERT_FALSE(shown.empty());
    std::string plus = "+";
    plus += tap.ToString();
    // How many texts are still floating is left open; those that are must each show the payment of
    // a single tap.
    for (const std::string& text : shown) {
        EXPECT_EQ(text, plus);
    }

    // Closed, the menu's timer stops and so do the payments.
    UIManager::Instance().CloseWindow("MenuView");
    // Read again after closing, so that only payments made with the menu shut could change it.
    coins = CommonDataCollection::Coins();
    Wait(3.0f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins);
}

// Changes go through the managers and not the view, so a label can only be right if the menu hears
// of the change and redraws itself.
TEST_F(Menu, BalancesIncomeAndLevelFollowTheirMessages) {
    Start();
    MenuView* view = OpenMenu();
    ASSERT_NE(view, nullptr);
    PlayerDataManager& player = PlayerDataManager::Instance();
    EXPECT_EQ(TextOf(view->_CoinsNum), CommonDataCollection::Coins().ToString());
    EXPECT_EQ(TextOf(view->_CoinsPerTap), player.TapCoins().ToString());
    EXPECT_EQ(TextOf(view->_CoinsPerSec), player.IdleCoins().ToString() + "/s");
    EXPECT_EQ(TextOf(view->_PlayerLv), "Lv.1");

    // Balances roll to their new values instead of jumping.
    const int64_t gems = CommonDataCollection::Gems();
    CurrencyDataManager::Instance().GemsChange(70, false);
    CurrencyDataManager::Instance().CoinsChange(BigNumber(500000.0), false);
    Wait(MenuView::kRollSeconds / 4.0f);
    // The label has to start with digits, or the conversion throws. Starting from 100 gems, a
    // value strictly between 100 and 170 shows that the roll is under way.
    const int64_t midway = std::stoll(TextOf(view->_GemsNum));
    EXPECT_GT(midway, gems);
    EXPECT_LT(midway, gems + 70);
    EXPECT_NE(TextOf(view->_CoinsNum), CommonDataCollection::Coins().ToString());
    // A full roll on top of the quarter already waited, so both labels must have settled on the
    // exact balance.
    Wait(MenuView::kRollSeconds);
    EXPECT_EQ(TextOf(view->_GemsNum), std::to_string(CommonDataCollection::Gems()));
    EXPECT_EQ(TextOf(view->_CoinsNum), CommonDataCollection::Coins().ToString());

    const auto& levels = AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic();
    const int64_t needed = levels.at(1).exp;
    // The division drops a remainder: of 25 needed, 12 are given and the bar stands at 0.48. The
    // expected value repeats the same division for that reason, and the bar is read without a
    // wait.
    player.AddPlayerExp(needed / 2);
    EXPECT_NEAR(view->_PlayerExpProgress->fillAmount,
                static_cast<double>(needed / 2) / static_cast<double>(needed), 1e-6);
    // With the half already given this passes the need of level 1: for 100, the total given is
    // 150. The bar is then measured against the need of level 2.
    player.AddPlayerExp(needed);
    EXPECT_EQ(TextOf(view->_PlayerLv), "Lv.2");
    EXPECT_NEAR(view->_PlayerExpProgress->fillAmount,
                std::clamp(static_cast<double>(CommonDataCollection::PlayerExp()) /
                               static_cast<double>(levels.at(2).exp),
                           0.0, 1.0),
                1e-6);
}

struct NavCase {
    const char* button;
    const char* window;
    int layer;
    // The test reads its first character to choose a branch, so it must be an empty string and not
    // null.
    const char* event;  // the one design event sent, empty for none
};

class Navigation : public Menu, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, TheButtonOpensItsWindowOnItsLayer) {
    const NavCase& c = GetParam();
    Start();
    OpenMenu();
    // Starts after the menu has opened, so the menu's own request is not in the list. The events
    // are cleared for the same reason.
    RecordOpenings();
    analytics.events.clear();
    Run(std::string("press MenuView/") + c.button);
    // Comparing the whole list shows that the press asked for one window and no other.
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{c.window, c.layer}}));
    if (*c.event) {
        EXPECT_EQ(analytics.events, std::vector<std::string>{c.event});
    } else {
        EXPECT_TRUE(analytics.events.empty());
    }
    EXPECT_TRUE(UIManager::Instance().IsWindowOpened("MenuView"));
}

// The last argument names each case after its button. Skipping 4 characters drops "_Btn", so
// "_BtnMap" becomes "Map"; test names may not contain the underscore's special uses, so a plain
// word is the simplest choice.
INSTANTIATE_TEST_SUITE_P(Buttons, Navigation,
                         ::testing::Values(NavCase{"_BtnSetting", "SettingView", 4, ""},
                                           NavCase{"_BtnMap", "MapView", 4, "Main_Map:Click"},
                                           NavCase{"_BtnUpgrade", "UpgradeView", 4,
                                                   "UpgradeView:Open"}),
                         [](const auto& info) { return std::string(info.param.button + 4); });

// Unlike the other ways out, this one does not leave the menu open beneath the new window.
TEST_F(Menu, SceneryClosesTheBoardAndMenuAndStopsTheIslandTaps) {
    Start();
    OpenMenu();
    RecordOpenings();
    std::vector<bool> tapListener;
    BusSubscription sub = MessageBus::Instance().Subscribe<Messages::PlanetUITapListenerChange>(
        [&tapListener](const Messages::PlanetUITapListenerChange& m) {
            tapListener.push_back(m.IsActive);
        });
    Run("press MenuView/_BtnScenery");
    // Ends the recording with the press, so the list holds only what the press itself published.
    sub.Reset();
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("MergeView"));
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("MenuView"));
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"SceneryView", 3}}));
    // One message and no more, switching the taps off.
    EXPECT_EQ(tapListener, std::vector<bool>{false});
    EXPECT_TRUE(Logged("Main_Scenery:Click"));
}

}  // namespace
}  // namespace bz::test
