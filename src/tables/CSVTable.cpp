/*
 * Implements the lookup of cells by header that binding relies on, and builds the message text of
 * table errors.
 */
#include "tables/CSVTable.h"

#include <fmt/format.h>

#include "tables/CsvError.h"

namespace bz {

namespace {

std::string DescribeError(const std::string& assetPath, std::size_t line,
                          const std::string& detail) {
    if (line == 0) {
        return fmt::format("{}: {}", assetPath, detail);
    }
    return fmt::format("{}:{}: {}", assetPath, line, detail);
}

}  // namespace

// The base class is initialised first, so the message is built before assetPath is moved from.
CsvError::CsvError(Kind kind, std::string assetPath, std::size_t line, const std::string& detail)
    : std::runtime_error(DescribeError(assetPath, line, detail)),
      kind_(kind),
      assetPath_(std::move(assetPath)),
      line_(line) {}

void CSVRecord::AddField(std::string header, std::string field) {
    // Headers a, b, a with cells 1, 2, 3 leave a = 1 and b = 2.
    if (GetField(header) != nullptr) {
        return;
    }
    m_record.emplace_back(std::move(header), std::move(field));
}

// The pointer leads into the record's own vector, so a later AddField can invalidate it.
const std::string* CSVRecord::GetField(std::string_view header) const {
    for (const auto& [name, cell] : m_record) {
        if (name == header) {
            return &cell;
        }
    }
    return nullptr;
}

std::string CSVRecord::ToString() const {
    std::string out;
    for (const auto& [name, cell] : m_record) {
        out += fmt::format(" [{0}  {1} ]", name, cell);
    }
    return out;
}

}  // namespace bz
