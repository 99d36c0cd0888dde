#include "tables/CSVLoader.h"

#include <fmt/format.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "numbers/AssetsRoot.h"
#include "tables/CsvError.h"

namespace bz {

namespace {

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// One line of the text after its line breaks were folded, and the file line it starts on.
struct SourceLine {
    std::string_view text;
    std::size_t line;
};

// Folds the line breaks the way our tables expect: every "\n" counts as "\r", breaks at both
// ends go, and each pair "\r\r" becomes one "\r" (so a "\r\n" file and a "\n" file read the
// same, and one blank line in a "\n" file disappears). Works on the original text so every
// line keeps the number it has in the file.
std::vector<SourceLine> SplitLines(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBreak(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBreak(text[end - 1])) {
        --end;
    }

    // Breaks seen before position pos; "\r\n" counts once.
    std::size_t breaks = 0;
    std::size_t counted = 0;
    auto breaksBefore = [&](std::size_t pos) {
        for (; counted < pos; ++counted) {
            const char c = text[counted];
            if (c == '\n' ||
                (c == '\r' && (counted + 1 >= text.size() || text[counted + 1] != '\n'))) {
                ++breaks;
            }
        }
        return breaks;
    };

    std::vector<SourceLine> lines;
    std::size_t pos = begin;
    while (true) {
        std::size_t stop = pos;
        while (stop < end && !IsBreak(text[stop])) {
            ++stop;
        }
        lines.push_back({text.substr(pos, stop - pos), breaksBefore(pos) + 1});
        if (stop >= end) {
            break;
        }
        std::size_t run = stop;
        while (run < end && IsBreak(text[run])) {
            ++run;
        }
        // A run of k breaks leaves ceil(k / 2) separators, so ceil(k / 2) - 1 empty lines.
        const std::size_t k = run - stop;
        const std::size_t separators = (k + 1) / 2;
        for (std::size_t j = 1; j < separators; ++j) {
            lines.push_back({std::string_view{}, breaksBefore(stop + 2 * j) + 1});
        }
        pos = run;
    }
    return lines;
}

std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace

void CSVLoader::SetAssetsRoot(std::filesystem::path root) {
    SetGameAssetsRoot(std::move(root));
}

const std::filesystem::path& CSVLoader::AssetsRoot() {
    return GameAssetsRoot();
}

std::filesystem::path CSVLoader::ResolveAsset(std::string_view path) {
    return GameAssetsRoot() / std::filesystem::path(std::string(path) + ".csv");
}

TextAsset CSVLoader::ReadTextAsset(std::string_view path) {
    const std::filesystem::path file = ResolveAsset(path);
    TextAsset asset{file.string(), {}};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw CsvError(CsvError::Kind::MissingAsset, asset.path, 0, "no such text asset");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw CsvError(CsvError::Kind::MissingAsset, asset.path, 0, "cannot open the text asset");
    }
    asset.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw CsvError(CsvError::Kind::MissingAsset, asset.path, 0, "cannot read the text asset");
    }
    return asset;
}

CSVTable CSVLoader::LoadCSV(std::string_view path) {
    return LoadCSV(ReadTextAsset(path));
}

CSVTable CSVLoader::LoadCSV(const TextAsset& asset) {
    std::string_view text = asset.text;
    if (text.find('\0') != std::string_view::npos) {
        throw CsvError(CsvError::Kind::NotText, asset.path, 0, "not a text asset (NUL byte)");
    }
    // Editors on some systems save a byte-order mark; it would glue itself to the first header.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }

    CSVTable table;
    table.SetAssetPath(asset.path);
    const std::vector<SourceLine> lines = SplitLines(text);
    for (std::string_view header : SplitCells(lines.front().text)) {
        table.AddHeaders(std::string(header));
    }
    // The second line describes the columns for designers and is never read.
    const std::size_t headerCount = table.Headers().size();
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string_view> cells = SplitCells(lines[i].text);
        if (cells.size() < headerCount) {
            throw CsvError(CsvError::Kind::ShortLine, asset.path, lines[i].line,
                           fmt::format("{} cells, {} headers", cells.size(), headerCount));
        }
        CSVRecord record = CreateRecord(table.Headers(), cells);
        record.SetSourceLine(lines[i].line);
        table.AddRecord(std::move(record));
    }
    return table;
}

CSVRecord CSVLoader::CreateRecord(const std::vector<std::string>& headers,
                                  const std::vector<std::string_view>& fields) {
    if (fields.size() < headers.size()) {
        throw std::out_of_range(
            fmt::format("{} fields for {} headers", fields.size(), headers.size()));
    }
    CSVRecord record;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        record.AddField(headers[i], std::string(fields[i]));
    }
    return record;
}

}  // namespace bz
