// A parsed CSV asset: the header row and one record of cells per data line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bz {

// The cells of one row by header. Rows are short, so a flat list in header order beats a
// hash map here; the first of two equal headers wins.
class CSVRecord final {
public:
    // Stores the cell unless the header is already present.
    void AddField(std::string header, std::string field);
    // The cell under header, or nullptr when the row has no such header.
    const std::string* GetField(std::string_view header) const;
    // " [header  cell ]" for every cell, for logs while debugging tables.
    std::string ToString() const;

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return m_record; }
    // Line of the asset the row came from (0 for a row built in code); errors name it.
    std::size_t SourceLine() const { return sourceLine_; }
    void SetSourceLine(std::size_t line) { sourceLine_ = line; }

private:
    std::vector<std::pair<std::string, std::string>> m_record;
    std::size_t sourceLine_ = 0;
};

class CSVTable final {
public:
    void AddHeaders(std::string header) { m_headers.push_back(std::move(header)); }
    void AddRecord(CSVRecord record) { m_records.push_back(std::move(record)); }
    // The n-th record; std::out_of_range when there is none.
    const CSVRecord& GetRecord(std::size_t n) const { return m_records.at(n); }

    const std::vector<std::string>& Headers() const { return m_headers; }
    const std::vector<CSVRecord>& Records() const { return m_records; }

    // Path of the asset the table was read from, for error messages.
    const std::string& AssetPath() const { return assetPath_; }
    void SetAssetPath(std::string path) { assetPath_ = std::move(path); }

private:
    std::vector<std::string> m_headers;
    std::vector<CSVRecord> m_records;
    std::string assetPath_;
};

}  // namespace bz
