// The editor's Dear ImGui panel over the board: the mode buttons with their captions, the
// path input, thickness and level number, save, load, clear, step back, and the log.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace bz {

class HeadlessRenderer;
class SceneEditor;
class World;

// Screen rectangle of a control in logical pixels (top-left origin).
struct PanelRect final {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One panel over one editor; Draw() runs inside an ImGui frame.
class EditorPanel final {
public:
    explicit EditorPanel(SceneEditor& editor);
    void Draw();
    // The path input's text (set from the editor after a load).
    std::string pathText;
    // Where each button and input was drawn last frame, by its label ("Save", "Path", ...).
    std::optional<PanelRect> Rect(const std::string& label) const;

private:
    void Remember(const std::string& label);
    SceneEditor& editor_;
    std::map<std::string, PanelRect> rects_;
};

// The panel drawn on the headless renderer, with a scripted mouse and keyboard: how the tests
// and the screenshot drive it. Owns the ImGui context while it lives.
class HeadlessPanel final {
public:
    HeadlessPanel(World& world, SceneEditor& editor, HeadlessRenderer& renderer);
    ~HeadlessPanel();
    HeadlessPanel(const HeadlessPanel&) = delete;
    HeadlessPanel& operator=(const HeadlessPanel&) = delete;

    // Steps the world one frame and draws it with the panel over it.
    void Frame();
    // Presses the control whose label starts with `label`; false if there is none.
    bool Click(const std::string& label);
    // Clicks the path input, types text and presses Enter.
    bool TypePath(const std::string& text);
    bool Screenshot(const std::string& file);
    EditorPanel& Panel() { return panel_; }

private:
    World& world_;
    HeadlessRenderer& renderer_;
    EditorPanel panel_;
};

// Opens the editor window; returns the exit status.
int RunEditorWindow(const std::filesystem::path& assetsDir, int level);
// Draws the editor with its panel, level `level` loaded, on the headless renderer to a PNG.
int PanelScreenshot(const std::filesystem::path& assetsDir, int level, const std::string& file,
                    std::ostream& err);

}  // namespace bz
