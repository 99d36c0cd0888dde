/*
 * Turns relative asset names into paths under one root folder and reads files as whole strings.
 * Exists and ReadText both go through Resolve, so a name it refuses counts as absent and never
 * reaches the file system. The root is kept outside this class, and Resolve asks for it on each
 * call, so SetRoot applies to later lookups.
 */
#include "engine/Assets.h"

#include <fstream>
#include <sstream>

#include "numbers/AssetsRoot.h"

namespace bz {

const std::filesystem::path& Assets::Root() {
    return GameAssetsRoot();
}

void Assets::SetRoot(std::filesystem::path root) {
    SetGameAssetsRoot(std::move(root));
}

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path,
                                                     std::string_view extension) {
    const std::filesystem::path relative{std::string(path)};
    if (path.empty() || relative.is_absolute() || relative.has_root_name()) {
        return std::nullopt;
    }
    // Asset names never leave the assets folder.
    for (const auto& part : relative) {
        // Whole path components are compared: "a/../b" is refused although it would stay inside,
        // while "a..b" passes.
        if (part == "..") {
            return std::nullopt;
        }
    }
    std::filesystem::path full = Root() / relative;
    // Appends with no separator or dot, so the extension brings its own: "Prefabs/Menu" and
    // ".json" give "Prefabs/Menu.json".
    full += std::string(extension);
    return full;
}

bool Assets::Exists(std::string_view path, std::string_view extension) {
    auto full = Resolve(path, extension);
    // With an error_code, a failing file system query returns false instead of throwing.
    std::error_code ec;
    return full && std::filesystem::is_regular_file(*full, ec);
}

std::optional<std::string> Assets::ReadText(std::string_view path, std::string_view extension) {
    auto full = Resolve(path, extension);
    if (!full) {
        return std::nullopt;
    }
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets a fail bit on the output stream only, so it is returned as an empty
    // string, not as nullopt.
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

}  // namespace bz
