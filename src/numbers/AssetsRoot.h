// The one folder the shipped assets are read from: tables, templates, atlases, sounds, config.
#pragma once

#include <filesystem>

namespace bz {

// The build's assets folder until something else is set; ResetProcessState puts it back.
const std::filesystem::path& GameAssetsRoot();
void SetGameAssetsRoot(std::filesystem::path root);

}  // namespace bz
