// One row of the quiz table: a two-option question that opens a gift box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/CsvBinder.h"

namespace bz {

struct QuizCSVAutoModel {
    int32_t quiz_id = 0;
    std::string question;
    std::vector<std::string> options;
    int32_t answer = 0;  // index of the right option
};

template <>
struct CsvFields<QuizCSVAutoModel> {
    using M = QuizCSVAutoModel;
    static constexpr std::array columns{
        CsvField<&M::quiz_id>("quiz_id"),
        CsvField<&M::question>("question"),
        CsvField<&M::options>("options"),
        CsvField<&M::answer>("answer"),
    };
};

}  // namespace bz
