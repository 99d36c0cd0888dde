// Builds the editor's scene in a world: the board camera and the capture camera on the balloon
// layer, the preview balloon group, and the board canvas the point markers go on.
#pragma once

#include <filesystem>

namespace bz {

class Renderer;
class SceneEditor;
class World;

// The capture camera frames the board's play area: a square around its middle, a little
// wider than the area is high, so every level fills its snapshot the same way.
struct CaptureFrame final {
    static constexpr float CentreX = 0.0f;
    static constexpr float CentreY = -80.0f;
    static constexpr float HalfSize = 560.0f;
};

// Registers the components, builds the scene and returns its editor (files go to assetsDir,
// snapshots are drawn by renderer).
SceneEditor& BuildEditorScene(World& world, const std::filesystem::path& assetsDir,
                              Renderer* renderer);

}  // namespace bz
