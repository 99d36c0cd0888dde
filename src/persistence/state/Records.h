// Records of the rules layer that the collections store, with their stored JSON forms.
#pragma once

#include <cstdint>
#include <set>

#include "persistence/store/JsonValues.h"

namespace bz {

// One pit of the merge board.
struct MergePitData final {
    bool unlock = false;
    int32_t index = 0;
    int32_t level = 0;
    // 0 animal (or nothing when level is 0), 1 coin box, 2 animal box.
    int32_t dataType = 0;
    bool isVideo = false;
    float numDecimals = 0.0f;
    int32_t numDigits = 0;

    bool operator==(const MergePitData&) const = default;
};

// The box reward handed from the board to the quiz; kept in memory only.
struct MergeBoxRewardData final {
    int32_t dataType = 0;
    int32_t numInt = 0;
    float numDecimals = 0.0f;
    int32_t numDigits = 0;

    bool operator==(const MergeBoxRewardData&) const = default;
};

// One building of an island.
struct BuildingData final {
    int32_t BuildingId = 0;
    int32_t Level = 0;
    int32_t Stage = 0;
    std::set<int32_t> Residents;
    std::set<int32_t> Decorations;

    bool operator==(const BuildingData&) const = default;
};

// Members in declaration order; missing members keep their defaults, wrong kinds throw.
ordered_json WriteModel(const MergePitData& pit);
void ReadModel(const ordered_json& json, MergePitData& pit);
ordered_json WriteModel(const MergeBoxRewardData& reward);
void ReadModel(const ordered_json& json, MergeBoxRewardData& reward);
ordered_json WriteModel(const BuildingData& building);
void ReadModel(const ordered_json& json, BuildingData& building);

}  // namespace bz
