// Whole-file text reads and writes, and JSON files read through them.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace bz {

class CTxtManager final {
public:
    CTxtManager() = delete;

    // The file line by line, each line followed by "\n" (CR LF and lone CR read as line
    // breaks, a leading UTF-8 byte-order mark dropped). Any failure is logged and gives none.
    static std::optional<std::string> Read(const std::filesystem::path& fileName);

    // Replaces the whole file with aContent, as is (UTF-8, no byte-order mark), creating it when
    // absent. Goes through a temporary file and a rename, so a failed write leaves the old
    // content whole. Throws std::filesystem::filesystem_error on failure.
    static void Write(const std::filesystem::path& aPath, std::string_view aContent);

    // Read, then parse. None when the read failed; text that is not JSON throws
    // nlohmann::json::parse_error.
    static std::optional<nlohmann::json> LoadJson(const std::filesystem::path& aPath);

    // root / relative when relative is a plain relative path that stays inside root (no root
    // name, no leading "/", no ".." climbing out); none otherwise. Use it for every path built
    // from names that come from outside the program (files, levels, the command line).
    static std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& root,
                                                         std::string_view relative);
};

}  // namespace bz
