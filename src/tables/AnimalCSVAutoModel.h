// One row of the animal table: an animal per merge level, its prices, income and pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "numbers/BigNumber.h"
#include "tables/CsvBinder.h"

namespace bz {

struct AnimalCSVAutoModel {
    int32_t animal_id = 0;  // equals level: rules look animals up by merge level
    int32_t building_id = 0;
    std::string name;
    int32_t level = 0;
    BigNumber price;
    float price_coeff = 0.0f;
    BigNumber coin_per_click;
    BigNumber coin_per_sec;
    BigNumber reward0;
    int32_t reward1 = 0;
    int32_t exp = 0;
    std::vector<std::string> sprite;  // atlas name, sprite name
    std::vector<std::string> shadow;  // atlas name, sprite name
    std::string json;
    std::string model;
    std::string desc;
};

template <>
struct CsvFields<AnimalCSVAutoModel> {
    using M = AnimalCSVAutoModel;
    static constexpr std::array columns{
        CsvField<&M::animal_id>("animal_id"),
        CsvField<&M::building_id>("building_id"),
        CsvField<&M::name>("name"),
        CsvField<&M::level>("level"),
        CsvField<&M::price>("price"),
        CsvField<&M::price_coeff>("price_coeff"),
        CsvField<&M::coin_per_click>("coin_per_click"),
        CsvField<&M::coin_per_sec>("coin_per_sec"),
        CsvField<&M::reward0>("reward0"),
        CsvField<&M::reward1>("reward1"),
        CsvField<&M::exp>("exp"),
        CsvField<&M::sprite>("sprite"),
        CsvField<&M::shadow>("shadow"),
        CsvField<&M::json>("json"),
        CsvField<&M::model>("model"),
        CsvField<&M::desc>("desc"),
    };
};

}  // namespace bz
