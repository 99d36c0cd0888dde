#include "EditorCommands.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <fstream>
#include <ostream>
#include <regex>

#include "EditorScene.h"
#include "SceneEditor.h"
#include "balloon/BalloonGroupData.h"
#include "engine/World.h"
#include "engine/ScreenSize.h"
#include "engine/backend/headless/HeadlessRenderer.h"

namespace bz {

namespace {

bool ParseFloat(std::string_view s, float& out) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() &&
           std::isfinite(out);
}

// Lets the frame end, so that destroyed markers and pieces are gone before the next level.
void EndFrame(World& world) {
    world.Step(1.0f / 60.0f);
}

// The last message the editor logged, for the command line's error line.
std::string LastLog(const SceneEditor& editor) {
    return editor.Log().empty() ? std::string("unknown failure") : editor.Log().back().text;
}

}  // namespace

std::optional<std::vector<glm::vec2>> ParsePoints(std::string_view text, std::string& error) {
    std::vector<glm::vec2> points;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t cut = text.find(';', start);
        const std::string_view pair =
            text.substr(start, cut == std::string_view::npos ? std::string_view::npos
                                                             : cut - start);
        const size_t comma = pair.find(',');
        glm::vec2 p;
        if (comma == std::string_view::npos || !ParseFloat(pair.substr(0, comma), p.x) ||
            !ParseFloat(pair.substr(comma + 1), p.y)) {
            error = fmt::format("point {} \"{}\" is not x,y", points.size(), pair);
            return std::nullopt;
        }
        points.push_back(p);
        if (cut == std::string_view::npos) {
            break;
        }
        start = cut + 1;
    }
    return points;
}

int RunHeadlessSave(const HeadlessSave& job, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto points = ParsePoints(job.points, error);
    if (!points) {
        err << "error: --points: " << error << "\n";
        return 1;
    }
    World world;
    HeadlessRenderer renderer(kLogicalScreenSize);
    SceneEditor& editor = BuildEditorScene(world, job.assetsDir, &renderer.GetRenderer());
    editor._Level = job.level;
    editor._Radius = job.radius;
    editor.EditNode();
    for (const glm::vec2& p : *points) {
        editor.AddPoint(p);
    }
    editor.EditNode();
    const size_t logged = editor.Log().size();
    editor.OnLineOrderInputComplete(job.path);
    if (editor.Log().size() != logged) {
        err << "error: --path: " << LastLog(editor) << "\n";
        return 1;
    }
    if (!editor.Save()) {
        err << "error: " << LastLog(editor) << "\n";
        return 1;
    }
    out << LastLog(editor) << "\n";
    return 0;
}

int RenderAllSnapshots(const std::filesystem::path& assetsDir, std::ostream& out,
                       std::ostream& err) {
    std::vector<int> levels;
    std::error_code ec;
    const std::regex name(R"(level_(\d{1,6})\.json)");
    for (const auto& entry :
         std::filesystem::directory_iterator(assetsDir / SceneEditor::JSON_PATH, ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, m, name)) {
            levels.push_back(std::stoi(m[1].str()));
        }
    }
    if (ec) {
        err << "error: " << SceneEditor::NoFolder << " (" << (assetsDir / SceneEditor::JSON_PATH).string()
            << ")\n";
        return 1;
    }
    std::sort(levels.begin(), levels.end());
    World world;
    HeadlessRenderer renderer(kLogicalScreenSize);
    SceneEditor& editor = BuildEditorScene(world, assetsDir, &renderer.GetRenderer());
    int failures = 0;
    for (const int level : levels) {
        editor._Level = level;
        if (!editor.LoadExisting()) {
            err << "error: level " << level << ": " << LastLog(editor) << "\n";
            ++failures;
            continue;
        }
        // The picture keeps the thickness the level was saved with.
        std::ifstream in(editor.LevelFile(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        editor._Radius = ParseLevel(text).data->Radius;
        EndFrame(world);
        editor.GenerateSegments();
        if (!editor.WriteSnapshot()) {
            err << "error: level " << level << ": " << LastLog(editor) << "\n";
            ++failures;
        } else {
            out << "rendered " << editor.SnapshotFile().string() << "\n";
        }
        editor.ClearNodes();
        EndFrame(world);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace bz
