// The editor's command-line mode: save one level from a point list and a path, or re-render
// every snapshot from the level files, with no window.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace bz {

// "x,y;x,y;..." board positions (logical pixels from the board centre, y up). Nothing when a
// pair is not two numbers; `error` then says which.
std::optional<std::vector<glm::vec2>> ParsePoints(std::string_view text, std::string& error);

struct HeadlessSave final {
    int level = 1;
    std::string points;
    std::string path;
    float radius = 1.0f;
    std::filesystem::path assetsDir;
};

// Places the points, types the path and presses Save, as an author would in the panel.
// 0 when the level was written; 1 when the editor refused or failed (the reason on err).
int RunHeadlessSave(const HeadlessSave& job, std::ostream& out, std::ostream& err);
// Every <assets>/Json/level_N.json is loaded and its snapshot drawn again (with the file's own
// thickness). 0 when all were written.
int RenderAllSnapshots(const std::filesystem::path& assetsDir, std::ostream& out,
                       std::ostream& err);

}  // namespace bz
