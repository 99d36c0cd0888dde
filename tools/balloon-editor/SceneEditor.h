// The balloon level editor's scene logic: points tapped onto a board, the typed solution path,
// the folded-balloon preview, and saving a level file with its 512 x 512 snapshot.
//
// Files go to <assets>/Json/level_N.json and <assets>/Snapshot/level_N.png, where <assets> is
// the project's assets folder or --assets DIR. The panel (EditorPanel) and the command line
// both drive this one class, so a scripted save is exactly the panel's Save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "balloon/BalloonGroupData.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Signal.h"

namespace bz {

class BalloonTemplate;
class Camera;
class Renderer;
struct Finger;

enum class SceneEditState : int32_t { Idle = 0, EditNode = 1, Preview = 2 };

class SceneEditor final : public Component {
public:
    // Below the assets folder (the game reads "Json/level_N" and "Snapshot/level_N").
    static constexpr const char* JSON_PATH = "Json/";
    static constexpr const char* SNAPSHOT_PATH = "Snapshot/";
    static constexpr int RES_WIDTH = 512;
    static constexpr int RES_HEIGHT = 512;

    // Captions of the mode buttons (an English gloss is shown beside them by the panel).
    static constexpr const char* EditNodeIdle = "编辑节点";       // edit points
    static constexpr const char* EditNodeActive = "编辑节点中...";  // editing points...
    static constexpr const char* PreviewIdle = "预览";            // preview
    static constexpr const char* PreviewActive = "预览中...";      // previewing...
    // Errors of LoadExisting.
    static constexpr const char* NoFolder = "路径不存在";    // the folder does not exist
    static constexpr const char* NoFile = "配置文件不存在";  // the level file does not exist

    Camera* _Camera = nullptr;
    Camera* _CaptureCamera = nullptr;
    Node* _BalloonGroup = nullptr;
    Node* _Board = nullptr;
    float _Radius = 1.0f;
    int32_t _Level = 1;

    struct LogLine final {
        bool error = false;
        std::string text;
    };

    void EditNode();
    void Preview();
    void PrevStep();
    // False when refused (preview on, or a path that breaks an invariant) or a file failed.
    bool Save();
    void ClearNodes();
    // False when the folder or the file is missing or the file is broken (logged).
    bool LoadExisting();
    void OnTap(Finger& finger);
    void OnLineOrderInputComplete(std::string_view content);
    std::vector<BalloonTemplate*> GenerateSegments();
    static std::vector<int32_t> GetNeighbours(const std::vector<int32_t>& path, int32_t pointId);
    BalloonTemplate* GetIfContainsSegment(int32_t currIdx, int32_t nxtIdx) const;
    static glm::vec2 OffsetScreen(glm::vec2 screenPos, glm::vec2 screenSize);

    // Places a marker at a board position (what a tap in the EditNode state does).
    void AddPoint(glm::vec2 boardPos);
    // Renders the capture camera into the snapshot of level _Level; false on failure.
    bool WriteSnapshot();

    SceneEditState EditState() const { return editState; }
    const char* EditNodeCaption() const;
    const char* PreviewCaption() const;
    const std::vector<int32_t>& LineOrder() const { return lineOrder; }
    // The path as the input shows it ("0,1,2").
    std::string LineOrderText() const;
    size_t PointCount() const;
    glm::vec3 PointPosition(size_t i) const;
    const BalloonGroupData& SaveData() const { return saveData; }
    const std::vector<LogLine>& Log() const { return log; }
    size_t PreviewPieceCount() const;

    void SetAssetsDir(std::filesystem::path dir) { assetsDir = std::move(dir); }
    const std::filesystem::path& AssetsDir() const { return assetsDir; }
    std::filesystem::path LevelFile() const;
    std::filesystem::path SnapshotFile() const;
    // The renderer that draws snapshots (the window's, or the headless one).
    void SetRenderer(Renderer* r) { renderer = r; }

    void OnEnable() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    void DestroyPreview();
    void Info(std::string text);
    void Error(std::string text);

    std::vector<Ref<Node>> pointList;
    SceneEditState editState = SceneEditState::Idle;
    std::vector<int32_t> lineOrder;
    BalloonGroupData saveData;
    std::map<std::string, Ref<BalloonTemplate>> segmentDict;
    std::vector<LogLine> log;
    std::filesystem::path assetsDir;
    Renderer* renderer = nullptr;
    Subscription tapSub;
};

}  // namespace bz
