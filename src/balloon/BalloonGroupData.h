// Balloon level records (the level file), edge keys, neighbours and the playability check.
//
// How the play screen uses it: `LoadLevel(row.json)` gives either the level or a text to show
// instead of the puzzle (a missing file or one that breaks an invariant never throws into the
// game). `FindEdgeKey` / `EdgeKey` name an edge the same way everywhere ("a_b", then "b_a").
// `SegmentList` only matters for its element count (the last edge's tip).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ScreenSize.h"

namespace bz {

// The balloon board: world units are logical pixels with the origin at the screen centre (the
// editor's offset rule puts a tap at (x - width / 2, y - height / 2)). The levels' figures fill
// PlayArea, which leaves the play screen's top bar and bottom buttons free.
struct BalloonBoard final {
    static constexpr float Width = static_cast<float>(kLogicalScreenSize.x);
    static constexpr float Height = static_cast<float>(kLogicalScreenSize.y);
    static constexpr float AreaLeft = -430.0f;
    static constexpr float AreaRight = 430.0f;
    static constexpr float AreaBottom = -600.0f;
    static constexpr float AreaTop = 440.0f;
};

// What a level text may hold before it is read at all: bigger or deeper text is refused.
struct LevelLimits final {
    static constexpr size_t MaxTextBytes = 1u << 20;
    static constexpr int MaxDepth = 8;  // a level needs 4: level, list, point, vector
    static constexpr size_t MaxPoints = 4096;
    static constexpr size_t MaxSolution = 16384;
};

struct SnappingPoint final {
    int32_t Id = 0;
    glm::vec3 Position{0.0f};
    std::vector<int32_t> Neighbours;
    bool operator==(const SnappingPoint&) const = default;
};

struct BalloonSegment final {
    float Length = 0.0f;
    float Radius = 1.0f;
    glm::vec3 Position{0.0f};
    glm::vec3 Rotation{0.0f};  // Euler angles, degrees
    bool operator==(const BalloonSegment&) const = default;
};

struct BalloonGroupData final {
    int32_t Id = 0;
    std::vector<int32_t> Solution;
    std::vector<SnappingPoint> PointList;
    std::vector<BalloonSegment> SegmentList;
    float Length = 0.0f;
    float Radius = 1.0f;
    bool operator==(const BalloonGroupData&) const = default;
};

// The file form, members in the order of the records above. Readers ignore unknown members
// and leave missing ones at their defaults; a member of the wrong type throws
// LevelFormatError naming it.
nlohmann::ordered_json ToJson(const BalloonGroupData& data);
BalloonGroupData BalloonGroupDataFromJson(const nlohmann::json& json);
// Pretty text as the editor writes it (two-space indent, trailing newline).
std::string ToJsonText(const BalloonGroupData& data);

struct LevelFormatError final : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "a_b".
std::string EdgeKey(int32_t a, int32_t b);
// The key under which `keys` holds the undirected edge (a, b): "a_b" first, then "b_a".
template <class Map>
std::optional<std::string> FindEdgeKey(const Map& keys, int32_t a, int32_t b) {
    std::string key = EdgeKey(a, b);
    if (keys.find(key) != keys.end()) {
        return key;
    }
    key = EdgeKey(b, a);
    if (keys.find(key) != keys.end()) {
        return key;
    }
    return std::nullopt;
}
// "3_7" -> (3, 7); nothing when the text is not two indices joined by "_".
std::optional<std::pair<int32_t, int32_t>> SplitEdgeKey(std::string_view key);

// The points next to pointId along path, without repeats, in the order met: for each
// occurrence, the entry before it, then the entry after it.
std::vector<int32_t> GetNeighbours(const std::vector<int32_t>& path, int32_t pointId);

// How often the path walks each undirected edge, under the key of its first occurrence.
std::map<std::string, int32_t> CountEdges(const std::vector<int32_t>& path);

enum class LevelInvariant {
    SolutionTooShort,         // fewer than two entries
    SolutionPointMissing,     // an entry of Solution is no index into PointList
    NeighbourPointMissing,    // an entry of a Neighbours list is no index into PointList
    SolutionRepeatsPoint,     // two consecutive entries of Solution are the same point
};

struct LevelProblem final {
    LevelInvariant invariant;
    // Where: the index into Solution, or the point whose Neighbours list breaks it.
    int32_t index = 0;
    // For neighbours: the position in that point's list.
    int32_t position = 0;
    std::string message;  // one line, says what and where
};

// The first invariant of a playable level that data breaks, or nothing when it is playable.
std::optional<LevelProblem> CheckLevel(const BalloonGroupData& data);

// Where point `id` stands; call only on levels that passed CheckLevel.
inline glm::vec3 PointPosition(const BalloonGroupData& data, int32_t id) {
    return data.PointList[static_cast<size_t>(id)].Position;
}

// Stricter checks our own levels meet (the editor's save and the asset tests): every point's
// Neighbours are exactly GetNeighbours(Solution, i), the SegmentList has one element per edge
// and Length is their sum. Empty when fine, else one line per problem.
std::vector<std::string> CheckLevelConsistency(const BalloonGroupData& data);

// A level read from text or from the assets: the data, or the reason it cannot be played.
struct LevelLoad final {
    std::optional<BalloonGroupData> data;
    std::string error;  // empty when data is set
    explicit operator bool() const { return data.has_value(); }
};

// Parses and checks a level text; `name` only goes into the error text.
LevelLoad ParseLevel(std::string_view text, std::string_view name = "level");
// Reads "Json/" + jsonName (the animal table's `json` column, e.g. "level_3") and checks it.
LevelLoad LoadLevel(std::string_view jsonName);

}  // namespace bz
