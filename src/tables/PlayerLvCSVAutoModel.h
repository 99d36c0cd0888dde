// One row of the player-level table: experience to leave a level and its gem reward.
#pragma once

#include <array>
#include <cstdint>

#include "tables/CsvBinder.h"

namespace bz {

struct PlayerLvCSVAutoModel {
    int32_t level = 0;
    int64_t exp = 0;
    int32_t rewardnum = 0;
};

template <>
struct CsvFields<PlayerLvCSVAutoModel> {
    using M = PlayerLvCSVAutoModel;
    static constexpr std::array columns{
        CsvField<&M::level>("level"),
        CsvField<&M::exp>("exp"),
        CsvField<&M::rewardnum>("rewardnum"),
    };
};

}  // namespace bz
