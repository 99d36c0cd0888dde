// One row of the building table: a building's stages, multipliers and residents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/CsvBinder.h"

namespace bz {

struct BuildingCSVAutoModel {
    int32_t building_id = 0;
    std::string name;
    std::string desc;
    std::vector<int32_t> level;  // first level of each stage, ascending, starting at 1
    int32_t max_level = 0;
    std::vector<float> multiplier;  // per stage: percentage points per building level
    std::vector<std::string> icon;  // per stage: sprite name in "IslandSpriteAtlas"
    int32_t max_count = 0;
    std::string map_res;
    std::vector<int32_t> animals;
};

template <>
struct CsvFields<BuildingCSVAutoModel> {
    using M = BuildingCSVAutoModel;
    static constexpr std::array columns{
        CsvField<&M::building_id>("building_id"),
        CsvField<&M::name>("name"),
        CsvField<&M::desc>("desc"),
        CsvField<&M::level>("level"),
        CsvField<&M::max_level>("max_level"),
        CsvField<&M::multiplier>("multiplier"),
        CsvField<&M::icon>("icon"),
        CsvField<&M::max_count>("max_count"),
        CsvField<&M::map_res>("map_res"),
        CsvField<&M::animals>("animals"),
    };
};

}  // namespace bz
