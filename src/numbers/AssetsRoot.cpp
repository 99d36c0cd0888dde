/*
 * Keeps the asset folder in one function-local static, starting at BZ_ASSETS_DIR or, without that
 * macro, at the relative path "assets"; first use also registers the process reset that restores
 * this default.
 */
#include "numbers/AssetsRoot.h"

#include "numbers/ProcessState.h"

namespace bz {
namespace {

std::filesystem::path DefaultRoot() {
#ifdef BZ_ASSETS_DIR
    return BZ_ASSETS_DIR;
#else
    return "assets";
#endif
}

std::filesystem::path& RootPath() {
    static std::filesystem::path root = DefaultRoot();
    static const bool registered =
        (AddProcessReset(&root, [] { root = DefaultRoot(); }), true);
    (void)registered;
    return root;
}

}  // namespace

const std::filesystem::path& GameAssetsRoot() {
    return RootPath();
}

void SetGameAssetsRoot(std::filesystem::path root) {
    RootPath() = std::move(root);
}

}  // namespace bz
