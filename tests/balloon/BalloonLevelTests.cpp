// The level file on its own: its JSON form, edge keys, neighbours and the playability check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "balloon/BalloonGroupData.h"

namespace bz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds a level for the checks. The path and the point count are independent, so a case can name
// a point that is not there: Level({0, 1, 5}, 3) has points 0 to 2 only. Level({0, 1, 2, 1, 3}, 4)
// gets four points, four segments and Length 400.
BalloonGroupData Level(std::vector<int32_t> path, int points) {
    BalloonGroupData d;
    d.Id = 7;
    d.Solution = std::move(path);
    for (int i = 0; i < points; ++i) {
        d.PointList.push_back({i, {100.0f * i, 0.0f, 0.0f}, GetNeighbours(d.Solution, i)});
    }
    // Starting at 1 gives one segment per step of the path, and none for an empty or one-point
    // path.
    for (size_t i = 1; i < d.Solution.size(); ++i) {
        // The segment is the same for any step, even from point 1 to point 3, which lie 200 apart.
        // Only the segment count and the summed Length follow the path.
        d.SegmentList.push_back({100.0f, 1.0f, {50.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 270.0f}});
        d.Length += 100.0f;
    }
    return d;
}

TEST(BalloonLevel, WritesMembersInFileOrderAndReadsBack) {
    const BalloonGroupData d = Level({0, 1, 2, 1, 3}, 4);
    // ordered_json keeps insertion order. The plain json type sorts its keys, so the order checks
    // below would say nothing about the file with it.
    const nlohmann::ordered_json j = ToJson(d);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) {
        keys.push_back(k);
    }
    EXPECT_THAT(keys, ElementsAre("Id", "Solution", "PointList", "SegmentList", "Length", "Radius"));
    std::vector<std::string> pointKeys, segmentKeys, vecKeys;
    for (auto& [k, v] : j["PointList"][0].items()) {
        pointKeys.push_back(k);
    }
    for (auto& [k, v] : j["SegmentList"][0].items()) {
        segmentKeys.push_back(k);
    }
    for (auto& [k, v] : j["SegmentList"][0]["Rotation"].items()) {
        vecKeys.push_back(k);
    }
    EXPECT_THAT(pointKeys, ElementsAre("Id", "Position", "Neighbours"));
    EXPECT_THAT(segmentKeys, ElementsAre("Length", "Radius", "Position", "Rotation"));
    EXPECT_THAT(vecKeys, ElementsAre("x", "y", "z"));

    const LevelLoad back = ParseLevel(ToJsonText(d));
    ASSERT_TRUE(back) << back.error;
    // Exact equality can be asked for because the numbers used here, such as 100, 50 and 270, have
    // exact float values.
    EXPECT_EQ(*back.data, d);
    EXPECT_TRUE(CheckLevelConsistency(d).empty());
}

TEST(BalloonLevel, IgnoresUnknownMembersAndTakesWholeFloatsAsIntegers) {
    // Strangers sit at four depths: Extra, w, Tag and Colour. Id is written 3.0 and must still
    // read as the integer 3, while whole numbers must do for float members.
    const LevelLoad l = ParseLevel(R"({"Id": 3.0, "Extra": {"deep": [1, 2]},
        "Solution": [0, 1], "PointList": [
          {"Id": 0, "Position": {"x": 1, "y": 2, "z": 0, "w": 9}, "Neighbours": [1], "Tag": "a"},
          {"Id": 1, "Position": {"x": 5, "y": 2, "z": 0}, "Neighbours": [0]}],
        "SegmentList": [{"Length": 4, "Radius": 1, "Position": {"x": 3, "y": 2, "z": 0},
                         "Rotation": {"x": 0, "y": 90, "z": 270}, "Colour": "red"}],
        "Length": 4, "Radius": 1.5})");
    ASSERT_TRUE(l) << l.error;
    EXPECT_EQ(l.data->Id, 3);
    EXPECT_EQ(l.data->PointList[1].Position.x, 5.0f);
    EXPECT_EQ(l.data->Radius, 1.5f);
}

TEST(BalloonLevel, NeighboursFollowThePathWithoutRepeats) {
    const std::vector<int32_t> path{0, 1, 2, 1, 3};
    // Point 1 is visited twice, between 0 and 2 and then between 2 and 3. Point 2 turns up both
    // times but is listed once.
    EXPECT_THAT(GetNeighbours(path, 1), ElementsAre(0, 2, 3));
    EXPECT_THAT(GetNeighbours(path, 0), ElementsAre(1));
    EXPECT_THAT(GetNeighbours(path, 3), ElementsAre(1));
    EXPECT_TRUE(GetNeighbours(path, 9).empty());
    EXPECT_THAT(GetNeighbours({4, 5, 4, 6, 4}, 4), ElementsAre(5, 6));
}

TEST(BalloonLevel, EdgeKeysAreTriedInBothOrdersAndKeepTheirFirstKey) {
    // Four steps give three edges: the step from 2 back to 1 is counted under "1_2", the key its
    // first walk created, so no "2_1" appears.
    const auto counts = CountEdges({0, 1, 2, 1, 3});
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at("0_1"), 1);
    EXPECT_EQ(counts.at("1_2"), 2);
    EXPECT_EQ(counts.at("1_3"), 1);
    EXPECT_EQ(FindEdgeKey(counts, 2, 1), "1_2");
    EXPECT_EQ(FindEdgeKey(counts, 1, 2), "1_2");
    // Points 0 and 2 are both on the path but never follow one another, so they have no edge.
    EXPECT_FALSE(FindEdgeKey(counts, 0, 2));
    EXPECT_EQ(SplitEdgeKey("3_17"), std::make_pair(3, 17));
    for (const char* bad : {"", "3", "3_", "_3", "a_b", "3_4_5", "3_-"}) {
        EXPECT_FALSE(SplitEdgeKey(bad)) << bad;
    }
}

TEST(BalloonLevel, CheckNamesTheBrokenInvariantAndWhere) {
    struct Case {
        std::vector<int32_t> path;
        int points;
        int brokenNeighbourOf;  // -1: none
        LevelInvariant invariant;
        // For a path that is too short this is the number of points it has, 1 and 0 below.
        // Otherwise it is a position in Solution, or in PointList for the neighbour case. For a
        // repeat it is the second of the two positions.
        int32_t index;
        const char* says;
    };
    const std::vector<Case> cases{
        {{0}, 2, -1, LevelInvariant::SolutionTooShort, 1, "at least two"},
        {{}, 2, -1, LevelInvariant::SolutionTooShort, 0, "at least two"},
        {{0, 1, 5}, 3, -1, LevelInvariant::SolutionPointMissing, 2, "Solution[2] = 5"},
        {{0, -1}, 3, -1, LevelInvariant::SolutionPointMissing, 1, "Solution[1] = -1"},
        {{0, 1, 1, 2}, 3, -1, LevelInvariant::SolutionRepeatsPoint, 2, "Solution[1] and Solution[2]"},
        {{0, 1, 2}, 3, 1, LevelInvariant::NeighbourPointMissing, 1, "PointList[1].Neighbours[2]"},
    };
    for (const Case& c : cases) {
        BalloonGroupData d = Level(c.path, c.points);
        if (c.brokenNeighbourOf >= 0) {
            // Point 1 of the path 0, 1, 2 already has neighbours 0 and 2, so 42 lands in slot 2,
            // which is the slot the message must name.
            d.PointList[static_cast<size_t>(c.brokenNeighbourOf)].Neighbours.push_back(42);
        }
        const auto problem = CheckLevel(d);
        ASSERT_TRUE(problem) << c.says;
        EXPECT_EQ(problem->invariant, c.invariant) << c.says;
        EXPECT_EQ(problem->index, c.index) << c.says;
        EXPECT_THAT(problem->message, HasSubstr(c.says));
        // The same damage must also stop a load from text, and the error must carry both the
        // source name passed in and the reason.
        const LevelLoad l = ParseLevel(ToJsonText(d), "Json/level_9");
        EXPECT_FALSE(l);
        EXPECT_THAT(l.error, HasSubstr("Json/level_9"));
        EXPECT_THAT(l.error, HasSubstr(c.says));
    }
    // Folding straight back is legal: 0, 1, 0 visits a point twice, but never in two neighbouring
    // places.
    EXPECT_FALSE(CheckLevel(Level({0, 1, 0}, 2)));
}

TEST(BalloonLevel, BrokenTextGivesAClearErrorInsteadOfALevel) {
    struct Case {
        std::string text;
        const char* says;
    };
    // The cases go from text that does not parse, through wrong types and numbers too big for
    // their member, to the limits on depth and size. The last one is too long whatever the limit
    // is, because the padding alone fills MaxTextBytes.
    const std::vector<Case> cases{
        {"", "not valid JSON"},
        {"{\"Solution\": [0, 1", "not valid JSON"},
        {"[1, 2]", "one JSON object"},
        {R"({"Solution": "0,1"})", "Solution: expected an array"},
        {R"({"Solution": [0, 1.5]})", "Solution[1]: expected an integer"},
        {R"({"Solution": [0, 99999999999]})", "integer out of range"},
        {R"({"PointList": [3]})", "PointList[0]: expected an object"},
        {R"({"PointList": [{"Position": [1, 2]}]})", "PointList[0].Position: expected a vector"},
        {R"({"PointList": [{"Position": {"x": "1"}}]})",
         "PointList[0].Position.x: expected a number"},
        {R"({"Length": 1e300})", "Length: number out of range"},
        {std::string(100, '[') + std::string(100, ']'), "nests deeper than 8"},
        {"{\"Id\": 1, \"Pad\": \"" + std::string(LevelLimits::MaxTextBytes, 'x') + "\"}",
         "more than a level may hold"},
    };
    for (const Case& c : cases) {
        const LevelLoad l = ParseLevel(c.text, "Json/level_4");
        EXPECT_FALSE(l) << c.says;
        EXPECT_THAT(l.error, HasSubstr(c.says));
        EXPECT_THAT(l.error, HasSubstr("Json/level_4"));
    }
    // Brackets inside strings are text, not nesting.
    const LevelLoad quoted = ParseLevel(R"({"Note": "[[[[[[[[[[[[\"{{{{{{{{{{", "Solution": [0, 1],
        "PointList": [{"Id": 0}, {"Id": 1}]})");
    // The escaped quote in Note must not end the string early, or the braces after it would count
    // as depth. The points carry only an Id, so absent members are no error here.
    EXPECT_TRUE(quoted) << quoted.error;
}

TEST(BalloonLevel, MissingLevelFileIsAnError) {
    const LevelLoad l = LoadLevel("level_does_not_exist");
    EXPECT_FALSE(l);
    EXPECT_THAT(l.error, HasSubstr("Json/level_does_not_exist: level file not found"));
    // A name that climbs out of the level folder has to fail as well.
    EXPECT_FALSE(LoadLevel("../CSV/animal"));
}

TEST(BalloonLevel, ConsistencyListsWhatAnAuthoredLevelGotWrong) {
    BalloonGroupData d = Level({0, 1, 2}, 4);  // point 3 is off the path
    // The path gives point 1 the neighbours 0 and 2. The same two in the other order must be
    // reported, so order counts.
    d.PointList[1].Neighbours = {2, 0};
    d.Length = 5.0f;
    d.SegmentList.pop_back();
    // The four faults are expected together in one list, so the check may not stop at the first.
    const auto problems = CheckLevelConsistency(d);
    EXPECT_THAT(problems, ::testing::Contains(HasSubstr("PointList[1].Neighbours are [2,0]")));
    EXPECT_THAT(problems, ::testing::Contains(HasSubstr("point 3 is not on the path")));
    EXPECT_THAT(problems, ::testing::Contains(HasSubstr("SegmentList has 1 elements")));
    EXPECT_THAT(problems, ::testing::Contains(HasSubstr("Length is 5")));
}

}  // namespace
}  // namespace bz
