// The engine's log: spdlog to stderr and to a file in the app data folder.
#pragma once

#include <filesystem>
#include <string>

namespace bz {

// Installs the default logger: stderr plus <dataDir>/logs/balloonzoo.log (rotating). An empty
// dataDir logs to stderr only. Safe to call again (replaces the logger).
void InitLog(const std::filesystem::path& dataDir, const std::string& level = "info");

}  // namespace bz
