/*
 * Builds the node tree the editor works on and hands its cameras, balloon group and board to a
 * SceneEditor component. The component types are registered before nodes start using them. Both
 * cameras look at layer 1 from z = -1000, but the capture camera waits inactive.
 */
#include "EditorScene.h"

#include "SceneEditor.h"
#include "balloon/BalloonMarkers.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MediaComponents.h"

namespace bz {

SceneEditor& BuildEditorScene(World& world, const std::filesystem::path& assetsDir,
                              Renderer* renderer) {
    RegisterRenderComponents();
    RegisterBalloonComponents();
    world.SetScreenSize({BalloonBoard::Width, BalloonBoard::Height});

    Node& scene = world.CreateNode("SceneEditor");
    scene.AddComponent<RenderLayer>().layer = 1;

    Node& boardCam = scene.CreateChild("BoardCamera");
    boardCam.SetLocalPosition({0.0f, 0.0f, -1000.0f});
    Camera& cam = boardCam.AddComponent<Camera>();
    cam.layer = 1;
    cam.orthographic = true;
    // Half the board's height: with the screen set to the board's size above, one unit covers one
    // logical pixel, so a tap's offset from the screen centre is already a board position.
    cam.orthographicSize = BalloonBoard::Height * 0.5f;
    cam.clearColor = Color{0.95f, 0.96f, 0.98f, 1.0f};

    Node& captureCam = scene.CreateChild("CaptureCamera");
    // WriteSnapshot switches this camera on just for its draw.
    captureCam.SetActive(false);
    captureCam.SetLocalPosition({CaptureFrame::CentreX, CaptureFrame::CentreY, -1000.0f});
    Camera& capture = captureCam.AddComponent<Camera>();
    capture.layer = 1;
    capture.orthographic = true;
    capture.orthographicSize = CaptureFrame::HalfSize;

    Node& group = scene.CreateChild("BalloonGroup");

    Node& canvas = CreateCanvas(world, "EditorCanvas", 2);
    Node& board = canvas.CreateChild("Board");
    board.EnsureRect();
    // Anchors at opposite corners with a zero size delta stretch the board over the whole canvas.
    board.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    board.SetSizeDelta({0.0f, 0.0f});

    SceneEditor& editor = scene.AddComponent<SceneEditor>();
    editor._Camera = &cam;
    editor._CaptureCamera = &capture;
    editor._BalloonGroup = &group;
    editor._Board = &board;
    editor.SetAssetsDir(assetsDir);
    editor.SetRenderer(renderer);
    return editor;
}

}  // namespace bz
