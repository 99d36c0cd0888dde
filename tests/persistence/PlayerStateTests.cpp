/*
 * Checks how the player's values are defaulted, saved and loaded again. A setter changes a
 * collection instance in memory, and a save writes that whole collection as one JSON text under
 * its name. Restart drops the instances, so the next getter has to load from the store, and
 * whatever was not saved is gone. The exact JSON texts are compared because they are the save
 * format: a renamed or reordered member fails here. The later tests cover the ad counters, which
 * depend on the fake clock and the remote config, and the device facts.
 */
#include <gtest/gtest.h>

#include "PersistenceTestSupport.h"
#include "numbers/BigNumber.h"
#include "persistence/state/AdjustDataCollection.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/AttributionIds.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/DeviceFacts.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "persistence/state/MergeCountDataCollection.h"
#include "persistence/state/MergeDataCollection.h"

namespace bz {
namespace {

using CDC = CommonDataCollection;

class PlayerStateTest : public test::PersistenceTest {
protected:
    // Reads through the manager instead of the raw store, so tests compare the JSON text itself;
    // nullopt means nothing has been saved under that name.
    std::optional<std::string> Stored(const std::string& name) { return Pm().GetPrefs(name); }
};

TEST_F(PlayerStateTest, AFreshStoreReadsTheDefaults) {
    EXPECT_TRUE(CDC::IsNewUser());
    EXPECT_TRUE(CDC::Coins().IsZero());
    EXPECT_EQ(CDC::PlayerLv(), 1);
    EXPECT_EQ(CDC::GameLv(), 1);
    EXPECT_EQ(CDC::GameUnlockLv(), 1);
    EXPECT_EQ(CDC::BuildingId(), 1);
    EXPECT_EQ(CDC::Chapter(), 1);
    EXPECT_TRUE(CDC::MusicOn());
    EXPECT_TRUE(CDC::SoundOn());
    EXPECT_TRUE(CDC::VibrationOn());
    EXPECT_EQ(CDC::Gems(), 0);
    EXPECT_EQ(CDC::PlayerExp(), 0);
    EXPECT_EQ(CDC::LastServerTimestampMS(), 0);
    // Two kinds of absence are kept apart: these two getters report a value that was never set as
    // nullopt, the next two as an empty text.
    EXPECT_EQ(CDC::InstallVersion(), std::nullopt);
    EXPECT_EQ(CDC::UserId(), std::nullopt);
    EXPECT_EQ(CDC::GAID(), "");
    EXPECT_EQ(CDC::NetworkCountry(), "");
    // Has to stay after the getters, since it proves that none of them stored its default.
    EXPECT_TRUE(Store().Keys().empty()) << "reading defaults writes nothing";
}

TEST_F(PlayerStateTest, CommonDataLivesUnderTheGenericCollectionName) {
    CDC::SetGems(5);
    // The name is also the key in the store, so changing it would leave existing saves unread
    // under the old key.
    EXPECT_EQ(CDC::Collection().Name(), "BaseJsonCollection`1");
    EXPECT_EQ(Stored("BaseJsonCollection`1"), R"({"Gems":5})");
}

TEST_F(PlayerStateTest, SettersSaveOnlyWhereTheKeySaysSo) {
    CDC::SetMusicOn(false);
    // SetMusicOn changes the instance in memory only; nothing reaches the store until a saving
    // setter of the same collection runs.
    EXPECT_EQ(Stored("BaseJsonCollection`1"), std::nullopt);
    CDC::SetGems(12);  // one collection: the save carries both
    // Members appear in the order they were first set: MusicOn comes before Gems, which sorting by
    // name would reverse.
    EXPECT_EQ(Stored("BaseJsonCollection`1"), R"({"MusicOn":false,"Gems":12})");
}

TEST_F(PlayerStateTest, AnUnsavedSwitchIsLostWhenTheProcessEnds) {
    CDC::SetGems(3);
    // The order matters: SetGems has already saved by now, so the switch stays in memory and
    // Restart drops it. Setting it before the gems would have saved it too.
    CDC::SetMusicOn(false);
    Restart();
    EXPECT_TRUE(CDC::MusicOn());
    EXPECT_EQ(CDC::Gems(), 3);
}

TEST_F(PlayerStateTest, EveryKeyRoundTripsThroughTheStore) {
    CDC::SetInstallVersion("1.2.3");
    CDC::SetSessionToken("tok");
    CDC::SetIsNewUser(false);
    CDC::SetLastServerTimestampMS(1'700'000'000'123);
    // 2^40 is 1,099,511,627,776, far beyond 32 bits, so a narrowing anywhere on the way to the
    // store and back would show.
    CDC::SetPlayerExp(int64_t{1} << 40);
    CDC::SetGuideStep(16);
    // Setting nullopt has to survive the store as well and must not come back as an empty text.
    CDC::SetUserId(std::nullopt);
    CDC::SetGAID("gaid-1");
    CDC::SetWatchVideoCount(4);
    CDC::SetNetworkCountry("DE");
    CDC::SetMergePitDatas("[]");
    CDC::SetFreeCoinsCount(20);  // a saving setter after the two that do not
    Restart();
    EXPECT_EQ(CDC::InstallVersion(), "1.2.3");
    EXPECT_EQ(CDC::SessionToken(), "tok");
    EXPECT_FALSE(CDC::IsNewUser());
    EXPECT_EQ(CDC::LastServerTimestampMS(), 1'700'000'000'123);
    EXPECT_EQ(CDC::PlayerExp(), int64_t{1} << 40);
    EXPECT_EQ(CDC::GuideStep(), 16);
    EXPECT_EQ(CDC::UserId(), std::nullopt);
    EXPECT_EQ(CDC::GAID(), "gaid-1");
    EXPECT_EQ(CDC::WatchVideoCount(), 4);
    EXPECT_EQ(CDC::NetworkCountry(), "DE");
    EXPECT_EQ(CDC::MergePitDatas(), "[]");
    EXPECT_EQ(CDC::FreeCoinsCount(), 20);
}

TEST_F(PlayerStateTest, CoinsAreStoredExactlyAndOlderShortTextsStillLoad) {
    for (const char* value : {"999999", "1234.5678", "0", "1500000", "198245.5"}) {
        CDC::SetCoins(BigNumber::Parse(value));
        // No Save call is needed before this, because SetCoins saves by itself; otherwise the
        // reload would return the previous value of the loop.
        Restart();
        EXPECT_EQ(CDC::Coins().CompareTo(BigNumber::Parse(value)), 0) << value;
    }
    // A save written by an older build holds the five-character text.
    for (const char* old : {"999.9K", "1.234M", "0", "12.5aa"}) {
        // Writes the raw text past SetCoins, which would store the exact form instead, and then
        // saves explicitly so that Restart finds it.
        CDC::Collection().SetValue("Coins", std::string(old));
        CDC::Collection().Save();
        Restart();
        EXPECT_EQ(CDC::Coins().ToString(), old);
    }
}

TEST_F(PlayerStateTest, NamedCollectionsHaveTheirNamesAndWritePolicies) {
    struct Case {
        const PersistentCollection& c;
        const char* name;
        bool force;
        float interval;
    };
    for (const Case& c : {
             Case{MergeDataCollection::Instance(), "MergeDataCollection", true, 10},
             Case{MergeCountDataCollection::Instance(), "MergeCountDataCollection", true, 10},
             Case{LevelUpDataCollection::Instance(), "LevelUpDataCollection", true, 10},
             Case{BuildingDataCollection::Instance(), "BuildingDataCollection", true, 10},
             Case{AdsDataCollection::Instance(), "AdsDataCollection", false, 3},
             Case{AdjustDataCollection::Instance(), "AdjustDataCollection", false, 10},
             Case{CDC::Collection(), "BaseJsonCollection`1", false, 10},
         }) {
        EXPECT_EQ(c.c.Name(), c.name);
        EXPECT_EQ(c.c.ForceSaved(), c.force) << c.name;
        // Comparing floats exactly is fine here, as 3 and 10 have exact float forms.
        EXPECT_EQ(c.c.CacheInterval(), c.interval) << c.name;
    }
}

TEST_F(PlayerStateTest, StoredFormsKeepTheirMemberNamesAndOrder) {
    MergePitData pit{true, 3, 0, 1, true, 1.5f, 2};
    MergePitData empty;
    empty.index = 4;
    auto& board = MergeDataCollection::Instance();
    // Clears first, so the stored array holds just the two entries added below, in the order they
    // were added.
    board.ClearAll();
    board.AddRange({pit, empty});
    board.Save();
    EXPECT_EQ(
        Stored("MergeDataCollection"),
        R"([{"unlock":true,"index":3,"level":0,"dataType":1,"isVideo":true,"numDecimals":1.5,"numDigits":2},)"
        R"({"unlock":false,"index":4,"level":0,"dataType":0,"isVideo":false,"numDecimals":0.0,"numDigits":0}])");

    // The residents go in as 7, 3 and are stored as 3, 7, so the text does not depend on the order
    // of insertion.
    BuildingData building{1, 2, 0, {7, 3}, {}};
    BuildingDataCollection::Instance().SetAndSave("1", building);
    EXPECT_EQ(Stored("BuildingDataCollection"),
              R"({"1":{"BuildingId":1,"Level":2,"Stage":0,"Residents":[3,7],"Decorations":[]}})");

    AdjustDataCollection::Instance().Set("tok1", "tok1");
    AdjustDataCollection::Instance().Save();
    EXPECT_EQ(Stored("AdjustDataCollection"), R"({"tok1":"tok1"})");

    LevelUpDataCollection::Instance().Set("101", 2);
    LevelUpDataCollection::Instance().Save();
    EXPECT_EQ(Stored("LevelUpDataCollection"), R"({"101":2})");

    Restart();
    // Compares whole structs after a reload, which also shows that the default members of the
    // empty pit are read back.
    EXPECT_EQ(MergeDataCollection::Instance().GetAll(), (std::vector<MergePitData>{pit, empty}));
    EXPECT_EQ(BuildingDataCollection::Instance().Get("1"), building);
}

TEST_F(PlayerStateTest, FloatsAreWrittenWithTheirShortestText) {
    MergePitData pit;
    pit.numDecimals = 1.1f;
    // 1.1f widened to double is about 1.10000002, and writing that would put the long text into
    // the save. The short text 1.1 still rounds to the same float when read, as the last check
    // shows.
    EXPECT_EQ(WriteModel(pit)["numDecimals"].dump(), "1.1");
    MergePitData back;
    ReadModel(WriteModel(pit), back);
    EXPECT_EQ(back.numDecimals, 1.1f);
}

TEST_F(PlayerStateTest, CheckPointFiresOnEveryLimitthCall) {
    auto& ads = AdsDataCollection::Instance();
    std::vector<bool> fired;
    std::vector<int32_t> stored;
    for (int i = 0; i < 4; ++i) {
        // With a limit of 2 the first call counts to 1 and returns false; the second reaches the
        // limit, returns true and puts the counter back to 0. Calls three and four repeat this.
        fired.push_back(ads.CheckPoint("Inter_MainMergeAnimal", 2));
        stored.push_back(ads.Get("Inter_MainMergeAnimal"));
    }
    EXPECT_EQ(fired, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(stored, (std::vector<int32_t>{1, 0, 1, 0}));
}

TEST_F(PlayerStateTest, TheServersIntervalTestReplacesTheLimitOfItsPlacementOnly) {
    InterstitialConfig config;
    // The map is optional and starts out absent, so it has to be created before an entry can be
    // set.
    config.IntervalTest.emplace();
    (*config.IntervalTest)["Inter_MainMergeAnimal"] = 3;
    RemoteConfigHolder::Instance().SetInterstitialConfig(config);
    auto& ads = AdsDataCollection::Instance();
    std::vector<bool> fired;
    for (int i = 0; i < 3; ++i) {
        fired.push_back(ads.CheckPoint("Inter_MainMergeAnimal", 2));
    }
    // The caller still passes 2, but the entry of 3 wins, so the second call does not fire and the
    // third does.
    EXPECT_EQ(fired, (std::vector<bool>{false, false, true}));
    // This placement has no entry in the map, so the passed limit of 2 applies and its second call
    // fires.
    EXPECT_FALSE(ads.CheckPoint("Inter_Other", 2));
    EXPECT_TRUE(ads.CheckPoint("Inter_Other", 2));
}

TEST_F(PlayerStateTest, AdCountersWriteBackAfterThreeQuietSeconds) {
    auto& ads = AdsDataCollection::Instance();
    ads.CheckPoint("P", 5);
    // 3.5 seconds is just past the 3-second interval of this collection.
    clock_.Advance(3.5);
    ads.CheckPoint("P", 5);
    // The two calls count to 1 and then 2, yet the store holds 1: the write carries the value from
    // before the second call's count.
    EXPECT_EQ(Stored("AdsDataCollection"), R"({"P":1})");
}

TEST_F(PlayerStateTest, DeviceFactsAndConstants) {
    EXPECT_EQ(CDC::Platform(), "Android");
    EXPECT_EQ(CDC::MCCMNC(), "");
    EXPECT_EQ(CDC::Carrier(), "");
    EXPECT_FALSE(CDC::AppVersion().empty());
    EXPECT_EQ(CDC::IDFV(), CDC::AndroidID());
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(CDC::IDFV().size(), 36u);
    EXPECT_NE(CDC::IDFA(), CDC::IDFV());
    EXPECT_EQ(StandInAttributionIds().DeviceId(), CDC::IDFV()) << "stable across instances";
    EXPECT_EQ(CDC::Language().size(), 2u);

    // Offsets are in seconds and the hours are cut towards zero: 19800 is 5.5 hours and gives 5,
    // -12600 is -3.5 hours and gives -3, where rounding down would give -4.
    for (auto [offset, hours] : {std::pair{19800, 5}, std::pair{-12600, -3}, std::pair{0, 0}}) {
        clock_.SetLocalOffset(offset);  // India +5:30, Newfoundland -3:30
        EXPECT_EQ(CDC::TimeZone(), hours) << offset;
    }
}

TEST(DeviceFacts, CountryFromLocaleNames) {
    // The encoding after the dot is dropped and the script part "Hant" is passed over. A lone "en"
    // is a language, so it gives an empty country, as do "C" and the empty name.
    for (auto [locale, country] :
         {std::pair{"de_DE.UTF-8", "DE"}, std::pair{"pt-BR", "BR"}, std::pair{"zh-Hant-TW", "TW"},
          std::pair{"C", ""}, std::pair{"en", ""}, std::pair{"", ""}}) {
        EXPECT_EQ(CountryFromLocaleName(locale), country) << locale;
    }
}

}  // namespace
}  // namespace bz
