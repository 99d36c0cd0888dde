// The editor's Dear ImGui panel over the board: the mode buttons with their captions, the
// path input, thickness and level number, save, load, clear, step back, and the log.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace bz {

class SceneEditor;

// One panel over one editor; Draw() runs inside an ImGui frame.
class EditorPanel final {
public:
    explicit EditorPanel(SceneEditor& editor);
    void Draw();
    // The path input's text (set from the editor after a load).
    std::string pathText;

private:
    SceneEditor& editor_;
    size_t seenLog_ = 0;
};

// Opens the editor window; returns the exit status.
int RunEditorWindow(const std::filesystem::path& assetsDir, int level);
// Draws the editor with its panel, level `level` loaded, on the headless renderer to a PNG.
int PanelScreenshot(const std::filesystem::path& assetsDir, int level, const std::string& file,
                    std::ostream& err);

}  // namespace bz
