// The settings record: the game's global balance values, read from a key-value table.
#pragma once

#include <array>
#include <cstdint>

#include "tables/CsvBinder.h"

namespace bz {

// Durations and intervals are in seconds. Field names are the config_name cells of the table
// (typos included: the table and the rules share these names).
struct BaseCSVAutoModel {
    // Each field needs an entry in columns below: one added here alone would compile but keep its
    // default whatever the table says. The initialisers matter too, since BindKeyValue assigns
    // only the fields it finds rows for.
    int32_t ad_gem_num = 0;
    int32_t ad_gem_count = 0;
    int32_t animal_gem_cost = 0;
    int32_t free_coin_cache_count = 0;
    // CsvField takes the conversion from the member's type, so changing a type here also changes
    // how the cell is parsed, with no edit to columns.
    int64_t free_coin_topup_int = 0;
    // Without a row in the table this is 0, not a neutral 1, so a product with it would be 0 and
    // no error would point to the table.
    float free_coin_mutiplier = 0.0f;
    int32_t free_gems_daily_count = 0;
    int32_t grid_init_num = 0;
    int32_t grid_unlock_lv_int = 0;
    int32_t grid_unlock_lv_limit = 0;
    float camera_distance = 0.0f;
    int64_t box_int = 0;
    int32_t box_unlock_lv = 0;
    float box_coin_mutiplier = 0.0f;
    float box_coin_normal_ratio = 0.0f;
    float box_coin_ad_ratio = 0.0f;
    // The table is matched against the string in columns, not against this identifier. Respelling
    // only the string or only the config_name cell would leave the field at 0 without an error.
    float box_animal_normaml_ratio = 0.0f;
    float box_animal_ad_ratio = 0.0f;
    float box_animal_lv_delta = 0.0f;
    int32_t box_animal_lv_skip = 0;
    float timewarp_mutiplier = 0.0f;
    int64_t timewarp_dur = 0;
    float click_booster_mutiplier = 0.0f;
    int64_t click_booster_dur = 0;
    float autoclicker_speed = 0.0f;
    int64_t autoclicker_dur = 0;
    int64_t automerger_int = 0;
    int64_t automerger_dur = 0;
    int64_t offline_base = 0;
    int64_t offline_time_int = 0;
    int64_t offline_time_limit = 0;
    float offline_mutiplier = 0.0f;
    int32_t offline_min_unlock_lv = 0;
    int64_t animal_coin_int = 0;
    // The base and delta fields bind independently of each other: a table that gives only one of a
    // pair leaves the other at 0.
    float animal_coin_base = 0.0f;
    float animal_coin_delta = 0.0f;
    float animal_discount_base = 0.0f;
    float animal_discount_delta = 0.0f;
    float click_booster_base = 0.0f;
    float click_booster_delta = 0.0f;
    float click_critical_ratio_base = 0.0f;
    float click_critical_ratio_delta = 0.0f;
    float click_critical_mutiplier_base = 0.0f;
    float click_critical_mutiplier_delta = 0.0f;
    // A float, unlike the int64_t intervals above, so it can hold a fractional value.
    float static_inter_int = 0.0f;
};

// Must be visible wherever BindKeyValue is instantiated for this record: the primary CsvFields
// template is only declared, so leaving this header out is a compile error rather than an empty
// binding.
template <>
struct CsvFields<BaseCSVAutoModel> {
    using M = BaseCSVAutoModel;
    // FindCsvColumn searches this array from the front for each table row, comparing names
    // exactly, so the order of entries does not affect the result unless two share a name, when
    // the first would win. For example, a row with config_name box_int and config_value 300 finds
    // the box_int entry, whose function converts "300" to int64_t and stores it in that field. The
    // array's element type is deduced from the entries, so each must point to a member of this
    // struct.
    static constexpr std::array columns{
        CsvField<&M::ad_gem_num>("ad_gem_num"),
        CsvField<&M::ad_gem_count>("ad_gem_count"),
        CsvField<&M::animal_gem_cost>("animal_gem_cost"),
        CsvField<&M::free_coin_cache_count>("free_coin_cache_count"),
        CsvField<&M::free_coin_topup_int>("free_coin_topup_int"),
        CsvField<&M::free_coin_mutiplier>("free_coin_mutiplier"),
        CsvField<&M::free_gems_daily_count>("free_gems_daily_count"),
        CsvField<&M::grid_init_num>("grid_init_num"),
        CsvField<&M::grid_unlock_lv_int>("grid_unlock_lv_int"),
        CsvField<&M::grid_unlock_lv_limit>("grid_unlock_lv_limit"),
        CsvField<&M::camera_distance>("camera_distance"),
        CsvField<&M::box_int>("box_int"),
        CsvField<&M::box_unlock_lv>("box_unlock_lv"),
        CsvField<&M::box_coin_mutiplier>("box_coin_mutiplier"),
        CsvField<&M::box_coin_normal_ratio>("box_coin_normal_ratio"),
        CsvField<&M::box_coin_ad_ratio>("box_coin_ad_ratio"),
        CsvField<&M::box_animal_normaml_ratio>("box_animal_normaml_ratio"),
        CsvField<&M::box_animal_ad_ratio>("box_animal_ad_ratio"),
        CsvField<&M::box_animal_lv_delta>("box_animal_lv_delta"),
        CsvField<&M::box_animal_lv_skip>("box_animal_lv_skip"),
        CsvField<&M::timewarp_mutiplier>("timewarp_mutiplier"),
        CsvField<&M::timewarp_dur>("timewarp_dur"),
        CsvField<&M::click_booster_mutiplier>("click_booster_mutiplier"),
        CsvField<&M::click_booster_dur>("click_booster_dur"),
        CsvField<&M::autoclicker_speed>("autoclicker_speed"),
        CsvField<&M::autoclicker_dur>("autoclicker_dur"),
        CsvField<&M::automerger_int>("automerger_int"),
        CsvField<&M::automerger_dur>("automerger_dur"),
        CsvField<&M::offline_base>("offline_base"),
        CsvField<&M::offline_time_int>("offline_time_int"),
        CsvField<&M::offline_time_limit>("offline_time_limit"),
        CsvField<&M::offline_mutiplier>("offline_mutiplier"),
        CsvField<&M::offline_min_unlock_lv>("offline_min_unlock_lv"),
        CsvField<&M::animal_coin_int>("animal_coin_int"),
        CsvField<&M::animal_coin_base>("animal_coin_base"),
        CsvField<&M::animal_coin_delta>("animal_coin_delta"),
        CsvField<&M::animal_discount_base>("animal_discount_base"),
        CsvField<&M::animal_discount_delta>("animal_discount_delta"),
        CsvField<&M::click_booster_base>("click_booster_base"),
        CsvField<&M::click_booster_delta>("click_booster_delta"),
        CsvField<&M::click_critical_ratio_base>("click_critical_ratio_base"),
        CsvField<&M::click_critical_ratio_delta>("click_critical_ratio_delta"),
        CsvField<&M::click_critical_mutiplier_base>("click_critical_mutiplier_base"),
        CsvField<&M::click_critical_mutiplier_delta>("click_critical_mutiplier_delta"),
        CsvField<&M::static_inter_int>("static_inter_int"),
    };
};

}  // namespace bz
