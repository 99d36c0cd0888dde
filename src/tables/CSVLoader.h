// Reads the game's CSV text assets into tables: the file dialect and where assets are found.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tables/CSVTable.h"

namespace bz {

// A text asset already in memory; path names it in error messages.
struct TextAsset {
    std::string path;
    std::string text;
};

class CSVLoader final {
public:
    CSVLoader() = delete;

    // Loads "<assets root>/<path>.csv" ("CSV/animal" -> <root>/CSV/animal.csv) and parses it.
    // Throws CsvError (MissingAsset, NotText, ShortLine).
    static CSVTable LoadCSV(std::string_view path);
    // The same for an asset already loaded.
    static CSVTable LoadCSV(const TextAsset& asset);

    // Pairs each header with the field at the same position; std::out_of_range when there are
    // fewer fields than headers. Fields past the last header are dropped.
    static CSVRecord CreateRecord(const std::vector<std::string>& headers,
                                  const std::vector<std::string_view>& fields);

    // The folder all asset paths are relative to: the game's one assets root
    // (numbers/AssetsRoot.h), BZ_ASSETS_DIR until set. Tests point it at their fixtures.
    static void SetAssetsRoot(std::filesystem::path root);
    static const std::filesystem::path& AssetsRoot();
    // The file an asset path names.
    static std::filesystem::path ResolveAsset(std::string_view path);
    // Reads the file of an asset path; throws CsvError (MissingAsset, NotText).
    static TextAsset ReadTextAsset(std::string_view path);
};

}  // namespace bz
