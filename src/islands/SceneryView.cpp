/*
 * Turns and zooms the motion camera while the window is open. Opening connects the input signals
 * and records the camera's local position; drags then rotate the camera's parent node, the pivot,
 * and pinches scale the recorded position. Closing disconnects the input, puts the position back
 * at once and lets a tween unwind the pivot. The angle and the scale count from that opening, so
 * both start afresh each time.
 */
#include "islands/SceneryView.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

void SceneryView::Awake() {
    // The guard keeps a second Awake from binding the back button twice, which could run its
    // handler twice per click.
    if (bound) {
        return;
    }
    bound = true;
    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnBack, [this] { OnBackBtnClick(); });
    camera = ui.GetCamera(UILayer::CAMERA_MOTION);
}

void SceneryView::OnWindowOpen() {
    // The camera may not have existed at Awake, so each opening looks again while it is null.
    if (!camera) {
        camera = UIManager::Instance().GetCamera(UILayer::CAMERA_MOTION);
    }
    Input& input = GetWorld().GetInput();
    fingerUpdate = input.onFingerUpdate.Connect([this](Finger& finger) { OnUpdate(finger); });
    gesture = input.onGesture.Connect([this](const std::vector<Finger*>& f) { OnZoom(f); });
    // Reopened while the pivot still turns back: finish the turn so the view starts straight.
    restore.Kill(true);
    rotation = 0.0f;
    scale = 1.0f;
    if (camera) {
        // Zoom multiplies this fixed start position, not the current one, so steps do not pile up
        // rounding errors and closing can restore it exactly.
        oriPos = camera->GetNode().LocalPosition();
    }
}

void SceneryView::OnWindowClose() {
    fingerUpdate.Reset();
    gesture.Reset();
    if (!camera) {
        return;
    }
    Node& cameraNode = camera->GetNode();
    cameraNode.SetLocalPosition(oriPos);
    Node* pivot = cameraNode.Parent();
    if (!pivot) {
        return;
    }
    // Back through the whole angle turned, not the shortest way round.
    Ref<Node> pivotRef(pivot);
    // After 540 degrees of dragging the pivot unwinds all 540, not just the 180 that remain
    // visible. The callback captures only the node reference, not this, and checks it on each step
    // because the pivot may be destroyed during the turn.
    restore = DoValue(*pivot, rotation, 0.0f, RESTORE_SECONDS, [pivotRef](float degrees) {
        if (pivotRef.Valid()) {
            pivotRef->SetLocalRotation(
                glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
        }
    });
    rotation = 0.0f;
    scale = 1.0f;
}

void SceneryView::OnDestroy() {
    fingerUpdate.Reset();
    gesture.Reset();
}

void SceneryView::ApplyRotation(float degrees) {
    if (!camera) {
        return;
    }
    if (Node* pivot = camera->GetNode().Parent()) {
        pivot->SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
}

void SceneryView::OnUpdate(Finger& finger) {
    if (!finger.set) {
        return;
    }
    const float width = GetWorld().ScreenSize().x;
    if (width <= 0.0f) {
        return;
    }
    // A drag across the whole width turns 240 degrees whatever the resolution: 270 pixels on a
    // 1080 pixel screen add 270 * 240 / 1080 = 60. The sum is not wrapped at 360, which the
    // unwinding on close relies on.
    rotation += finger.ScreenDelta().x * MAX_ROTATION_PER_SWIPE / width;
    ApplyRotation(rotation);
}

void SceneryView::OnZoom(const std::vector<Finger*>& fingers) {
    if (fingers.size() < 2 || !fingers[0] || !fingers[1] || !fingers[0]->set) {
        return;
    }
    const float previous =
        glm::length(fingers[0]->lastScreenPosition - fingers[1]->lastScreenPosition);
    const float current = glm::length(fingers[0]->screenPosition - fingers[1]->screenPosition);
    // A zero distance would divide by zero or bring the scale to nothing.
    if (current <= 0.0f || previous <= 0.0f) {
        return;
    }
    // Spreading the fingers brings the camera nearer: from 200 to 250 pixels apart at scale 1
    // gives 200 / 250 = 0.8 of the start distance. A step that would leave the range is dropped,
    // not clamped, so the last accepted scale stays.
    const float s = previous / current * scale;
    if (s > MAX_SCALE || s < MIN_SCALE) {
        return;
    }
    scale = s;
    if (camera) {
        camera->GetNode().SetLocalPosition(oriPos * s);
    }
}

void SceneryView::OnBackBtnClick() {
    AnalyticsService().DesignEvent("Scenery_Back", "Click");
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::SceneryView);
    ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
    ui.OpenWindow(WindowID::MenuView, UILayer::OVERLAY);
    // Sent last, once this window has been told to close and the other two to open.
    MessageBus::Instance().Publish(Messages::PlanetUITapListenerChange{true});
}

void SceneryView::Load(TemplateReader& reader) {
    reader.Bind("_BtnBack", _BtnBack);
}

}  // namespace bz
