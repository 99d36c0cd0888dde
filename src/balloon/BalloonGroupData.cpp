/*
 * Converts a level between JSON and BalloonGroupData and decides whether it can be played.
 * LoadLevel fetches the text and hands it to ParseLevel, which limits its size, parses it, reads
 * the records, caps the point and path counts and runs CheckLevel, in that order, so each step can
 * rely on the one before. The readers report a bad value by throwing LevelFormatError with its
 * path, and ParseLevel turns that into LevelLoad::error. The edge helpers treat Solution as a walk
 * over point indices, and CheckLevelConsistency compares the stored neighbours, segments and
 * length with that walk.
 */
#include "balloon/BalloonGroupData.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/Assets.h"
#include "numbers/JsonLimits.h"

namespace bz {

namespace {

using Json = nlohmann::json;

// Being noreturn lets ReadInt end in a call to this without a return value after it.
[[noreturn]] void Fail(std::string_view where, std::string_view what) {
    throw LevelFormatError(fmt::format("{}: {}", where, what));
}

const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts whole numbers that fit int32_t in any of the three number forms of the JSON library, and
// throws for the rest, null and strings included.
int32_t ReadInt(const Json& v, std::string_view where) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as uint64_t, because reading 18446744073709551615 as
        // int64_t would give -1 and slip through the signed range check below.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                Fail(where, "integer out of range");
            }
            return static_cast<int32_t>(u);
        }
        const auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
            Fail(where, "integer out of range");
        }
        return static_cast<int32_t>(i);
    }
    // Writers that keep every number as a float still give whole numbers here.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 3.0 passes and 3.5 does not. Both int32_t limits are exact as doubles, so the range test
        // has no rounding gap and must come before the cast, which is undefined for values outside
        // it.
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
            d <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(d);
        }
    }
    Fail(where, "expected an integer");
}

float ReadFloat(const Json& v, std::string_view where) {
    if (!v.is_number()) {
        Fail(where, "expected a number");
    }
    const double d = v.get<double>();
    // Tested as a double before narrowing: 1e39 is finite here but beyond the largest float.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
        Fail(where, "number out of range");
    }
    return static_cast<float>(d);
}

// A missing key leaves out as it was, which is how records keep their defaults. A key that is
// present with null is not missing: it reaches ReadInt and throws.
void ReadInto(const Json& object, const char* key, int32_t& out, std::string_view where) {
    if (const Json* v = Member(object, key)) {
        out = ReadInt(*v, fmt::format("{}.{}", where, key));
    }
}

void ReadInto(const Json& object, const char* key, float& out, std::string_view where) {
    if (const Json* v = Member(object, key)) {
        out = ReadFloat(*v, fmt::format("{}.{}", where, key));
    }
}

// Each component is optional by itself: {"x": 5} changes x and leaves y and z alone. The path
// grows on the way down, so an error can read "PointList[3].Position.x: expected a number".
void ReadInto(const Json& object, const char* key, glm::vec3& out, std::string_view where) {
    const Json* v = Member(object, key);
    if (!v) {
        return;
    }
    const std::string here = fmt::format("{}.{}", where, key);
    if (!v->is_object()) {
        Fail(here, "expected a vector object");
    }
    ReadInto(*v, "x", out.x, here);
    ReadInto(*v, "y", out.y, here);
    ReadInto(*v, "z", out.z, here);
}

void ReadInto(const Json& object, const char* key, std::vector<int32_t>& out,
              std::string_view where) {
    const Json* v = Member(object, key);
    if (!v) {
        return;
    }
    const std::string here = fmt::format("{}.{}", where, key);
    if (!v->is_array()) {
        Fail(here, "expected an array of integers");
    }
    // A present array replaces the old content, even when it is empty; only a missing key keeps
    // it.
    out.clear();
    out.reserve(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        out.push_back(ReadInt((*v)[i], fmt::format("{}[{}]", here, i)));
    }
}

// Reads an array of records, with readOne turning one object and its path into a T. The paths
// start at the key itself, without the "level" prefix that the top-level numbers get.
template <class T, class ReadOne>
void ReadList(const Json& object, const char* key, std::vector<T>& out, ReadOne readOne) {
    const Json* v = Member(object, key);
    if (!v) {
        return;
    }
    if (!v->is_array()) {
        Fail(key, "expected an array of objects");
    }
    out.clear();
    out.reserve(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        const std::string here = fmt::format("{}[{}]", key, i);
        // Must come before readOne: find on a non-object just reports nothing found, so an entry
        // such as 7 would otherwise become a record full of defaults.
        if (!(*v)[i].is_object()) {
            Fail(here, "expected an object");
        }
        out.push_back(readOne((*v)[i], here));
    }
}

nlohmann::ordered_json Vec(glm::vec3 v) {
    nlohmann::ordered_json j;
    j["x"] = v.x;
    j["y"] = v.y;
    j["z"] = v.z;
    return j;
}

}  // namespace

nlohmann::ordered_json ToJson(const BalloonGroupData& data) {
    nlohmann::ordered_json j;
    j["Id"] = data.Id;
    j["Solution"] = data.Solution;
    // This reference points into j, and ordered_json keeps its members in a vector, so adding the
    // next member may move them. The list has to be filled before "SegmentList" is added and not
    // touched afterwards.
    auto& points = j["PointList"] = nlohmann::ordered_json::array();
    for (const SnappingPoint& p : data.PointList) {
        nlohmann::ordered_json pj;
        pj["Id"] = p.Id;
        pj["Position"] = Vec(p.Position);
        pj["Neighbours"] = p.Neighbours;
        points.push_back(std::move(pj));
    }
    auto& segments = j["SegmentList"] = nlohmann::ordered_json::array();
    for (const BalloonSegment& s : data.SegmentList) {
        nlohmann::ordered_json sj;
        sj["Length"] = s.Length;
        sj["Radius"] = s.Radius;
        sj["Position"] = Vec(s.Position);
        sj["Rotation"] = Vec(s.Rotation);
        segments.push_back(std::move(sj));
    }
    j["Length"] = data.Length;
    j["Radius"] = data.Radius;
    return j;
}

std::string ToJsonText(const BalloonGroupData& data) {
    return ToJson(data).dump(2) + "\n";
}

// Checks only types and number ranges. Point indices may still lead nowhere in the result, so it
// needs CheckLevel before anyone indexes with it.
BalloonGroupData BalloonGroupDataFromJson(const Json& json) {
    if (!json.is_object()) {
        Fail("level", "expected one JSON object");
    }
    BalloonGroupData data;
    ReadInto(json, "Id", data.Id, "level");
    ReadInto(json, "Solution", data.Solution, "level");
    ReadList(json, "PointList", data.PointList, [](const Json& o, const std::string& here) {
        SnappingPoint p;
        ReadInto(o, "Id", p.Id, here);
        ReadInto(o, "Position", p.Position, here);
        ReadInto(o, "Neighbours", p.Neighbours, here);
        return p;
    });
    ReadList(json, "SegmentList", data.SegmentList, [](const Json& o, const std::string& here) {
        BalloonSegment s;
        ReadInto(o, "Length", s.Length, here);
        ReadInto(o, "Radius", s.Radius, here);
        ReadInto(o, "Position", s.Position, here);
        ReadInto(o, "Rotation", s.Rotation, here);
        return s;
    });
    ReadInto(json, "Length", data.Length, "level");
    ReadInto(json, "Radius", data.Radius, "level");
    return data;
}

// The order of a and b matters here: (3, 7) gives "3_7" and (7, 3) gives "7_3". FindEdgeKey is
// what treats the two as one edge.
std::string EdgeKey(int32_t a, int32_t b) {
    return fmt::format("{}_{}", a, b);
}

// Cuts at the first "_", and both halves must be complete int32_t numbers. A minus sign is
// accepted, so "-1_2" gives (-1, 2); whether the indices exist is left to the caller.
std::optional<std::pair<int32_t, int32_t>> SplitEdgeKey(std::string_view key) {
    const size_t cut = key.find('_');
    if (cut == std::string_view::npos) {
        return std::nullopt;
    }
    auto parse = [](std::string_view s, int32_t& out) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        // The end pointer test refuses leftovers: for "3_7_1" the second half is "7_1", where
        // parsing stops after the 7. Overflow shows up in r.ec.
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    std::pair<int32_t, int32_t> ab;
    if (!parse(key.substr(0, cut), ab.first) || !parse(key.substr(cut + 1), ab.second)) {
        return std::nullopt;
    }
    return ab;
}

// For path 0,1,2,0,1 and point 0, the first occurrence adds 1, the second adds 2 and then meets 1
// again, so the result is [1,2]. A point that is not on the path gives an empty list.
std::vector<int32_t> GetNeighbours(const std::vector<int32_t>& path, int32_t pointId) {
    std::vector<int32_t> out;
    auto add = [&out](int32_t v) {
        if (std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    };
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != pointId) {
            continue;
        }
        if (i > 0) {
            add(path[i - 1]);
        }
        if (i + 1 < path.size()) {
            add(path[i + 1]);
        }
    }
    return out;
}

// For path 0,1,0 the first step finds no key and creates "0_1"; the second looks for "1_0", then
// finds "0_1" and raises it to 2. Paths with fewer than two entries give an empty map.
std::map<std::string, int32_t> CountEdges(const std::vector<int32_t>& path) {
    std::map<std::string, int32_t> counts;
    for (size_t i = 1; i < path.size(); ++i) {
        const std::optional<std::string> key = FindEdgeKey(counts, path[i - 1], path[i]);
        ++counts[key ? *key : EdgeKey(path[i - 1], path[i])];
    }
    return counts;
}

// Stops at the first broken rule, so the order below decides which problem is reported when there
// are several.
std::optional<LevelProblem> CheckLevel(const BalloonGroupData& data) {
    const auto points = static_cast<int64_t>(data.PointList.size());
    if (data.Solution.size() < 2) {
        return LevelProblem{LevelInvariant::SolutionTooShort,
                            static_cast<int32_t>(data.Solution.size()), 0,
                            fmt::format("Solution has {} entries; a level needs at least two",
                                        data.Solution.size())};
    }
    for (size_t i = 0; i < data.Solution.size(); ++i) {
        const int32_t v = data.Solution[i];
        // Valid indices run from 0 to points - 1, so with an empty PointList the first entry
        // already fails.
        if (v < 0 || v >= points) {
            return LevelProblem{LevelInvariant::SolutionPointMissing, static_cast<int32_t>(i), 0,
                                fmt::format("Solution[{}] = {} is not a point (PointList has {})",
                                            i, v, points)};
        }
    }
    for (size_t i = 1; i < data.Solution.size(); ++i) {
        // The reported index is the later entry of the equal pair.
        if (data.Solution[i] == data.Solution[i - 1]) {
            return LevelProblem{
                LevelInvariant::SolutionRepeatsPoint, static_cast<int32_t>(i), 0,
                fmt::format("Solution[{}] and Solution[{}] are both point {}: an edge needs two "
                            "different points",
                            i - 1, i, data.Solution[i])};
        }
    }
    // Only the range of the neighbours is tested here. Lists that disagree with the path still
    // pass and are left to CheckLevelConsistency.
    for (size_t p = 0; p < data.PointList.size(); ++p) {
        const auto& list = data.PointList[p].Neighbours;
        for (size_t k = 0; k < list.size(); ++k) {
            if (list[k] < 0 || list[k] >= points) {
                return LevelProblem{
                    LevelInvariant::NeighbourPointMissing, static_cast<int32_t>(p),
                    static_cast<int32_t>(k),
                    fmt::format("PointList[{}].Neighbours[{}] = {} is not a point (PointList has "
                                "{})",
                                p, k, list[k], points)};
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> CheckLevelConsistency(const BalloonGroupData& data) {
    std::vector<std::string> problems;
    // The checks below need a playable level: with an empty Solution, the size() - 1 in the edge
    // count message would wrap around. A failure here is therefore the only line returned.
    if (auto p = CheckLevel(data)) {
        problems.push_back(p->message);
        return problems;
    }
    for (size_t i = 0; i < data.PointList.size(); ++i) {
        const SnappingPoint& p = data.PointList[i];
        if (p.Id != static_cast<int32_t>(i)) {
            problems.push_back(fmt::format("PointList[{}] has Id {}", i, p.Id));
        }
        const auto expected = GetNeighbours(data.Solution, static_cast<int32_t>(i));
        // Order counts as well as content: for path 0,1,2 point 1 must hold [0,2], and [2,0] is
        // reported.
        if (p.Neighbours != expected) {
            problems.push_back(fmt::format("PointList[{}].Neighbours are [{}], the path gives [{}]",
                                           i, fmt::join(p.Neighbours, ","),
                                           fmt::join(expected, ",")));
        }
        if (expected.empty()) {
            problems.push_back(fmt::format("point {} is not on the path", i));
        }
    }
    // A path of 4 entries has 3 edges and so needs 3 segments.
    if (data.SegmentList.size() + 1 != data.Solution.size()) {
        problems.push_back(fmt::format("SegmentList has {} elements, the path has {} edges",
                                       data.SegmentList.size(), data.Solution.size() - 1));
    }
    float sum = 0.0f;
    for (const BalloonSegment& s : data.SegmentList) {
        sum += s.Length;
    }
    // The tolerance is a thousandth of the sum but at least 0.001: a sum of 5000 allows a
    // difference of 5, a sum of 0.5 allows 0.001. This absorbs rounding from adding floats.
    if (std::abs(sum - data.Length) > 1e-3f * std::max(1.0f, std::abs(sum))) {
        problems.push_back(
            fmt::format("Length is {}, the segments add up to {}", data.Length, sum));
    }
    return problems;
}

// Exactly one of data and error is filled on return: data is set only after the last check, and
// every earlier exit writes an error.
LevelLoad ParseLevel(std::string_view text, std::string_view name) {
    LevelLoad out;
    if (text.size() > LevelLimits::MaxTextBytes) {
        out.error = fmt::format("{}: {} bytes, more than a level may hold ({})", name,
                                text.size(), LevelLimits::MaxTextBytes);
        return out;
    }
    Json json;
    try {
        json = ParseJsonLimited(text, LevelLimits::MaxDepth, LevelLimits::MaxTextBytes);
    } catch (const JsonLimitError& e) {
        out.error = fmt::format("{}: {}", name, e.what());
        return out;
    }
    try {
        BalloonGroupData data = BalloonGroupDataFromJson(json);
        // The text limit has already bounded how much was read; these caps bound what CheckLevel
        // and later users have to walk.
        if (data.PointList.size() > LevelLimits::MaxPoints ||
            data.Solution.size() > LevelLimits::MaxSolution) {
            out.error = fmt::format("{}: {} points and {} path entries, more than a level may hold",
                                    name, data.PointList.size(), data.Solution.size());
            return out;
        }
        // PointPosition indexes PointList without a check, so data must not leave here before this
        // has passed.
        if (auto problem = CheckLevel(data)) {
            out.error = fmt::format("{}: {}", name, problem->message);
            return out;
        }
        out.data = std::move(data);
    } catch (const LevelFormatError& e) {
        out.error = fmt::format("{}: {}", name, e.what());
    }
    return out;
}

// For "level_3" the name is "Json/level_3". It also goes to ParseLevel, so errors in the content
// name the asset too.
LevelLoad LoadLevel(std::string_view jsonName) {
    // The same file ResourcePool::GetJsonString reads ("Json/<name>.json"), without the pool,
    // so the loader builds and fuzzes on its own.
    const std::string name = fmt::format("Json/{}", jsonName);
    std::optional<std::string> text = Assets::ReadText(name, ".json");
    if (!text) {
        LevelLoad out;
        out.error = fmt::format("{}: level file not found", name);
        return out;
    }
    return ParseLevel(*text, name);
}

}  // namespace bz
