// One row of the upgrade-item table: a bonus sold by level, its currency and gem price.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/CsvBinder.h"

namespace bz {

struct LevelUpCSVAutoModel {
    int32_t item_id = 0;
    int32_t currency_id = 0;  // 1: gems; anything else: a rewarded video
    std::string name;
    float price = 0.0f;
    float coefficient = 0.0f;
    std::vector<std::string> sprite;  // atlas name, sprite name
};

template <>
struct CsvFields<LevelUpCSVAutoModel> {
    using M = LevelUpCSVAutoModel;
    static constexpr std::array columns{
        CsvField<&M::item_id>("item_id"),
        CsvField<&M::currency_id>("currency_id"),
        CsvField<&M::name>("name"),
        CsvField<&M::price>("price"),
        CsvField<&M::coefficient>("coefficient"),
        CsvField<&M::sprite>("sprite"),
    };
};

}  // namespace bz
