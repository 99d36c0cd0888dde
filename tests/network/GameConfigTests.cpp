/*
 * Follows a decrypted login answer into the places that keep it: the user and config sections in
 * ServerDataManager, and the token, user id and server time in CommonDataCollection. Each test
 * edits a JSON document, sends it through Parse and reads those stores back. Most of the cases
 * concern damaged input and fix how far the damage spreads: one config section, one user member,
 * or the server time alone. A null user is the exception, where the token is kept and the rest of
 * the document is passed over.
 */
#include "NetworkFixture.h"
#include "network/GameConfigHelper.h"
#include "network/ServerDataManager.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz::test {
namespace {

using nlohmann::json;

class GameConfigTest : public NetworkTest {
protected:
    // The document is encrypted into an envelope first, so the tests go through the same
    // decryption as a real answer. ParseJson throws on an envelope it refuses, and the exception
    // passes through here to the test.
    void Parse(const json& document, const std::string& token = "tok") {
        GameConfigHelper::Instance().ParseJson(MakeEnvelope(document, token));
    }
    ServerDataManager& Server() { return ServerDataManager::Instance(); }
};

TEST_F(GameConfigTest, FullAnswerFillsUserSectionsAndServerTime) {
    int switchHooks = 0;
    // The hook counts its calls, so that the test can require exactly one for an answer with a
    // switch section.
    GameConfigHelper::Instance().onSwitchConfig = [&] { ++switchHooks; };
    json doc = LoginDocument("u-42", 75);
    // The empty banner section is written as json::object() because a bare pair of braces would
    // become null in this JSON library.
    doc["config"] = {
        {"switch_config",
         {{"vpncheck", true},  // any letter case
          {"CountryCheck", true},
          {"TimezoneCheck", false},
          {"SimulatorCheck", true},
          {"OfferWall",
           {{"Platform", "tapjoy"}, {"APIKey", "k"}, {"Placement", "Wall"}, {"IsOn", true}}}}},
        {"custom_config", {{"AdUnitOWTest", {{"Video_MainFreeAnimal", true}}}}},
        {"video_config", {{"HourlyCap", {{"Default", 6}, {"Video_MainFreeAnimal", 3}}}}},
        {"interstitial_config", {{"IntervalTest", {{"Inter_MainMergeAnimal", 10}}}}},
        {"banner_config", json::object()}};
    Parse(doc, "token-1");

    EXPECT_EQ(CommonDataCollection::SessionToken(), "token-1");
    EXPECT_EQ(Server().UserId, "u-42");
    EXPECT_EQ(Server().RId, "K7QX2MPA");
    EXPECT_EQ(Server().Country, "DE");
    EXPECT_EQ(Server().Tokens, 75);
    EXPECT_EQ(Server().TokensSum, 300);
    EXPECT_EQ(Server().UserType, "u_good");
    EXPECT_EQ(Server().RefCode, "K7QX2MPA");
    EXPECT_EQ(CommonDataCollection::UserId(), "u-42");
    EXPECT_EQ(CommonDataCollection::UserRId(), "K7QX2MPA");
    EXPECT_TRUE(GameConfigHelper::Instance().IsLogin());

    const GameSwitchConfig& sw = Server().SwitchConfig();
    EXPECT_TRUE(sw.VpnCheck);
    EXPECT_TRUE(sw.CountryCheck);
    EXPECT_FALSE(sw.TimezoneCheck);
    EXPECT_TRUE(sw.SimulatorCheck);
    ASSERT_TRUE(sw.OfferWall.has_value());
    EXPECT_EQ(sw.OfferWall->Platform, "tapjoy");
    EXPECT_EQ(sw.OfferWall->Placement, "Wall");
    EXPECT_TRUE(sw.OfferWall->IsOn);
    EXPECT_EQ(switchHooks, 1);
    ASSERT_TRUE(Server().CustomConfig().AdUnitOWTest.has_value());
    EXPECT_TRUE(Server().CustomConfig().AdUnitOWTest->at("Video_MainFreeAnimal"));
    ASSERT_TRUE(Server().InterstitialConfig().IntervalTest.has_value());
    EXPECT_EQ(Server().InterstitialConfig().IntervalTest->at("Inter_MainMergeAnimal"), 10);
    ASSERT_TRUE(Server().VideoConfig().HourlyCap.has_value());
    // The advert's own cap of 3 must stay apart from the Default of 6 in the same map.
    EXPECT_EQ(Server().VideoConfig().HourlyCap->at("Video_MainFreeAnimal"), 3);
    EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 1798128000000);
}

TEST_F(GameConfigTest, IntervalOverrideReachesTheAdvertCheckpoint) {
    json doc = LoginDocument("u1");
    doc["config"] = {{"interstitial_config", {{"IntervalTest", {{"Inter_MainMergeAnimal", 2}}}}}};
    Parse(doc);
    AdsDataCollection& ads = AdsDataCollection::Instance();
    // The answer sets the interval to 2, while the caller passes 5. The first call counts one and
    // is refused, the second reaches two and is allowed; with the caller's 5 the second would be
    // refused too.
    EXPECT_FALSE(ads.CheckPoint("Inter_MainMergeAnimal", 5));
    EXPECT_TRUE(ads.CheckPoint("Inter_MainMergeAnimal", 5));
    // The document has an interstitial section alone, so the switch and custom sections must show
    // their defaults.
    EXPECT_FALSE(Server().SwitchConfig().VpnCheck);
    EXPECT_FALSE(Server().SwitchConfig().OfferWall.has_value());
    EXPECT_FALSE(Server().CustomConfig().AdUnitOWTest.has_value());
}

// A section of the wrong shape keeps its default; every other section is still applied.
TEST_F(GameConfigTest, WrongTypeInOneSectionKeepsItsDefaultAndAppliesTheRest) {
    const json goodSwitch = {{"VpnCheck", true}};
    const json goodCustom = {{"AdUnitOWTest", {{"Inter_A", true}}}};
    const json goodInter = {{"IntervalTest", {{"Inter_A", 3}}}};
    struct Case {
        const char* name;
        const char* section;
        json value;
    };
    // Each value is valid JSON of an unsuitable type or size. 1099511627776 is 2 to the power of
    // 40, too large for a 32-bit interval, and 2.5 must not be rounded to a whole number.
    const std::vector<Case> cases = {
        {"switch flag as text", "switch_config", {{"VpnCheck", "yes"}}},
        {"switch as list", "switch_config", json::array({1, 2})},
        {"offer wall as number", "switch_config", {{"OfferWall", 7}}},
        {"offer wall key as number", "switch_config", {{"OfferWall", {{"APIKey", 12}}}}},
        {"custom map value as number", "custom_config", {{"AdUnitOWTest", {{"Inter_A", 1}}}}},
        {"interval over 32 bits",
         "interstitial_config",
         {{"IntervalTest", {{"Inter_A", 1099511627776LL}}}}},
        {"interval as float", "interstitial_config", {{"IntervalTest", {{"Inter_A", 2.5}}}}},
        {"interval map as text", "interstitial_config", {{"IntervalTest", "all"}}},
        {"video as text", "video_config", "v"},
        {"hourly cap as text", "video_config", {{"HourlyCap", {{"Default", "6"}}}}},
    };
    for (const Case& c : cases) {
        // Sections applied in the previous round would otherwise still be there and could be
        // mistaken for the result of this one.
        ServerDataManager::DestroyInstance();
        RemoteConfigHolder::DestroyInstance();
        json config = {{"switch_config", goodSwitch},
                       {"custom_config", goodCustom},
                       {"interstitial_config", goodInter}};
        // For the switch, custom and interstitial cases this replaces the good section; for
        // video_config it adds a fourth, and the three good ones must all still apply.
        config[c.section] = c.value;
        json doc = LoginDocument("u1");
        doc["config"] = config;
        doc["timestamp_milli"] = 12345;
        ASSERT_NO_THROW(Parse(doc)) << c.name;
        const std::string s = c.section;
        // The expected value follows from the case: with section "custom_config" VpnCheck must be
        // true and AdUnitOWTest empty, while with "switch_config" VpnCheck must be back at false.
        EXPECT_EQ(Server().SwitchConfig().VpnCheck, s != "switch_config") << c.name;
        EXPECT_EQ(Server().CustomConfig().AdUnitOWTest.has_value(), s != "custom_config") << c.name;
        EXPECT_EQ(Server().InterstitialConfig().IntervalTest.has_value(),
                  s != "interstitial_config")
            << c.name;
        EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 12345) << c.name;
        EXPECT_EQ(Server().UserId, "u1") << c.name;
    }
}

TEST_F(GameConfigTest, UserNullStoresTheTokenAndAppliesNothingElse) {
    // An id from an earlier session shows the difference between the two stores: the saved id must
    // survive, while the one in ServerDataManager stays empty.
    CommonDataCollection::SetUserId("earlier-uid");
    const json doc = {{"user", nullptr},
                      {"config", {{"switch_config", {{"VpnCheck", true}}}}},
                      {"timestamp_milli", 99}};
    Parse(doc, "token-null-user");
    EXPECT_EQ(CommonDataCollection::SessionToken(), "token-null-user");
    EXPECT_EQ(CommonDataCollection::UserId(), "earlier-uid");
    EXPECT_TRUE(Server().UserId.empty());
    EXPECT_FALSE(Server().SwitchConfig().VpnCheck);
    // The document says 99, so 0 proves that the server time was skipped along with the config.
    EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 0);
    EXPECT_FALSE(GameConfigHelper::Instance().IsLogin());
}

TEST_F(GameConfigTest, UserMembersMissingOrOfTheWrongTypeKeepTheirDefaults) {
    json doc = LoginDocument("u7");
    // One member is missing and two have the wrong type. Each falls back on its own, to 0 or an
    // empty string, while uid and country from the same object are still taken. The uid itself has
    // no such fallback: an answer without it is refused.
    doc["user"].erase("credits");
    doc["user"]["credits_sum"] = "lots";
    doc["user"]["rid"] = 5;
    Parse(doc);
    EXPECT_EQ(Server().UserId, "u7");
    EXPECT_EQ(Server().Tokens, 0);
    EXPECT_EQ(Server().TokensSum, 0);
    EXPECT_EQ(Server().RId, "");
    EXPECT_EQ(Server().Country, "DE");
}

TEST_F(GameConfigTest, ServerTimeOfTheWrongTypeLeavesTheStoredOne) {
    CommonDataCollection::SetLastServerTimestampMS(777);
    // Text is refused even when its digits are a valid time, and so is a float with a whole value.
    // 18446744073709551615 is the largest unsigned 64-bit number and does not fit a signed one.
    // None of them may make the login fail.
    for (const json& bad :
         {json("1798128000000"), json(1.5e12), json(18446744073709551615ULL), json(nullptr)}) {
        json doc = LoginDocument("u1");
        doc["timestamp_milli"] = bad;
        ASSERT_NO_THROW(Parse(doc)) << bad.dump();
        EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 777) << bad.dump();
    }
    json doc = LoginDocument("u1");
    // A missing time is treated like an unusable one: the stored 777 stays and is not reset to 0.
    doc.erase("timestamp_milli");
    Parse(doc);
    EXPECT_EQ(CommonDataCollection::LastServerTimestampMS(), 777);
}

}  // namespace
}  // namespace bz::test
