/*
 * Tests the rules of the merge board: buying, dropping and merging animals, opening pits and
 * boxes, and the income that residents bring. The fixture opens four pits and records the board's
 * messages in log, so a test can check their order as well as the resulting state. Board, coins
 * and levels live in shared collections that the managers read and change, and Restart shows what
 * has really reached the store. Toasts, ads, windows and effects are recorded in services. A
 * counting store can be put under the managers to check that one action makes one batch of writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RulesFixture.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/MergeDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "support/LogCapture.h"

namespace bz::test {
namespace {

class AnimalDataManagerTest : public RulesTest {
protected:
    // GridsCount is the number of open pits, here 4 of 12. The handlers add short texts such as
    // "merge 1" to log in the order of arrival; a level change is logged without a pit number.
    void SetUp() override {
        RulesTest::SetUp();
        CommonDataCollection::SetGridsCount(4);
        auto& bus = MessageBus::Instance();
        subs.push_back(bus.Subscribe<Messages::AnimalDrop>([this](const Messages::AnimalDrop& m) {
            log.push_back("drop " + std::to_string(m.Index));
        }));
        subs.push_back(bus.Subscribe<Messages::AnimalMerge>([this](const Messages::AnimalMerge& m) {
            log.push_back("merge " + std::to_string(m.Index));
        }));
        subs.push_back(
            bus.Subscribe<Messages::AnimalLevelChange>([this] { log.push_back("level"); }));
    }
    std::vector<BusSubscription> subs;
    AnimalDataManager& board() { return AnimalDataManager::Instance(); }
    // Puts animals of the given levels into pits 0, 1, ... (0 leaves a pit empty).
    void Place(const std::vector<int32_t>& levels) {
        // The first read of the board creates its 12 pits; without it Get(i) could find no record
        // to change. Pits beyond the given list keep their old level, so a test that places
        // animals twice must pass a 0 for a pit it wants emptied.
        board().PitData();
        for (size_t i = 0; i < levels.size(); ++i) {
            MergeDataCollection::Instance().Get(i).level = levels[i];
        }
        board().SaveData();
        log.clear();
    }
    std::vector<int32_t> Levels() {
        std::vector<int32_t> levels;
        for (const auto& pit : board().PitData()) {
            levels.push_back(pit.level);
        }
        return levels;
    }
    std::vector<std::string> log;
};

TEST_F(AnimalDataManagerTest, FirstBoardOpensTheInitialPits) {
    const auto pits = board().PitData();
    ASSERT_EQ(pits.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pits[i].index, i);
        EXPECT_EQ(pits[i].unlock, i < 4);
        EXPECT_EQ(pits[i].level, 0);
    }
    // The test does not save the board itself, so 12 pits after a restart mean that the first read
    // stored them.
    Restart();
    EXPECT_EQ(MergeDataCollection::Instance().Count(), 12u);
}

TEST_F(AnimalDataManagerTest, ShortStoredBoardIsCompletedNotReplaced) {
    MergePitData pit;
    pit.unlock = true;
    pit.level = 3;
    MergeDataCollection::Instance().AddRange({pit});
    MergeDataCollection::Instance().Save();
    // One stored pit is too few for a board: the read keeps it with its level 3 and adds pits 1 to
    // 11 behind it.
    const auto pits = board().PitData();
    ASSERT_EQ(pits.size(), 12u);
    EXPECT_EQ(pits[0].level, 3);
    EXPECT_EQ(pits[11].index, 11);
}

TEST_F(AnimalDataManagerTest, PriceGrowsLinearlyWithPurchases) {
    CommonDataCollection::SetCoins(BigNumber(10000.0));
    // Whole coins, whatever the float factor left.
    const std::vector<std::string> prices{"100", "150", "200"};
    // Level 1 costs 100 plus 50 for each earlier purchase. The three cost 100 + 150 + 200 = 450,
    // which leaves 9,550 of the 10,000 coins, and the third animal goes to pit 2, the lowest one
    // still free.
    for (const auto& expected : prices) {
        EXPECT_EQ(board().GetCoinPrice(1).ToString(), expected);
        EXPECT_EQ(board().BuyAnimal(1), BuyAnimalResult::PaidWithCoins);
    }
    EXPECT_EQ(board().GetPurchaseCount(1), 3);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "9.550K");
    EXPECT_EQ(Levels()[2], 1);
    EXPECT_THROW(board().GetCoinPrice(99), std::out_of_range);
}

TEST(AnimalPrices, WholeCoinsRoundsToTheNearestCoin) {
    struct Case {
        double value;
        const char* expected;
    };
    // 350 x 1.3f is 454.99998...: shown and charged as 455.
    for (Case c : {Case{350.0 * static_cast<double>(1.3f), "455"}, Case{150.0, "150"},
                   Case{0.4, "0"}, Case{1499.5, "1.5K"}, Case{2.5e9 + 0.49, "2.5B"}}) {
        EXPECT_EQ(AnimalDataManager::WholeCoins(BigNumber(c.value)).ToString(), c.expected)
            << c.value;
    }
    // The text "2.5B" would hide a leftover fraction of a coin, so the rounded value itself is
    // compared too.
    EXPECT_EQ(AnimalDataManager::WholeCoins(BigNumber(2.5e9 + 0.49)).CompareTo(BigNumber(2.5e9)),
              0);
}

// Counts how the store is written: a purchase killed half-way must leave all of it or none.
class CountingStore final : public IPrefsStore {
public:
    std::optional<std::string> GetString(std::string_view key) override {
        return inner.GetString(key);
    }
    bool SetString(std::string_view key, std::string_view value) override {
        // Counts a write outside a batch. Tests expect 0, since a kill between two separate writes
        // would leave half of an action in the store.
        ++separate;
        return inner.SetString(key, value);
    }
    bool DeleteKey(std::string_view key) override {
        ++separate;
        return inner.DeleteKey(key);
    }
    bool Apply(std::span<const PrefsWrite> writes) override {
        batches.push_back(writes.size());
        return inner.Apply(writes);
    }
    std::vector<std::string> Keys() override { return inner.Keys(); }

    MemoryPrefsStore inner;
    int separate = 0;
    std::vector<size_t> batches;
};

// Puts a counting store with the same rows in the store's place.
CountingStore& CountWrites(const std::filesystem::path& dir) {
    // The reference is taken before the pointer is moved away. The manager owns the store from
    // then on, so the reference is good only while that store stays configured.
    auto owned = std::make_unique<CountingStore>();
    CountingStore& store = *owned;
    // Rows are copied as they lie in the old store, and before Configure, after which Store()
    // would be the new one. They go to inner directly, so the copy does not raise the counters.
    for (const std::string& key : PersistenceManager::Instance().Store().Keys()) {
        store.inner.SetString(key, *PersistenceManager::Instance().Store().GetString(key));
    }
    PersistenceManager::Instance().Configure(std::move(owned), dir,
                                             "0123456789abcdef0123456789abcdef");
    return store;
}

TEST_F(AnimalDataManagerTest, APurchaseIsOneWriteOfCoinsBoardAndCount) {
    CommonDataCollection::SetCoins(BigNumber(10000.0));
    // Creates the board now, so that its first save is not counted with the purchase.
    board().PitData();
    CountingStore& store = CountWrites(dir);

    ASSERT_EQ(board().BuyAnimal(1), BuyAnimalResult::PaidWithCoins);
    EXPECT_EQ(store.separate, 0);
    ASSERT_EQ(store.batches.size(), 1u);
    EXPECT_EQ(store.batches[0], 3u) << "coins, board and purchase count";
    Restart();
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "9.900K");
    EXPECT_EQ(board().GetPurchaseCount(1), 1);
    EXPECT_EQ(Levels()[0], 1);
}

// A merge and each reward change several values; a kill must find all of them or none.
TEST_F(AnimalDataManagerTest, AMergeAndEachRewardIsOneWrite) {
    // One action and what it may write. prepare runs before the counting store is put in place and
    // act after it, so only the rows of act are counted; check then sees reloaded data.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> act;
        size_t rows;                  // rows of the one write
        std::function<void()> check;  // after a restart
    };
    const int64_t mergeExp = 20;  // level 2 of the test table
    const std::vector<Case> cases{
        {"merge",
         [this] {
             // With level 5 unlocked, merging 1 and 1 into 2 opens no new level. A merge into a
             // new level would be held back, and the board would not change yet. The two rows are
             // the board and the common values, which hold the experience.
             CommonDataCollection::SetGameUnlockLv(5);
             Place({1, 1});
         },
         [this] { ASSERT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Merge); }, 2,
         [&] {
             EXPECT_EQ(Levels()[1], 2);
             EXPECT_EQ(CommonDataCollection::PlayerExp(), mergeExp);
         }},
        {"merge that completes a player level",
         [this] {
             CommonDataCollection::SetGameUnlockLv(5);
             Place({1, 1});
             // 99 + 20 = 119 passes the 100 that player level 1 asks for, so the player reaches
             // level 2 with 19 left over. Level and experience are both common values, so this is
             // still two rows with the board.
             CommonDataCollection::SetPlayerExp(99);
         },
         [this] { ASSERT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Merge); }, 2,
         [&] {
             EXPECT_EQ(CommonDataCollection::PlayerLv(), 2);
             EXPECT_EQ(CommonDataCollection::PlayerExp(), 99 + mergeExp - 100);
         }},
        {"free coins",
         [] {
             BuildingDataManager::Instance().AddResident(1, 2);
             CommonDataCollection::SetFreeCoinsCount(3);
         },
         [] { ASSERT_TRUE(PlayerDataManager::Instance().ClaimFreeCoins()); }, 1,
         [] {
             EXPECT_EQ(CommonDataCollection::FreeCoinsCount(), 0);
             EXPECT_GT(CommonDataCollection::Coins(), BigNumber());
         }},
        {"free gems", [] {}, [] { ASSERT_TRUE(PlayerDataManager::Instance().ClaimFreeGems()); }, 1,
         [] {
             EXPECT_EQ(CommonDataCollection::FreeGemsCount(), 1);
             EXPECT_GT(CommonDataCollection::Gems(), 0);
         }},
        {"pit unlocked", [this] { board().PitData(); }, [this] { board().UnlockPitData(1); }, 2,
         [this] {
             EXPECT_EQ(CommonDataCollection::GridsCount(), 5);
             EXPECT_TRUE(board().PitData()[4].unlock);
         }},
        {"building upgraded",
         [] {
             CommonDataCollection::SetGems(100);
             BuildingDataManager::Instance().GetBuildingData(1);
         },
         [] { ASSERT_TRUE(BuildingDataManager::Instance().UpgradeBuilding(1)); }, 2,
         [] {
             EXPECT_EQ(BuildingDataManager::Instance().GetBuildingData(1).Level, 2);
             EXPECT_LT(CommonDataCollection::Gems(), 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        // A fresh player; the install's salt stays, as the entry keys are derived from it.
        for (const std::string& key : PersistenceManager::Instance().Store().Keys()) {
            if (!PersistenceManager::IsInternalKey(key)) {
                PersistenceManager::Instance().Store().DeleteKey(key);
            }
        }
        // The restart before the deletion drops what the last case left in memory; this one makes
        // the collections load from the emptied store. The number of open pits was deleted too and
        // has to be set again.
        Restart();
        CommonDataCollection::SetGridsCount(4);
        c.prepare();
        CountingStore& store = CountWrites(dir);
        c.act();
        EXPECT_EQ(store.separate, 0);
        ASSERT_EQ(store.batches.size(), 1u);
        EXPECT_EQ(store.batches[0], c.rows);
        Restart();
        c.check();
    }
}

TEST_F(AnimalDataManagerTest, AMergeTellsItsExperienceWhenItsAnimationEnds) {
    CommonDataCollection::SetGameUnlockLv(5);
    Place({1, 1});
    CommonDataCollection::SetPlayerExp(99);
    int levelUps = 0;
    BusSubscription sub =
        MessageBus::Instance().Subscribe<Messages::PlayerLvChange>([&] { ++levelUps; });
    std::function<void()> done;
    // The callback stores done without running it, like an animation that is still playing. By
    // then the drop has saved 99 + 20 = 119 experience, enough for level 2; only the messages wait
    // for done.
    board().DropAnimal(0, 1, false, [&done](std::function<void()> d) { done = std::move(d); });
    // Saved at the drop, told when the animation calls back.
    EXPECT_EQ(CommonDataCollection::PlayerLv(), 2);
    EXPECT_EQ(levelUps, 0);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(done);
    done();
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"merge 1", "level"}));
    sub.Reset();
}

struct BtnCase {
    int32_t unlockLv;
    MergeAnimalBtnType type;
    int32_t level;
    MergeAnimalBtnStatus expected;
};

TEST_F(AnimalDataManagerTest, PurchaseModesOfTheThreeButtons) {
    using T = MergeAnimalBtnType;
    using S = MergeAnimalBtnStatus;
    // In the rows for unlock levels U = 5 and U = 7 the offered level decides: U - 2 costs gems, U
    // - 3 a video, U - 4 or less coins, and a level above U - 2 is locked, as is level 0. For U =
    // 7 that makes 5 gems, 4 video, 3 coins and 6 locked. U = 4 differs: the current button sells
    // level 1 for coins, though it is U - 3, and the other two are locked.
    const std::vector<BtnCase> cases{
        {4, T::Prev, 1, S::Locked}, {4, T::Curr, 1, S::Coin},  {4, T::Nxt, 2, S::Locked},
        {7, T::Curr, 5, S::Gem},    {7, T::Curr, 4, S::Video}, {7, T::Curr, 3, S::Coin},
        {7, T::Prev, 0, S::Locked}, {7, T::Prev, 4, S::Video}, {7, T::Prev, 3, S::Coin},
        {7, T::Nxt, 6, S::Locked},  {7, T::Nxt, 5, S::Gem},    {7, T::Nxt, 4, S::Video},
        {7, T::Nxt, 2, S::Coin},    {5, T::Curr, 3, S::Gem},   {5, T::Curr, 2, S::Video},
        {5, T::Curr, 1, S::Coin},   {5, T::Nxt, 4, S::Locked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnimalDataManager::GetBtnStatus(c.type, c.level, c.unlockLv), c.expected)
            << "U " << c.unlockLv << " button " << static_cast<int>(c.type) << " level " << c.level;
    }
}

TEST_F(AnimalDataManagerTest, BuyingWithGemsAndVideos) {
    // With U = 7, level 5 is sold for gems and level 4 for a video, while level 6, above both, is
    // given free. The gem price is 30, so 40 gems pay for one animal and the 10 left are too few
    // for a second.
    CommonDataCollection::SetGameUnlockLv(7);
    CommonDataCollection::SetGems(40);
    EXPECT_EQ(board().BuyAnimal(5), BuyAnimalResult::PaidWithGems);
    EXPECT_EQ(CommonDataCollection::Gems(), 10);
    EXPECT_EQ(board().BuyAnimal(5), BuyAnimalResult::NotEnoughGems);
    EXPECT_EQ(services.toasts.back(), "You don't have enough gems!");

    EXPECT_EQ(board().BuyAnimal(4), BuyAnimalResult::VideoRequested);
    EXPECT_EQ(services.videos.back(), "Video_MainFreeAnimal");
    // A failed video still returns VideoRequested: the result says that a video was asked for, not
    // that an animal was given. The board below has one level 4 animal, from the video that
    // succeeded, and the purchase count is 1 to match.
    services.videoSucceeds = false;
    EXPECT_EQ(board().BuyAnimal(4), BuyAnimalResult::VideoRequested);
    EXPECT_EQ(services.toasts.back(), "No ads available now!");

    EXPECT_EQ(board().BuyAnimal(6), BuyAnimalResult::GivenFree);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{5, 4, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(board().GetPurchaseCount(5), 1);
    EXPECT_EQ(board().GetPurchaseCount(4), 1);
}

TEST_F(AnimalDataManagerTest, CoinShortfallGivesTheAnimalForEverySecondReadyInterstitial) {
    // The player has no coins, so each purchase in this test falls short. The first shortfall is
    // only refused; the second meets a ready interstitial and gives the animal, which lands in pit
    // 0.
    services.interstitialReady = true;
    EXPECT_EQ(board().BuyAnimal(1), BuyAnimalResult::NotEnoughCoins);
    EXPECT_EQ(services.toasts.back(), "You don't have enough coins!");
    EXPECT_EQ(board().BuyAnimal(1), BuyAnimalResult::GivenForInterstitial);
    EXPECT_EQ(services.interstitials, (std::vector<std::string>{"Inter_MainFreeAnimal"}));
    EXPECT_EQ(services.designEvents, (std::vector<std::string>{"Main:NoCoins"}));
    // Not ready: the checkpoint still counts the shortfall.
    services.interstitialReady = false;
    EXPECT_EQ(board().BuyAnimal(1), BuyAnimalResult::NotEnoughCoins);
    EXPECT_EQ(board().BuyAnimal(1), BuyAnimalResult::NotEnoughCoins);
    EXPECT_EQ(Levels()[0], 1);
    EXPECT_EQ(Levels()[1], 0);
}

TEST_F(AnimalDataManagerTest, PurchaseOnAFullBoardIsRefusedBeforePaying) {
    Place({1, 1, 1, 1});
    CommonDataCollection::SetCoins(BigNumber(1000.0));
    CommonDataCollection::SetGems(100);
    EXPECT_EQ(board().BuyAnimal(2), BuyAnimalResult::BoardFull);
    EXPECT_EQ(CommonDataCollection::Coins().CompareTo(BigNumber(1000.0)), 0);
    EXPECT_EQ(board().GetPurchaseCount(2), 0);
    EXPECT_EQ(services.toasts, (std::vector<std::string>{std::string(RuleToasts::BoardFull)}));
    EXPECT_EQ(services.effects, std::vector<Effects>{Effects::REFUSE});
    // Gem and video purchases are refused the same way.
    CommonDataCollection::SetGameUnlockLv(8);
    // With U = 8, level 6 is the gem purchase and level 5 the video one. Both have to stop at the
    // full board before gems are taken or a video starts, or the player would pay for an animal
    // that has no pit.
    EXPECT_EQ(board().BuyAnimal(6), BuyAnimalResult::BoardFull);
    EXPECT_EQ(board().BuyAnimal(5), BuyAnimalResult::BoardFull);
    EXPECT_EQ(CommonDataCollection::Gems(), 100);
    EXPECT_TRUE(services.videos.empty());
    EXPECT_TRUE(log.empty());
}

struct DropCase {
    const char* name;
    int32_t source;
    int32_t target;
    bool bin;
    DropOutcome expected;
};

TEST_F(AnimalDataManagerTest, OutcomeOfADrop) {
    // Pits: 0 lv2, 1 lv2, 2 lv3, 3 empty, 4.. locked; pit 3 becomes a box below.
    Place({2, 2, 3, 0});
    // The bin is decided first: its row has the same pit as source and target, which without the
    // bin gives Nothing. A locked target and an empty source give Nothing as well.
    const std::vector<DropCase> cases{
        {"bin", 0, 0, true, DropOutcome::Recycle},
        {"locked", 0, 5, false, DropOutcome::Nothing},
        {"itself", 0, 0, false, DropOutcome::Nothing},
        {"same", 0, 1, false, DropOutcome::Merge},
        {"other", 0, 2, false, DropOutcome::Switch},
        {"empty", 0, 3, false, DropOutcome::Move},
        {"from empty", 3, 0, false, DropOutcome::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(board().GetDropOutcome(c.source, c.target, c.bin), c.expected) << c.name;
    }
    // The box lands in pit 3, the one open pit still free. From then on that pit can be neither
    // the target nor the source of a drop.
    board().DropBoxData(BOX_ANIMAL, false, BigNumber::Zero());
    EXPECT_EQ(board().GetDropOutcome(0, 3, false), DropOutcome::Nothing);
    EXPECT_EQ(board().GetDropOutcome(3, 0, false), DropOutcome::Nothing);
}

TEST_F(AnimalDataManagerTest, TwoAnimalsOfTheLastLevelDoNotMerge) {
    // Level 12 is unlocked, so the refusal comes from there being no level after it and not from
    // the unlock level. No merge is held back either, and GameLv stays at 1.
    CommonDataCollection::SetGameUnlockLv(12);
    Place({12, 12, 0, 0});
    EXPECT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Nothing);
    EXPECT_EQ(CommonDataCollection::GameLv(), 1);
    EXPECT_FALSE(board().MergeAction());
    EXPECT_EQ(Levels()[0], 12);
}

TEST_F(AnimalDataManagerTest, SwitchMoveAndRecycle) {
    Place({2, 3, 0, 0});
    // The switch turns {2, 3} into {3, 2}, the move takes the 3 from pit 0 to the empty pit 2, and
    // the bin then removes it without paying coins. Each of the three drops sends one level
    // change.
    EXPECT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Switch);
    EXPECT_EQ(board().DropAnimal(0, 2, false), DropOutcome::Move);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(board().DropAnimal(2, 0, true), DropOutcome::Recycle);
    EXPECT_EQ(services.effects, (std::vector<Effects>{Effects::RECYCLE_ANIMAL}));
    EXPECT_EQ(Levels()[2], 0);
    EXPECT_EQ(CommonDataCollection::Coins().ToString(), "0");
    EXPECT_EQ(log, (std::vector<std::string>{"level", "level", "level"}));
}

TEST_F(AnimalDataManagerTest, MergeIntoAnUnlockedLevelRunsAtOnce) {
    CommonDataCollection::SetGameUnlockLv(5);
    Place({2, 2, 0, 0});
    bool animated = false;
    // The board passes done to the animation and sends its messages when done runs, so the log is
    // still empty on entry. The merged animal takes the target pit: pit 0 ends empty and pit 1
    // holds level 3.
    EXPECT_EQ(board().DropAnimal(0, 1, false,
                                 [&](std::function<void()> done) {
                                     animated = true;
                                     EXPECT_TRUE(log.empty());
                                     done();
                                 }),
              DropOutcome::Merge);
    EXPECT_TRUE(animated);
    EXPECT_EQ(log, (std::vector<std::string>{"merge 1", "level"}));
    EXPECT_FALSE(board().MergeAction());
    Restart();
    EXPECT_EQ(Levels()[0], 0);
    EXPECT_EQ(Levels()[1], 3);
}

TEST_F(AnimalDataManagerTest, EveryFourthMergeShowsTheInterstitial) {
    CommonDataCollection::SetGameUnlockLv(9);
    for (int i = 0; i < 4; ++i) {
        Place({1, 1, 0, 0});
        board().DropAnimal(0, 1, false);
    }
    EXPECT_EQ(services.interstitials, (std::vector<std::string>{"Inter_MainMergeAnimal"}));
    EXPECT_EQ(services.designEvents, (std::vector<std::string>{"Main:MergeAnimal"}));
}

TEST_F(AnimalDataManagerTest, MergeIntoANewLevelWaitsForTheBalloonLevel) {
    // Merging 2 and 2 gives level 3, one above the unlocked 2. DropAnimal then answers Merge but
    // leaves both animals in place and keeps the merge as a waiting action. GameLv rises and the
    // crafting window opens at once; the merge messages come with RunMergeAction.
    CommonDataCollection::SetGameUnlockLv(2);
    CommonDataCollection::SetGuideStep(13);
    services.openWindows = {"GuideView"};
    int shifts = 0;
    BusSubscription sub =
        MessageBus::Instance().Subscribe<Messages::ShiftGuideStep>([&] { ++shifts; });
    Place({2, 2, 0, 0});
    EXPECT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Merge);
    EXPECT_EQ(CommonDataCollection::GameLv(), 3);
    EXPECT_EQ(shifts, 1);
    EXPECT_EQ(services.effects, (std::vector<Effects>{Effects::MERGE}));
    EXPECT_EQ(
        services.windowCalls,
        (std::vector<std::string>{"close MergeView", "close PlanetUIView", "open CraftingView 1"}));
    EXPECT_EQ(Levels()[0], 2);
    EXPECT_EQ(Levels()[1], 2);
    ASSERT_TRUE(board().MergeAction());
    // The balloon level is passed; closing the new-animal window runs the merge.
    CommonDataCollection::SetGameUnlockLv(3);
    board().RunMergeAction();
    EXPECT_EQ(Levels()[1], 3);
    EXPECT_FALSE(board().MergeAction());
    EXPECT_EQ(log, (std::vector<std::string>{"merge 1", "level"}));
}

TEST_F(AnimalDataManagerTest, HeldBackMergeIsDroppedWhenItsAnimalsMoved) {
    CommonDataCollection::SetGameUnlockLv(2);
    Place({2, 2, 4, 0});
    board().DropAnimal(0, 1, false);
    // The waiting merge is for pits 0 and 1, whose levels are now 2 and 4. RunMergeAction has to
    // notice that they no longer match, change nothing and still clear the action, or it would
    // stay pending.
    board().SwitchPit(1, 2);  // pit 1 now holds level 4
    board().RunMergeAction();
    EXPECT_EQ(Levels(), (std::vector<int32_t>{2, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(board().MergeAction());
}

TEST_F(AnimalDataManagerTest, MergesMadeWhileTheBalloonLevelWaitsKeepTheHeldBackMerge) {
    // The player comes back to the board before passing the balloon level and merges
    // older animals meanwhile.
    CommonDataCollection::SetGameUnlockLv(2);
    Place({2, 2, 1, 1});
    // This drop would give level 3 and is held back, while the next one gives level 2, already
    // unlocked, and runs at once. It must not replace or clear the waiting action, which is why
    // "merge 3" is logged before "merge 1".
    EXPECT_EQ(board().DropAnimal(0, 1, false), DropOutcome::Merge);
    EXPECT_EQ(board().DropAnimal(2, 3, false), DropOutcome::Merge);
    EXPECT_EQ(Levels()[3], 2);
    ASSERT_TRUE(board().MergeAction());
    CommonDataCollection::SetGameUnlockLv(3);
    board().RunMergeAction();
    EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"merge 3", "level", "merge 1", "level"}));
}

TEST_F(AnimalDataManagerTest, DroppedAnimalsReachTheStoreWithTheNextSave) {
    board().DropPetData(3);
    EXPECT_EQ(log, (std::vector<std::string>{"drop 0"}));
    // Reading the board again sees the drop: the records are the collection's own.
    EXPECT_EQ(Levels()[0], 3);
    board().SaveData();
    Restart();
    EXPECT_EQ(Levels()[0], 3);
}

struct UnlockCase {
    int32_t grids;
    int32_t playerLv;
    bool expected;
};

TEST_F(AnimalDataManagerTest, PlayerLevelEarnsPits) {
    // Four pits at the start, one more per two player levels.
    const std::vector<UnlockCase> cases{{4, 1, false}, {4, 2, true},    {5, 3, false},
                                        {5, 4, true},  {12, 40, false}, {11, 40, true}};
    // With n pits open, the next one needs player level 2 x (n - 3): level 2 for the fifth pit, 4
    // for the sixth. With 11 open it needs 16, which 40 passes; 12 pits are the whole board, so no
    // level earns more.
    for (const auto& c : cases) {
        CommonDataCollection::SetGridsCount(c.grids);
        CommonDataCollection::SetPlayerLv(c.playerLv);
        EXPECT_EQ(board().ShouldUnlockPit(), c.expected)
            << c.grids << " pits, level " << c.playerLv;
    }
    // A setting of 0 turns earned pits off. The player level is still 40 from the last row, which
    // would be enough with 4 pits open.
    SetSettings({{"grid_unlock_lv_int", "0"}});
    CommonDataCollection::SetGridsCount(4);
    EXPECT_FALSE(board().ShouldUnlockPit());
}

TEST_F(AnimalDataManagerTest, UnlockingPitsAndTheVideoPit) {
    board().PitData();
    CommonDataCollection::SetPlayerLv(2);
    // Level 2 earns the fifth pit, and the second call is refused because the sixth needs level 4.
    // The video then opens the sixth regardless of level.
    EXPECT_TRUE(board().UnlockPitForLevel());
    EXPECT_FALSE(board().UnlockPitForLevel());
    EXPECT_TRUE(board().RequestPitUnlockVideo());
    EXPECT_EQ(services.designEvents, (std::vector<std::string>{"Main_Grid_Unlock:Click"}));
    EXPECT_EQ(CommonDataCollection::GridsCount(), 6);
    board().UnlockPitData(6);
    EXPECT_EQ(CommonDataCollection::GridsCount(), 12);
    // All open: nothing more to unlock, no video route.
    board().UnlockPitData(1);
    EXPECT_EQ(CommonDataCollection::GridsCount(), 12);
    EXPECT_FALSE(board().RequestPitUnlockVideo());
    CommonDataCollection::SetPlayerLv(40);
    EXPECT_FALSE(board().UnlockPitForLevel());
    Restart();
    for (const auto& pit : board().PitData()) {
        EXPECT_TRUE(pit.unlock);
    }
}

struct BoxCase {
    std::map<std::string, std::string> weights;
    int32_t dataType;
    bool isVideo;
};

TEST_F(AnimalDataManagerTest, BoxDrawFollowsTheWeights) {
    const std::vector<BoxCase> cases{
        {{{"box_coin_normal_ratio", "0"},
          {"box_coin_ad_ratio", "0"},
          {"box_animal_normaml_ratio", "1"},
          {"box_animal_ad_ratio", "0"}},
         BOX_ANIMAL,
         false},
        {{{"box_coin_normal_ratio", "0"},
          {"box_coin_ad_ratio", "0"},
          {"box_animal_normaml_ratio", "0"},
          {"box_animal_ad_ratio", "1"}},
         BOX_ANIMAL,
         true},
        {{{"box_coin_normal_ratio", "1"},
          {"box_coin_ad_ratio", "0"},
          {"box_animal_normaml_ratio", "0"},
          {"box_animal_ad_ratio", "0"}},
         BOX_COIN,
         false},
        {{{"box_coin_normal_ratio", "0"},
          {"box_coin_ad_ratio", "1"},
          {"box_animal_normaml_ratio", "0"},
          {"box_animal_ad_ratio", "0"}},
         BOX_COIN,
         true},
    };
    for (const auto& c : cases) {
        // One weight is 1 and the other three are 0, so the random draw has a single possible
        // result. Four draws fill the four open pits, and SetLJT below frees them again for the
        // next row.
        SetSettings(c.weights);
        for (int draw = 0; draw < 4; ++draw) {
            board().RandomDropBoxData();
        }
        for (const auto& pit : board().PitData()) {
            if (pit.unlock) {
                EXPECT_EQ(pit.dataType, c.dataType);
                EXPECT_EQ(pit.isVideo, c.isVideo);
            }
        }
        for (int i = 0; i < 4; ++i) {
            board().SetLJT(i);
        }
    }
    SetSettings({{"box_coin_normal_ratio", "0"},
                 {"box_coin_ad_ratio", "0"},
                 {"box_animal_normaml_ratio", "0"},
                 {"box_animal_ad_ratio", "0"}});
    log.clear();
    // With all weights 0 nothing is drawn. Pit 0 is free at this point, so a box would have been
    // logged as "drop 0".
    board().RandomDropBoxData();
    EXPECT_EQ(std::count(log.begin(), log.end(), "drop 0"), 0);
}

TEST_F(AnimalDataManagerTest, CoinBoxIsWorthIncomeTimesTheFactorAndOpensTheQuiz) {
    BuildingDataManager::Instance().AddResident(1, 2);  // 20 per second at multiplier 1
    SetSettings({{"box_coin_normal_ratio", "1"},
                 {"box_coin_ad_ratio", "0"},
                 {"box_animal_normaml_ratio", "0"},
                 {"box_animal_ad_ratio", "0"}});
    board().RandomDropBoxData();
    const auto pit = board().PitData()[0];
    EXPECT_EQ(pit.dataType, BOX_COIN);
    EXPECT_FLOAT_EQ(pit.numDecimals, 100.0f);
    EXPECT_EQ(pit.numDigits, 0);
    // Pit 1 holds no box, so opening it is refused. Opening pit 0 passes its content, 20 coins per
    // second times a factor of 5, to PlayerDataManager and turns the pit back to ANIMAL.
    EXPECT_FALSE(board().OpenBox(1));
    EXPECT_TRUE(board().OpenBox(0));
    const auto& reward = PlayerDataManager::Instance().GetMergeBoxRewardData();
    ASSERT_TRUE(reward.has_value());
    EXPECT_EQ(reward->dataType, BOX_COIN);
    EXPECT_FLOAT_EQ(reward->numDecimals, 100.0f);
    EXPECT_EQ(services.windowCalls.back(), "open QuizView 4");
    EXPECT_EQ(board().PitData()[0].dataType, ANIMAL);
}

TEST_F(AnimalDataManagerTest, BoxesNeedAFreePitAndTheBoxLevel) {
    // A full board takes no box and sends no message. An unknown box type throws even then, so the
    // type has to be checked before a free pit is looked for.
    Place({1, 1, 1, 1});
    board().DropBoxData(BOX_ANIMAL, false, BigNumber::Zero());
    EXPECT_TRUE(log.empty());
    EXPECT_THROW(board().DropBoxData(3, false, BigNumber::Zero()), std::invalid_argument);

    board().SetLJT(0);
    MergeBoxTimer timer;
    CommonDataCollection::SetGameLv(2);
    // The 100 seconds below the box level must not be counted, or the 29 that follow would already
    // pass the 30 at which a box comes. 29 + 1 reaches it, and the timer starts again from 0.
    EXPECT_FALSE(timer.Tick(100.0f));  // below box_unlock_lv
    CommonDataCollection::SetGameLv(3);
    EXPECT_FALSE(timer.Tick(29.0f));
    EXPECT_TRUE(timer.Tick(1.0f));
    EXPECT_EQ(timer.Elapsed(), 0.0f);
    EXPECT_NE(board().PitData()[0].dataType, ANIMAL);
}

TEST_F(AnimalDataManagerTest, CoinBasesComeFromTheResidentsOfTheCurrentBuilding) {
    auto& buildings = BuildingDataManager::Instance();
    // A tap is worth 1 plus the levels of the residents: 1 with none, and 1 + 3 + 5 = 9 with two.
    // Per second a resident brings ten times its level, so 30 + 50 = 80.
    EXPECT_EQ(board().BaseCoinsPerTap().ToString(), "1");
    buildings.AddResident(1, 3);
    buildings.AddResident(1, 5);
    EXPECT_EQ(board().BaseCoinsPerTap().ToString(), "9");
    EXPECT_EQ(board().BaseCoinsPerSec().ToString(), "80");
    // Building 1 at level 5 multiplies by 1.2 (a float, so the product shows decimals),
    // whichever building is current.
    BuildingData petland = buildings.GetBuildingData(1);
    petland.Level = 5;
    BuildingDataCollection::Instance().SetAndSave("1", petland);
    EXPECT_EQ(board().BaseCoinsPerSec().ToString(), "96.00");
    buildings.AddResident(2, 1);
    CommonDataCollection::SetBuildingId(2);
    // Building 2 has one resident of level 1: 1 + 1 = 2 per tap and 10 x 1.2 = 12 per second,
    // where the 1.2 still comes from building 1.
    EXPECT_EQ(board().BaseCoinsPerTap().ToString(), "2");
    EXPECT_EQ(board().BaseCoinsPerSec().ToString(), "12.00");
    // Every unlocked animal counts for the offline base, resident or not.
    CommonDataCollection::SetGameUnlockLv(3);
    // Levels 1 to 3 give 10 + 20 + 30 = 60. The factor 1.2 is left out of this base; with it the
    // result would be 72.
    EXPECT_EQ(board().BaseUnlockCoinsPerSec().ToString(), "60");
}

TEST_F(AnimalDataManagerTest, MergeGroups) {
    // Levels 3 and 1 are both there twice; GetSwitch returns the pair of the lower level, in pits
    // 1 and 3.
    Place({3, 1, 3, 1});
    EXPECT_TRUE(board().HasMergedData());
    const auto lowest = board().GetSwitch();
    ASSERT_EQ(lowest.size(), 2u);
    EXPECT_EQ(lowest[0].index, 1);
    EXPECT_EQ(lowest[1].index, 3);
    // Three different levels make no pair, so GetSwitch is empty, while GetMergeData still lists
    // the three animals. The 0 is needed to clear pit 3, which held a 1 from the first position.
    Place({3, 1, 2, 0});
    EXPECT_FALSE(board().HasMergedData());
    EXPECT_TRUE(board().GetSwitch().empty());
    EXPECT_EQ(board().GetMergeData().size(), 3u);
    EXPECT_THROW(board().CheckPitIsNotEmpty(12), std::out_of_range);
}

TEST_F(AnimalDataManagerTest, TableLookupsThatMissReturnNullAndLogOncePerRow) {
    LogCapture log;
    EXPECT_EQ(AnimalDataManager::Instance().FindAnimal(3)->name, "Animal3");
    EXPECT_EQ(BuildingDataManager::Instance().FindBuilding(2)->name, "Second");
    EXPECT_EQ(PlayerDataManager::Instance().FindPlayerLevel(40)->exp, 100);
    // Repeating the same misses three times must give one log line for each missing row, not
    // three, so that frequent lookups do not flood the log. Row 98 is a new miss in a table that
    // has already logged one, and it gets its own line.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AnimalDataManager::Instance().FindAnimal(99), nullptr);
        EXPECT_EQ(BuildingDataManager::Instance().FindBuilding(7), nullptr);
        EXPECT_EQ(PlayerDataManager::Instance().FindPlayerLevel(41), nullptr);
    }
    EXPECT_EQ(AnimalDataManager::Instance().FindAnimal(98), nullptr);
    EXPECT_EQ(log.Problems(),
              (std::vector<std::string>{
                  "the animal table has no row 99", "the building table has no row 7",
                  "the player level table has no row 41", "the animal table has no row 98"}));
    // The rules that cannot go on without the row still throw.
    EXPECT_THROW(AnimalDataManager::Instance().GetMergeExp(99), std::out_of_range);
}

}  // namespace
}  // namespace bz::test
