/*
 * Keeps the markers, the typed path and the balloon pieces of one level, and turns them into a
 * level file and a picture. Taps and LoadExisting add markers through AddPoint, and a marker's
 * index in pointList is the number the path in lineOrder uses for it. GenerateSegments makes a
 * piece for each edge of the path and keeps it in segmentDict, which Preview and Save both empty
 * first. Save checks the level before it makes pieces or writes files, then writes the JSON and
 * last the snapshot.
 */
#include "SceneEditor.h"

#include <charconv>
#include <fmt/format.h>
#include <fstream>
#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>
#include <system_error>

#include "balloon/BalloonMarkers.h"
#include "balloon/BalloonTemplate.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "shell/windows/ResourcePool.h"

namespace bz {

namespace {

// Writes beside the target and renames, so a failed write never leaves half a level behind.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text) {
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and needs no copy.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, since Windows may refuse to rename
        // a file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out errors on bytes still in the buffer, such as a full disk, while
        // the old file is still untouched.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The clean-up reuses ec and its result is ignored: the rename has already failed, so the
        // answer is false either way.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

void SceneEditor::Load(TemplateReader& reader) {
    reader.Bind("_Camera", _Camera);
    reader.Bind("_CaptureCamera", _CaptureCamera);
    reader.Bind("_BalloonGroup", _BalloonGroup);
    reader.Bind("_Board", _Board);
    reader.Read("_Radius", _Radius);
    reader.Read("_Level", _Level);
}

void SceneEditor::OnEnable() {
    // The lambda holds a raw this, so the subscription is kept in tapSub and dropped in OnDisable;
    // a disabled editor gets no taps.
    tapSub = GetNode().GetWorld().GetInput().onFingerTap.Connect([this](Finger& f) { OnTap(f); });
}

void SceneEditor::OnDisable() {
    tapSub.Reset();
}

void SceneEditor::Info(std::string text) {
    // Logged before the push, because the next line moves the text away.
    spdlog::info("{}", text);
    log.push_back({false, std::move(text)});
}

void SceneEditor::Error(std::string text) {
    spdlog::error("{}", text);
    log.push_back({true, std::move(text)});
}

const char* SceneEditor::EditNodeCaption() const {
    return editState == SceneEditState::EditNode ? EditNodeActive : EditNodeIdle;
}

const char* SceneEditor::PreviewCaption() const {
    return editState == SceneEditState::Preview ? PreviewActive : PreviewIdle;
}

// Toggles between Idle and EditNode. Pressed during a preview it goes straight to EditNode, not to
// Idle, because the state is still Preview when the new one is chosen.
void SceneEditor::EditNode() {
    // Leaving the preview this way drops its pieces too, so the preview caption never lies.
    if (editState == SceneEditState::Preview) {
        DestroyPreview();
    }
    editState = editState == SceneEditState::EditNode ? SceneEditState::Idle
                                                      : SceneEditState::EditNode;
}

// Toggles the preview. A path that names an unknown point is logged and shows no pieces, but the
// state stays Preview, so the next press returns to Idle.
void SceneEditor::Preview() {
    if (editState == SceneEditState::Preview) {
        editState = SceneEditState::Idle;
        DestroyPreview();
        return;
    }
    editState = SceneEditState::Preview;
    DestroyPreview();
    saveData.PointList.clear();
    // The whole path is checked first because GenerateSegments skips bad pairs without a message,
    // and a path of one entry has no pair to look at. With 3 markers, entries 0 to 2 pass and 3 is
    // reported.
    if (auto problem = [&]() -> std::optional<std::string> {
            for (size_t i = 0; i < lineOrder.size(); ++i) {
                if (lineOrder[i] < 0 || static_cast<size_t>(lineOrder[i]) >= PointCount()) {
                    return fmt::format("point {} of the path has no marker", lineOrder[i]);
                }
            }
            return std::nullopt;
        }()) {
        Error("Preview: " + *problem);
        return;
    }
    GenerateSegments();
}

// Moves the origin from the screen's corner to its centre. The halves are whole numbers: a width
// of 1081 gives 540, so x = 600 becomes 60.
glm::vec2 SceneEditor::OffsetScreen(glm::vec2 screenPos, glm::vec2 screenSize) {
    const int halfW = static_cast<int>(screenSize.x) / 2;
    const int halfH = static_cast<int>(screenSize.y) / 2;
    return {screenPos.x - static_cast<float>(halfW), screenPos.y - static_cast<float>(halfH)};
}

void SceneEditor::OnTap(Finger& finger) {
    // Taps over the GUI are dropped, so pressing a panel button in the EditNode state does not
    // also place a marker under it.
    if (!GetNode().ActiveInHierarchy() || finger.isOverGui ||
        editState != SceneEditState::EditNode) {
        return;
    }
    AddPoint(OffsetScreen(finger.screenPosition, GetNode().GetWorld().ScreenSize()));
}

void SceneEditor::AddPoint(glm::vec2 boardPos) {
    if (!_Board) {
        return;
    }
    // A failed instantiation returns before pointList changes, so the numbers of the existing
    // markers stay as they are.
    InstantiateResult r = Instantiate(VisualAnchor::TemplatePath, *_Board);
    if (!r) {
        Error(r.error);
        return;
    }
    r.node->SetName("VisualAnchor");
    r.node->SetLocalPosition(glm::vec3(boardPos, 0.0f));
    if (auto* label = r.node->GetComponent<VisualAnchor>()) {
        // Read before the marker joins pointList, so the count equals the index it is about to
        // get: the first marker shows 0, the fourth shows 3.
        label->SetText(std::to_string(PointCount()));
    }
    pointList.emplace_back(r.node);
}

// Removes the newest marker, from the board and from pointList together so both keep the same
// order. The typed path is not touched and may still name the removed point; Preview checks for
// that.
void SceneEditor::PrevStep() {
    if (editState != SceneEditState::EditNode || !_Board) {
        return;
    }
    // The last live child of the board is the last marker.
    for (size_t i = _Board->ChildCount(); i-- > 0;) {
        Node* child = _Board->Child(i);
        // A destroyed child can still be listed on the board, so those already on their way out
        // are skipped; otherwise two quick steps back could hit the same marker twice.
        if (child && !child->IsDestroying()) {
            child->Destroy();
            break;
        }
    }
    if (!pointList.empty()) {
        pointList.pop_back();
    }
}

// Drops the markers and the pieces built from them. The typed path, the level number and the edit
// state stay, so the caller sets a new path itself, as LoadExisting does.
void SceneEditor::ClearNodes() {
    DestroyPreview();
    for (Ref<Node>& m : pointList) {
        if (m) {
            m->Destroy();
        }
    }
    pointList.clear();
}

// Leaves editState to the callers. Emptying the map matters as much as destroying the nodes: a
// piece still found there would be stacked by GenerateSegments instead of built anew.
void SceneEditor::DestroyPreview() {
    for (auto& [key, piece] : segmentDict) {
        if (piece) {
            piece->GetNode().Destroy();
        }
    }
    segmentDict.clear();
}

size_t SceneEditor::PreviewPieceCount() const {
    size_t n = 0;
    for (const auto& [key, piece] : segmentDict) {
        n += piece.Valid() ? 1 : 0;
    }
    return n;
}

// Reads a comma-separated path into a local list and replaces lineOrder only when every entry is
// good, so a typing error keeps the old path. "0, 1,2" gives 0, 1, 2, while "0,,2" and an empty
// input fail on the empty entry.
void SceneEditor::OnLineOrderInputComplete(std::string_view content) {
    std::vector<int32_t> parsed;
    size_t start = 0;
    while (true) {
        const size_t cut = content.find(',', start);
        std::string_view piece = content.substr(start, cut == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : cut - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) {
            piece.remove_prefix(1);
        }
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) {
            piece.remove_suffix(1);
        }
        int32_t v = 0;
        const auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // from_chars stops at the first character it can't use, so the end pointer must be checked
        // too: "2x" reads 2 but is refused. Numbers beyond 32 bits set ec. Negative ones pass
        // here.
        if (piece.empty() || r.ec != std::errc() || r.ptr != piece.data() + piece.size()) {
            Error(fmt::format("Path not taken: \"{}\" is not a whole number", piece));
            return;
        }
        parsed.push_back(v);
        if (cut == std::string_view::npos) {
            break;
        }
        start = cut + 1;
    }
    lineOrder = std::move(parsed);
}

std::string SceneEditor::LineOrderText() const {
    return fmt::format("{}", fmt::join(lineOrder, ","));
}

size_t SceneEditor::PointCount() const {
    return pointList.size();
}

glm::vec3 SceneEditor::PointPosition(size_t i) const {
    // An index out of range or a marker whose node is gone gives the board's origin instead of a
    // null access.
    const Node* m = i < pointList.size() ? pointList[i].Get() : nullptr;
    return m ? m->LocalPosition() : glm::vec3(0.0f);
}

std::vector<int32_t> SceneEditor::GetNeighbours(const std::vector<int32_t>& path,
                                                int32_t pointId) {
    return bz::GetNeighbours(path, pointId);
}

BalloonTemplate* SceneEditor::GetIfContainsSegment(int32_t currIdx, int32_t nxtIdx) const {
    if (auto key = FindEdgeKey(segmentDict, currIdx, nxtIdx)) {
        const Ref<BalloonTemplate>& piece = segmentDict.at(*key);
        // A key whose piece has been destroyed counts as no piece, the same null as for an unknown
        // edge.
        return piece.Valid() ? piece.Get() : nullptr;
    }
    return nullptr;
}

// Walks the path pair by pair and returns one entry for each pair that has markers. A repeated
// edge reuses its piece with a higher stacking number: 0,1,2,0,1 gives four entries but three
// pieces, the 0-1 piece coming first and last. Pieces left from an earlier call would be stacked
// again, so callers run DestroyPreview before this.
std::vector<BalloonTemplate*> SceneEditor::GenerateSegments() {
    std::vector<BalloonTemplate*> out;
    // Pieces removed with the board or the preview no longer count.
    std::erase_if(segmentDict, [](const auto& kv) { return !kv.second.Valid(); });
    const Material* material = ResourcePool::Instance().GetMaterial(BalloonTemplate::MaterialName);
    // Starting at 1 gives each step a predecessor; a path with fewer than two entries, or a
    // missing group, yields an empty list.
    for (size_t i = 1; i < lineOrder.size() && _BalloonGroup; ++i) {
        const int32_t a = lineOrder[i - 1], b = lineOrder[i];
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= PointCount() ||
            static_cast<size_t>(b) >= PointCount()) {
            continue;  // no marker: no piece (Save refuses such a path first)
        }
        BalloonTemplate* piece = GetIfContainsSegment(a, b);
        if (piece) {
            piece->SetStackingNum(piece->StackingNum() + 1);
        } else {
            InstantiateResult r = Instantiate(BalloonTemplate::TemplatePath, *_BalloonGroup);
            piece = r ? r.node->GetComponent<BalloonTemplate>() : nullptr;
            if (!piece) {
                Error(r ? "Balloon template has no BalloonTemplate" : r.error);
                return out;
            }
            const glm::vec3 pa = PointPosition(static_cast<size_t>(a));
            const glm::vec3 pb = PointPosition(static_cast<size_t>(b));
            r.node->SetName(EdgeKey(a, b));
            piece->SetRadius(_Radius);
            // Length is set in multiples of the template's own Y size: markers 300 apart with a
            // unit of 100 give 3. The fallback of 1 avoids dividing by zero.
            const float unit = piece->UnitSize.y > 0.0f ? piece->UnitSize.y : 1.0f;
            piece->SetLength(glm::distance(pa, pb) / unit);
            if (material) {
                piece->SetMaterial(*material);
            }
            // The piece is centred between its markers and turned towards pb; the quarter turn
            // about X then lays its long axis, Y, along that line. LookAt sets the whole rotation,
            // so it has to come before Rotate.
            r.node->SetPosition((pa + pb) * 0.5f);
            r.node->LookAt(pb, glm::vec3(0.0f, 1.0f, 0.0f));
            r.node->Rotate(glm::vec3(90.0f, 0.0f, 0.0f));
            segmentDict[EdgeKey(a, b)] = piece;
        }
        out.push_back(piece);
    }
    return out;
}

std::filesystem::path SceneEditor::LevelFile() const {
    return assetsDir / JSON_PATH / fmt::format("level_{}.json", _Level);
}

std::filesystem::path SceneEditor::SnapshotFile() const {
    return assetsDir / SNAPSHOT_PATH / fmt::format("level_{}.png", _Level);
}

bool SceneEditor::Save() {
    if (editState == SceneEditState::Preview) {
        Error("Save refused: leave the preview first (预览中)");
        return false;
    }
    // Starts from a fresh object, because the segments and Length are added up below and must not
    // carry over from an earlier save.
    saveData = BalloonGroupData{};
    saveData.Id = _Level;
    saveData.Radius = _Radius;
    saveData.Solution = lineOrder;
    for (size_t i = 0; i < PointCount(); ++i) {
        const auto id = static_cast<int32_t>(i);
        // The id is the marker's index, the same number the path uses, and the neighbours are
        // worked out from the path at each save.
        saveData.PointList.push_back({id, PointPosition(i), GetNeighbours(lineOrder, id)});
    }
    // A broken level never replaces a good file: the play screen could not use it.
    if (auto problem = CheckLevel(saveData)) {
        Error(fmt::format("Save refused, level {} not written: {}", _Level, problem->message));
        return false;
    }
    // Fresh pieces, so a second save neither stacks them again nor snapshots a doubled look.
    DestroyPreview();
    for (BalloonTemplate* piece : GenerateSegments()) {
        const Node& node = piece->GetNode();
        saveData.SegmentList.push_back(
            {piece->Length(), piece->Radius(), node.Position(), node.EulerAngles()});
        // An edge passed twice is counted twice, in SegmentList and here: a piece of length 3 adds
        // 6.
        saveData.Length += piece->Length();
    }
    for (size_t i = 0; i < PointCount(); ++i) {
        // A point off the path is only noted in the log; the save goes on.
        if (saveData.PointList[i].Neighbours.empty()) {
            Info(fmt::format("Note: point {} is not on the path", i));
        }
    }
    std::error_code ec;
    // The error code is not read here: if a folder can't be made, the write below fails and is
    // logged.
    std::filesystem::create_directories(assetsDir / JSON_PATH, ec);
    std::filesystem::create_directories(assetsDir / SNAPSHOT_PATH, ec);
    if (!WriteFileAtomically(LevelFile(), ToJsonText(saveData))) {
        Error(fmt::format("Could not write {}", LevelFile().string()));
        return false;
    }
    // Runs after GenerateSegments so the balloon is in the picture. The level file is already in
    // place by now, so a false result can also mean that just the snapshot failed; the log tells
    // which.
    const bool shot = WriteSnapshot();
    Info(fmt::format("Saved level {}: {} points, {} edges, Length {:.1f}{}", _Level,
                     saveData.PointList.size(), saveData.SegmentList.size(), saveData.Length,
                     shot ? "" : " (no snapshot)"));
    return shot;
}

bool SceneEditor::WriteSnapshot() {
    if (!renderer || !_CaptureCamera) {
        Error("No renderer for the snapshot");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(assetsDir / SNAPSHOT_PATH, ec);
    Node& capture = _CaptureCamera->GetNode();
    Node* board = _Camera ? &_Camera->GetNode() : nullptr;
    // The cameras swap for the draw, so the board's view is off while the capture camera renders.
    // Both are put back before the result is looked at, so a failed draw leaves the editor's view
    // working.
    capture.SetActive(true);
    if (board) {
        board->SetActive(false);
    }
    const bool ok = renderer->RenderCameraToPng(GetNode().GetWorld(), *_CaptureCamera,
                                                SnapshotFile().string(), RES_WIDTH, RES_HEIGHT,
                                                true);
    capture.SetActive(false);
    if (board) {
        board->SetActive(true);
    }
    if (!ok) {
        Error(fmt::format("Could not write {}", SnapshotFile().string()));
    }
    return ok;
}

bool SceneEditor::LoadExisting() {
    if (!std::filesystem::is_directory(assetsDir / JSON_PATH)) {
        Error(NoFolder);
        return false;
    }
    if (!std::filesystem::is_regular_file(LevelFile())) {
        Error(NoFile);
        return false;
    }
    std::ifstream in(LevelFile(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const LevelLoad level = ParseLevel(text, fmt::format("{}level_{}", JSON_PATH, _Level));
    if (!level) {
        Error(level.error);  // the board stays as it was
        return false;
    }
    // Cleared only once the file has parsed, and before the first AddPoint, because markers are
    // numbered by the current count: with 3 old ones left, the first loaded point would become 3
    // and the path would no longer fit.
    ClearNodes();
    for (const SnappingPoint& p : level.data->PointList) {
        AddPoint(glm::vec2(p.Position));
    }
    lineOrder = level.data->Solution;
    Info(fmt::format("Loaded level {}: {} points, path {}", _Level, PointCount(),
                     LineOrderText()));
    return true;
}

}  // namespace bz
