// The settings and rating windows, pressed as a player would.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScreensFixture.h"
#include "engine/DeviceInfo.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "network/ServerDataManager.h"
#include "numbers/NodeExt.h"
#include "numbers/NumberText.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveArchive.h"
#include "rules/AnimalDataManager.h"
#include "rules/PlayerDataManager.h"
#include "screens/MergeItems.h"
#include "screens/SettingView.h"
#include "screens/UpgradeView.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/Toast.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz::test {
namespace {

// Adds a clipboard held in memory and a clean backup file to the base fixture. OpenSettings goes
// through the menu as a player does, and the tests then compare what the windows show with what
// CommonDataCollection stores.
class Settings : public ScreensTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the backup path is taken from the persistence
        // manager's data folder. A backup left there by an earlier run would be found by the
        // restore button, and the test that expects none would fail.
        ScreensTest::SetUp();
        SetClipboard(&clipboard);
        std::filesystem::remove(BackupFile());
    }
    void TearDown() override {
        // The number style is static and would carry over into the next test. The clipboard is
        // detached because the object it points to is a member of this fixture and goes away with
        // it.
        NumberText::SetStyle(NumberStyle::Letters);
        SetClipboard(nullptr);
        ScreensTest::TearDown();
    }
    static std::filesystem::path BackupFile() {
        return PersistenceManager::Instance().DataDir() / SettingView::kBackupFile;
    }
    // The menu (as the island opens it) and its settings button.
    void OpenSettings() {
        // The menu stays open when the settings close, so a test can call this again without
        // opening a second menu.
        if (!UIManager::Instance().IsWindowOpened("MenuView")) {
            UIManager::Instance().OpenWindow("MenuView", 3);
            Wait(0.3f);
        }
        Run("press MenuView/_BtnSetting");
        Wait(0.5f);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("SettingView")) << Run("windows");
    }
    SettingView* View() {
        return UIManager::Instance().GetOpenedWindowComponent<SettingView>("SettingView");
    }
    // Counts the animals in the scene rather than in the saved data. Nodes already marked for
    // destruction can still be found for a while, so they are left out; otherwise an animal just
    // replaced would count as well.
    size_t PetsOnBoard() {
        size_t n = 0;
        for (PetItem* pet : GetWorld().FindComponents<PetItem>()) {
            n += pet->GetNode().IsDestroying() ? 0 : 1;
        }
        return n;
    }
    // The coins as the menu displays them, to be held against the stored amount.
    std::string MenuCoins() { return Resolve("MenuView/_CoinsNum")->GetComponent<Text>()->text; }

    // Toasts queue: the next one shows when this one is gone.
    void WaitOutToast() { Wait(Toast::FadeSeconds * 2 + Toast::HoldSeconds + 0.2f); }

    MemoryClipboard clipboard;
};

// The button's first child is its background and its second the icon. Music is silenced by setting
// the pitch to 0 and brought back with 1. No Wait stands between press and checks, so sound,
// stored setting and colours must change within the press.
TEST_F(Settings, MusicOffSilencesAtOnceAndTurnsTheButtonCyan) {
    Start();
    OpenSettings();
    Node* music = View()->_BtnMusic;
    Image* background = music->Child(0)->GetComponent<Image>();
    Image* icon = music->Child(1)->GetComponent<Image>();
    EXPECT_EQ(background->sprite.name, "btn_lightgreen");
    Run("press SettingView/_BtnMusic");
    EXPECT_FALSE(CommonDataCollection::MusicOn());
    EXPECT_EQ(SoundManager::Instance().GetMusicPitch(), 0.0f);
    EXPECT_EQ(background->sprite.name, "btn_cyan");
    EXPECT_EQ(icon->color, NodeExt::ToColor("#516795"));
    Run("press SettingView/_BtnMusic");
    EXPECT_TRUE(CommonDataCollection::MusicOn());
    EXPECT_EQ(SoundManager::Instance().GetMusicPitch(), 1.0f);
    EXPECT_EQ(background->sprite.name, "btn_lightgreen");
    EXPECT_EQ(icon->color, NodeExt::ToColor("#FFFFFF"));
}

TEST_F(Settings, TheUserIdIsEmptyBeforeALoginAndCopiedOnATap) {
    Start();
    OpenSettings();
    EXPECT_EQ(View()->_UserId->text, "User Id: ");
    Run("press SettingView/_UserId");
    EXPECT_EQ(LastToast(), "Contents has been successfully copied!");
    CommonDataCollection::SetUserRId(std::string("8812734"));
    // The id is stored while the window is open, so the window is closed and opened again to show
    // it.
    Run("press SettingView/_BtnClose");
    Wait(0.5f);
    OpenSettings();
    EXPECT_EQ(View()->_UserId->text, "User Id: 8812734");
    Run("press SettingView/_UserId");
    // Only the id itself is copied, without the "User Id: " label in front of it.
    EXPECT_EQ(clipboard.GetText(), "8812734");
}

// Without a finished device check the offer-wall button only says so; the exchange button
// swaps the settings for the exchange window, which shows the server's balance.
TEST_F(Settings, OfferWallWaitsForTheCheckAndExchangeOpensItsWindow) {
    // The balance is held by the server manager, not by the player's saved data, so PreparePlayer
    // does not overwrite it.
    ServerDataManager::Instance().Tokens = 73;
    Start();
    OpenSettings();
    Run("press SettingView/_BtnOW");
    EXPECT_EQ(LastToast(), "No ads available now!");
    WaitOutToast();
    Run("press SettingView/_BtnExchange");
    Wait(0.5f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("SettingView"));
    EXPECT_TRUE(UIManager::Instance().IsOpenAtLayer("StarExchangeView", 4));
    EXPECT_EQ(Resolve("StarExchangeView/_StarsNum")->GetComponent<Text>()->text, "73");
    // The gems offered equal the stars held: 73 for 73.
    EXPECT_EQ(Resolve("StarExchangeView/_GemsNum")->GetComponent<Text>()->text, "73");
}

TEST_F(Settings, TheNumberStyleChangesTheMenuCoinsAndNotTheStoredOnes) {
    Start();
    OpenSettings();
    const std::string stored = CommonDataCollection::Coins().ToString();
    EXPECT_EQ(MenuCoins(), stored);
    Run("press SettingView/_BtnNumberStyle");
    // The fixture's 1000000 coins in the other style. ToString keeps its own form whatever the
    // style, so the stored text stays the same and a second press brings the first display back.
    EXPECT_EQ(MenuCoins(), "1.00e6");
    EXPECT_EQ(CommonDataCollection::NumberStyle(), 1);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), stored);
    Run("press SettingView/_BtnNumberStyle");
    EXPECT_EQ(MenuCoins(), stored);
}

// Two states are told apart: the backup has level 7 and one animal of level 3, the later game has
// 5 coins, level 9 and a second animal. Each value checked after the restore differs between them,
// so a part that was not restored would show.
TEST_F(Settings, ABackupMadeInTheWindowRestoresAfterAConfirmation) {
    Start();
    OpenSettings();
    CommonDataCollection::SetPlayerLv(7);
    // Planted before the backup so the end of the test can prove that it was left out.
    CommonDataCollection::SetSessionToken(std::string("s3cr3t-token"));
    AnimalDataManager::Instance().DropPetData(3);
    Wait(0.4f);
    Run("press SettingView/_BtnCopySave");
    ASSERT_TRUE(std::filesystem::exists(BackupFile()));
    // The button writes the backup twice, to the file and to the clipboard. This copy is kept for
    // the direct import at the end, since the clipboard is overwritten on the way.
    const std::string backup = clipboard.GetText();
    WaitOutToast();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with a brace.
    EXPECT_EQ(clipboard.GetText().rfind("{", 0), 0u);
    const std::string saved = CommonDataCollection::Coins().ToString();

    CommonDataCollection::SetCoins(BigNumber("5"));
    CommonDataCollection::SetPlayerLv(9);
    AnimalDataManager::Instance().DropPetData(4);
    Wait(0.4f);
    ASSERT_EQ(PetsOnBoard(), 2u);
    // Asking changes nothing; No keeps the current game.
    Run("press SettingView/_BtnRestoreSave");
    Wait(0.4f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ConfirmView")) << Run("windows");
    auto* confirm = UIManager::Instance().GetOpenedWindowComponent<ConfirmView>("ConfirmView");
    // The question names the level in the backup, 7, not the current 9, so the player can see what
    // would be brought back.
    EXPECT_NE(confirm->_Message->text.find("Level 7"), std::string::npos)
        << confirm->_Message->text;
    Run("press ConfirmView/_BtnNo");
    Wait(0.4f);
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 9);

    // From the file when the clipboard holds something else.
    CommonDataCollection::SetSessionToken(std::string("device-token"));
    // This text is no save archive, so the restore has to fall back to the backup file.
    clipboard.SetText("hello");
    Run("press SettingView/_BtnRestoreSave");
    Wait(0.4f);
    Run("press ConfirmView/_BtnYes");
    Wait(0.4f);
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 7);
    // The device keeps its own login.
    EXPECT_EQ(CommonDataCollection::SessionToken(), "device-token");
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), saved);
    EXPECT_EQ(MenuCoins(), saved);
    // The board shows the restored animals, and no level-up came of it.
    EXPECT_EQ(PetsOnBoard(), 1u);
    EXPECT_EQ(AnimalDataManager::Instance().PitData()[0].level, 3);
    // The stored level changes during the restore, but the player has not earned a level, so no
    // reward window may open.
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("PlayerLvUpView"));
    EXPECT_EQ(LastToast(), "Your save has been restored!");

    // The login token never travels with a backup.
    ImportSaveArchive(backup);
    // The loaded collections are dropped so that the next reads come from the imported data. This
    // import bypasses the settings window, which keeps the device's login, so a token inside the
    // archive would now appear.
    ResetCollectionInstances();
    EXPECT_FALSE(CommonDataCollection::SessionToken().has_value());
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 7);
}

TEST_F(Settings, ADamagedOrNewerBackupIsRefusedAndNothingChanges) {
    Start();
    OpenSettings();
    const std::string good = ExportSaveArchive();
    std::string damaged = good;
    const size_t data = damaged.find("\"data\"");
    // The search starts eight characters on, past the key and its colon, and finds the next quote.
    // Flipping the lowest bit of the fifth character after it turns a 'c' into a 'b', for example:
    // the length stays the same and only the content is wrong.
    damaged[damaged.find('"', data + 8) + 5] ^= 1;
    std::string newer = good;
    // Eleven is the length of the text being replaced, so only the format number changes.
    newer.replace(newer.find("\"format\": 1"), 11, "\"format\": 9");
    struct Case {
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {damaged, "damaged"},
        {newer, "Update the game first"},
        {"{\"format\": 1}", "not a save archive"},
    };
    // An amount found in none of the archives' expected states, so any partial import of coins
    // would be noticed.
    CommonDataCollection::SetCoins(BigNumber("77"));
    for (const Case& c : cases) {
        clipboard.SetText(c.text);
        Run("press SettingView/_BtnRestoreSave");
        Wait(0.2f);
        // A bad archive is refused before the player is asked, so no confirmation may appear.
        EXPECT_FALSE(UIManager::Instance().IsWindowOpened("ConfirmView")) << c.says;
        EXPECT_NE(LastToast().find(c.says), std::string::npos) << LastToast();
        EXPECT_EQ(CommonDataCollection::Coins().ToString(), "77");
        // Without this the next message would wait in the queue, and the following case would read
        // the previous toast.
        WaitOutToast();
    }
    // SetUp removed the backup file and this test never makes one, so with an empty clipboard
    // there is no source left.
    clipboard.SetText("");
    Run("press SettingView/_BtnRestoreSave");
    EXPECT_EQ(LastToast(), "No backup found on the clipboard or in the backup file.");
}

TEST_F(Settings, DecliningTheRatingNeverAsksTheReviewService) {
    Start();
    UIManager::Instance().OpenWindow("RateUsView", 10);
    Wait(0.4f);
    Run("press RateUsView/_BtnDecline");
    Wait(0.5f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("RateUsView"));
    EXPECT_FALSE(ReviewHelper::Running());
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("ReviewDialogView"));
}

// The review counts as running from the press on, but its dialog appears only once the rating
// window has closed. The review info lives as long as the run: pressing "not now" ends the run and
// clears the info, just as an ending must for the next request to start afresh.
TEST_F(Settings, RatingRunsTheReviewAfterTheWindowClosed) {
    Start();
    UIManager::Instance().OpenWindow("RateUsView", 10);
    Wait(0.4f);
    Run("press RateUsView/_BtnRateUs");
    EXPECT_TRUE(ReviewHelper::Running());
    Wait(0.5f);
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("RateUsView"));
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ReviewDialogView")) << Run("windows");
    EXPECT_TRUE(ReviewHelper::playReviewInfo.has_value());
    Run("press ReviewDialogView/_BtnNotNow");
    EXPECT_FALSE(ReviewHelper::Running());
    EXPECT_FALSE(ReviewHelper::playReviewInfo.has_value());
}

TEST_F(Settings, BigGemSpendingWaitsForAYesUnlessSwitchedOff) {
    Start();
    // With a threshold of 1, an ordinary upgrade price is already big enough to ask about.
    CommonDataCollection::SetGemConfirmThreshold(1);
    UIManager::Instance().OpenWindow("MenuView", 3);
    Wait(0.1f);
    Run("press MenuView/_BtnUpgrade");
    Wait(0.3f);
    auto* upgrades = UIManager::Instance().GetOpenedWindowComponent<UpgradeView>("UpgradeView");
    ASSERT_NE(upgrades, nullptr);
    const int32_t id = upgrades->Items()[0]->localModel->item_id;
    const int32_t price = PlayerDataManager::Instance().GetUpgradeGemPrice(id);
    // Ten times the price makes the steps easy to read: still ten after asking and after No, nine
    // after Yes.
    CommonDataCollection::SetGems(price * 10);

    Run("press UpgradeView/_Container/0/BtnGem");
    Wait(0.3f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ConfirmView"));
    EXPECT_EQ(CommonDataCollection::Gems(), price * 10);
    Run("press ConfirmView/_BtnNo");
    Wait(0.3f);
    EXPECT_EQ(PlayerDataManager::Instance().GetBuffLevel(id), 0);
    Run("press UpgradeView/_Container/0/BtnGem");
    Wait(0.3f);
    Run("press ConfirmView/_BtnYes");
    EXPECT_EQ(CommonDataCollection::Gems(), price * 9);
    EXPECT_EQ(PlayerDataManager::Instance().GetBuffLevel(id), 1);

    // The threshold stays at 1, so the missing question can only come from this switch.
    CommonDataCollection::SetConfirmGemSpending(false);
    const int32_t gems = CommonDataCollection::Gems();
    // Read again because the first purchase raised the level, and the price depends on the level.
    const int32_t next = PlayerDataManager::Instance().GetUpgradeGemPrice(id);
    Run("press UpgradeView/_Container/0/BtnGem");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("ConfirmView"));
    EXPECT_EQ(CommonDataCollection::Gems(), gems - next);
}

TEST_F(Settings, TheBoardsGemPurchaseAsksFirstAndTooFewGemsAreRefusedAtOnce) {
    Start();
    CommonDataCollection::SetGemConfirmThreshold(1);
    const int32_t cost = AutoCsvReaderManager::Instance().BaseCSVAutoModelNative().animal_gem_cost;
    Run("press MergeView/_NxtBtn");  // level 3 of 5 unlocked: bought for gems
    const int32_t gems = CommonDataCollection::Gems();
    Run("press MergeView/_CurrBtn");
    Wait(0.3f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("ConfirmView"));
    // Asking alone takes nothing; the gems leave only after Yes.
    EXPECT_EQ(CommonDataCollection::Gems(), gems);
    Run("press ConfirmView/_BtnNo");
    Wait(0.4f);
    EXPECT_EQ(PetsOnBoard(), 0u);
    EXPECT_EQ(CommonDataCollection::Gems(), gems);

    Run("press MergeView/_CurrBtn");
    Wait(0.3f);
    Run("press ConfirmView/_BtnYes");
    Wait(0.4f);
    EXPECT_EQ(PetsOnBoard(), 1u);
    EXPECT_EQ(CommonDataCollection::Gems(), gems - cost);

    // One gem short, the nearest case that must fail. The refusal comes before the question, so
    // the player is never asked to confirm something that cannot be bought.
    CommonDataCollection::SetGems(cost - 1);
    Run("press MergeView/_CurrBtn");
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("ConfirmView"));
    EXPECT_EQ(LastToast(), "You don't have enough gems!");
    // Gives an animal time to appear on the board, so the unchanged count means that none was
    // dropped.
    Wait(0.4f);
    EXPECT_EQ(PetsOnBoard(), 1u);
}

}  // namespace
}  // namespace bz::test
