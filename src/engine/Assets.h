// Asset lookup: a path without extension below the assets root ("Prefabs/Windows/MenuView").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bz {

class Assets final {
public:
    Assets() = delete;

    // The game's one assets root (numbers/AssetsRoot.h), shared with the table loader.
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    // assets/<path><extension>; nullopt for absolute paths or paths that climb out with "..".
    static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                        std::string_view extension);
    static bool Exists(std::string_view path, std::string_view extension);
    // Whole file as text; nullopt if missing or unreadable.
    static std::optional<std::string> ReadText(std::string_view path, std::string_view extension);
};

}  // namespace bz
