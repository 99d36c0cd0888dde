/*
 * Converts pits, box rewards and buildings to JSON objects and back. Writing emits the members in
 * a fixed order; reading first requires an object, then copies over each member that is present
 * and not null. Absent members keep what the passed record already holds, so callers should start
 * from a record with sensible defaults. Member names must match between the two directions, or a
 * value is silently left behind on reading.
 */
#include "persistence/state/Records.h"

#include <stdexcept>

namespace bz {
namespace {

// The label goes into the error, for example "BuildingData is not a JSON object".
const ordered_json& RequireObject(const ordered_json& json, const char* what) {
    if (!json.is_object()) {
        throw std::invalid_argument(std::string(what) + " is not a JSON object");
    }
    return json;
}

template <class T, class Reader>
void ReadMember(const ordered_json& json, const char* name, T& out, Reader read) {
    auto it = json.find(name);
    // Skipping absent and null members lets data saved before a field existed still load.
    if (it != json.end() && !it->is_null()) {
        // If the reader throws, this member keeps its old value, but members read earlier have
        // already changed.
        out = read(*it);
    }
}

std::set<int32_t> ReadIntSet(const ordered_json& json) {
    if (!json.is_array()) {
        throw std::invalid_argument("expected an array of integers");
    }
    std::set<int32_t> out;
    for (const ordered_json& v : json) {
        // Duplicates collapse and order is not kept: [3, 1, 3] becomes {1, 3}.
        out.insert(ReadInt32(v));
    }
    return out;
}

}  // namespace

ordered_json WriteModel(const MergePitData& pit) {
    ordered_json json = ordered_json::object();
    json["unlock"] = pit.unlock;
    json["index"] = pit.index;
    json["level"] = pit.level;
    json["dataType"] = pit.dataType;
    json["isVideo"] = pit.isVideo;
    json["numDecimals"] = FloatJson(pit.numDecimals);
    json["numDigits"] = pit.numDigits;
    return json;
}

void ReadModel(const ordered_json& json, MergePitData& pit) {
    RequireObject(json, "MergePitData");
    ReadMember(json, "unlock", pit.unlock, ReadBool);
    ReadMember(json, "index", pit.index, ReadInt32);
    ReadMember(json, "level", pit.level, ReadInt32);
    ReadMember(json, "dataType", pit.dataType, ReadInt32);
    ReadMember(json, "isVideo", pit.isVideo, ReadBool);
    ReadMember(json, "numDecimals", pit.numDecimals, ReadFloat);
    ReadMember(json, "numDigits", pit.numDigits, ReadInt32);
}

ordered_json WriteModel(const MergeBoxRewardData& reward) {
    ordered_json json = ordered_json::object();
    json["dataType"] = reward.dataType;
    json["numInt"] = reward.numInt;
    json["numDecimals"] = FloatJson(reward.numDecimals);
    json["numDigits"] = reward.numDigits;
    return json;
}

void ReadModel(const ordered_json& json, MergeBoxRewardData& reward) {
    RequireObject(json, "MergeBoxRewardData");
    ReadMember(json, "dataType", reward.dataType, ReadInt32);
    ReadMember(json, "numInt", reward.numInt, ReadInt32);
    ReadMember(json, "numDecimals", reward.numDecimals, ReadFloat);
    ReadMember(json, "numDigits", reward.numDigits, ReadInt32);
}

ordered_json WriteModel(const BuildingData& building) {
    ordered_json json = ordered_json::object();
    json["BuildingId"] = building.BuildingId;
    json["Level"] = building.Level;
    json["Stage"] = building.Stage;
    // The set is written as a JSON array in ascending order, the form ReadIntSet expects.
    json["Residents"] = building.Residents;
    json["Decorations"] = building.Decorations;
    return json;
}

void ReadModel(const ordered_json& json, BuildingData& building) {
    RequireObject(json, "BuildingData");
    ReadMember(json, "BuildingId", building.BuildingId, ReadInt32);
    ReadMember(json, "Level", building.Level, ReadInt32);
    ReadMember(json, "Stage", building.Stage, ReadInt32);
    ReadMember(json, "Residents", building.Residents, ReadIntSet);
    ReadMember(json, "Decorations", building.Decorations, ReadIntSet);
}

}  // namespace bz
