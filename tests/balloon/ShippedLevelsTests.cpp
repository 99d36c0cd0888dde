// The game's own balloon levels: one per animal level, each playable and drawn as designed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "balloon/BalloonGroupData.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

// The difficulty of a level as counts, taken from its point list and from the walk that solves it.
struct Shape {
    size_t points = 0;
    size_t edges = 0;
    size_t folds = 0;     // edges walked more than once
    size_t branches = 0;  // points with more than two neighbours
};

Shape ShapeOf(const BalloonGroupData& d) {
    Shape s;
    s.points = d.PointList.size();
    // A walk through n points has n - 1 steps, so a solution of 7 points gives 6 edges. The
    // subtraction is unsigned, so the solution must not be empty.
    s.edges = d.Solution.size() - 1;
    for (const auto& [key, count] : CountEdges(d.Solution)) {
        // An edge adds one fold however often it is repeated: walked three times, it still counts
        // once here.
        s.folds += count > 1 ? 1 : 0;
    }
    for (const SnappingPoint& p : d.PointList) {
        s.branches += p.Neighbours.size() > 2 ? 1 : 0;
    }
    return s;
}

// Width and height from a PNG header.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Zeroed first, so a file that cannot be read gives 0 x 0 and fails the size check.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // PNG stores its numbers with the high byte first: bytes 0, 0, 2, 0 give 2 << 8 = 512. Width
    // starts at byte 16 and height at byte 20.
    auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

TEST(ShippedLevels, EveryAnimalLevelHasAPlayableLevelAndItsSnapshot) {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    ASSERT_EQ(animals.size(), 45u);
    std::set<std::string> names;
    for (const auto& [level, row] : animals) {
        SCOPED_TRACE(row.json);
        names.insert(row.json);
        const LevelLoad l = LoadLevel(row.json);
        // An assertion, not an expectation, because the checks below dereference l.data.
        ASSERT_TRUE(l) << l.error;
        EXPECT_FALSE(CheckLevel(*l.data));
        EXPECT_THAT(CheckLevelConsistency(*l.data), ::testing::IsEmpty());
        for (const SnappingPoint& p : l.data->PointList) {
            EXPECT_GE(p.Position.x, BalloonBoard::AreaLeft);
            EXPECT_LE(p.Position.x, BalloonBoard::AreaRight);
            EXPECT_GE(p.Position.y, BalloonBoard::AreaBottom);
            EXPECT_LE(p.Position.y, BalloonBoard::AreaTop);
        }
        const auto png = std::filesystem::path(BZ_ASSETS_DIR) / "Snapshot" / (row.json + ".png");
        ASSERT_TRUE(std::filesystem::exists(png));
        EXPECT_EQ(PngSize(png), std::make_pair(512, 512));
    }
    // The set drops duplicates, so two animals sharing one level file would leave fewer than 45
    // names.
    EXPECT_EQ(names.size(), 45u);
}

TEST(ShippedLevels, DifficultyRisesFromTheTutorialLevel) {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    std::vector<Shape> shapes;
    for (const auto& [level, row] : animals) {
        // Shapes follow the iteration order of the table, so shapes[0] is the first row and the
        // traces below print i + 1.
        shapes.push_back(ShapeOf(*LoadLevel(row.json).data));
    }
    // The tutorial guides exactly six snaps, along a path with no fold and no wrong turn.
    EXPECT_EQ(shapes[0].edges, 6u);
    EXPECT_EQ(shapes[0].folds, 0u);
    EXPECT_EQ(shapes[0].branches, 0u);
    // The second to sixth levels stay small and fold-free, but may branch.
    for (size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(shapes[i].points, 3u);
        EXPECT_LE(shapes[i].points, 6u);
        EXPECT_EQ(shapes[i].folds, 0u);
    }
    // From the fifteenth level on, each needs a fold, a branch and 11 points. Nothing here limits
    // the seventh to fourteenth.
    for (size_t i = 14; i < shapes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(shapes[i].folds, 1u);
        EXPECT_GE(shapes[i].branches, 1u);
        EXPECT_GE(shapes[i].points, 11u);
    }
}

}  // namespace
}  // namespace bz
