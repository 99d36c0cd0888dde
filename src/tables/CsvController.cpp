/*
 * Splits a text file at line ends and commas into rows_, then serves single cells as text or as a
 * 32-bit integer. loadFile builds the new table apart and moves it in last, so rows_ is replaced
 * in one step. getInt reads through getString, whose bounds checks cover both indices, so reading
 * before a load throws std::out_of_range. Quotes mean nothing here: a comma inside them still
 * splits.
 */
#include "tables/CsvController.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace bz {

void CsvController::loadFile(const std::string& path, const std::string& fileName) {
    std::ifstream in(path + "//" + fileName, std::ios::binary);
    if (!in) {
        return;
    }
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> cells;
        std::size_t start = 0;
        // "a,,b" gives "a", "" and "b"; a blank line still gives one empty cell.
        while (true) {
            const std::size_t comma = line.find(',', start);
            if (comma == std::string::npos) {
                cells.push_back(line.substr(start));
                break;
            }
            cells.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        rows.push_back(std::move(cells));
    }
    rows_ = std::move(rows);
}

const std::string& CsvController::getString(std::size_t row, std::size_t col) const {
    return rows_.at(row).at(col);
}

int32_t CsvController::getInt(std::size_t row, std::size_t col) const {
    const std::string& cell = getString(row, col);
    std::size_t begin = cell.find_first_not_of(" \t");
    std::size_t end = cell.find_last_not_of(" \t");
    if (begin == std::string::npos) {
        throw std::invalid_argument("empty cell is not an integer");
    }
    const char* first = cell.data() + begin;
    const char* last = cell.data() + end + 1;
    // from_chars accepts a minus sign but no plus.
    if (*first == '+') {
        ++first;
    }
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        throw std::out_of_range("'" + cell + "' does not fit a 32-bit integer");
    }
    // Text left over after the digits, as in "12x", is an error too.
    if (ec != std::errc() || ptr != last) {
        throw std::invalid_argument("'" + cell + "' is not an integer");
    }
    return value;
}

}  // namespace bz
