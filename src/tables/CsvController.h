// A plain comma-split file reader beside the table loader; no balance table goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "numbers/Singleton.h"

namespace bz {

class CsvController final : public Singleton<CsvController> {
public:
    static CsvController& GetInstance() { return Instance(); }

    // Reads path + "//" + fileName line by line and splits every line at ",". A file that
    // cannot be opened leaves the loaded rows as they were.
    void loadFile(const std::string& path, const std::string& fileName);
    // std::out_of_range when the cell does not exist.
    const std::string& getString(std::size_t row, std::size_t col) const;
    // The cell as a 32-bit integer; std::invalid_argument or std::out_of_range when it is not.
    int32_t getInt(std::size_t row, std::size_t col) const;

    std::size_t RowCount() const { return rows_.size(); }

private:
    friend class Singleton<CsvController>;
    CsvController() = default;

    std::vector<std::vector<std::string>> rows_;
};

}  // namespace bz
