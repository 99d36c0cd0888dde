// The desktop analytics and attribution SDKs: one JSON line per event in events.jsonl, moved
// aside at the size limit, and the game's design and progression events in their form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "analytics/AnalyticsServices.h"
#include "platform/DesktopAnalyticsSdk.h"
#include "support/TestSupport.h"

namespace bz::test {
namespace {

class EventFile : public ProcessTest {
protected:
    // The SDK is a local of the test body and is already destroyed here, so the static pointer to
    // it is dropped before the base teardown runs.
    void TearDown() override {
        GameAnalytics::SetSdk(nullptr);
        ProcessTest::TearDown();
    }
    // parse throws on a line that is not complete JSON, so reading the file back also proves that
    // no event was cut in two.
    static std::vector<nlohmann::json> Lines(const std::filesystem::path& path) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }
};

TEST_F(EventFile, DesignAndProgressionEventsAreOneJsonLineEachAndStayInMemory) {
    EventLog log;
    log.Open(dir);
    // A fixed time lets the written "ts" be compared exactly.
    log.SetTimeSource([] { return int64_t{1700000000123}; });
    DesktopAnalyticsSdk sdk(log);
    GameAnalytics::SetSdk(&sdk);
    GameAnalytics& analytics = GameAnalytics::Instance();
    analytics.DesignEvent("Main_Free_Gems", "Click");
    analytics.ProgressionEvent(ProgressionStatus::Start, "Level", "7");
    // The empty last part must leave its key out of the line, not write an empty string.
    analytics.ProgressionEvent(ProgressionStatus::Fail, "7", "");

    const auto lines = Lines(dir / "events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kind"], "design");
    // The caller passes two parts; the "Game_Action" prefix is added on the way to the file.
    EXPECT_EQ(lines[0]["id"], "Game_Action:Main_Free_Gems:Click");
    EXPECT_EQ(lines[0]["ts"], 1700000000123);
    EXPECT_EQ(lines[1]["status"], "Start");
    EXPECT_EQ(lines[1]["progression01"], "Level");
    EXPECT_EQ(lines[1]["progression02"], "7");
    EXPECT_EQ(lines[2]["status"], "Fail");
    EXPECT_FALSE(lines[2].contains("progression02"));
    EXPECT_EQ(log.Events("design").size(), 1u);
    EXPECT_EQ(log.Events().size(), 3u);
}

TEST_F(EventFile, TheFileIsMovedAsideAtItsSizeLimitAndNoLineIsSplit) {
    EventLog log;
    // The ids alone take 10 x 23 + 10 x 24 = 470 characters, more than the 400 bytes allowed, so
    // the file has to move at least once.
    log.Open(dir, 400);
    DesktopAnalyticsSdk sdk(log);
    for (int i = 0; i < 20; ++i) {
        sdk.NewDesignEvent("Game_Action:Quiz:Claim" + std::to_string(i));
    }
    const auto current = Lines(dir / "events.jsonl");
    const auto older = Lines(dir / "events.1.jsonl");
    EXPECT_FALSE(current.empty());
    EXPECT_FALSE(older.empty());
    EXPECT_LE(std::filesystem::file_size(dir / "events.jsonl"), 400u);
    EXPECT_EQ(current.back()["id"], "Game_Action:Quiz:Claim19");
    // Moving the file leaves the events in memory alone: all twenty are still there.
    EXPECT_EQ(log.Events().size(), 20u);
}

TEST_F(EventFile, AttributionStartsWithoutLoggingItsTokenAndAnswersTheAdIdOffTheMainThread) {
    EventLog log;
    log.Open(dir);
    DesktopAttributionSdk sdk(log, "idfa", "adid", "gaid-1");
    AttributionConfig config;
    config.appToken = "secret12tokn";
    sdk.Start(config);
    std::string gaid;
    std::thread::id from;
    sdk.GetGoogleAdId([&](const std::string& id) {
        gaid = id;
        from = std::this_thread::get_id();
    });
    // The callback writes gaid and from on another thread, so they may be read only after Flush.
    sdk.Flush();
    EXPECT_EQ(gaid, "gaid-1");
    EXPECT_NE(from, std::this_thread::get_id());
    // Searches the raw text, so the token would be found in whatever field it was written.
    std::ifstream in(dir / "events.jsonl");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("secret12tokn"), std::string::npos);
}

}  // namespace
}  // namespace bz::test
