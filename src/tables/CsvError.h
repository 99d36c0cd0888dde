// The one error a table load raises: what went wrong, in which asset, on which line.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace bz {

class CsvError final : public std::runtime_error {
public:
    enum class Kind {
        MissingAsset,  // no file at the asset path
        NotText,       // the file holds binary data
        ShortLine,     // a data line with fewer cells than headers
        BadCell,       // a cell the field's type cannot read
        BadRow,        // a row whose values break the table's own rules
    };

    // line is the 1-based line of the file, 0 when the error concerns the whole asset.
    CsvError(Kind kind, std::string assetPath, std::size_t line, const std::string& detail);

    Kind GetKind() const { return kind_; }
    const std::string& AssetPath() const { return assetPath_; }
    std::size_t Line() const { return line_; }

private:
    Kind kind_;
    std::string assetPath_;
    std::size_t line_;
};

}  // namespace bz
