/*
 * Takes a camera under this node and gives it a local pose and a perspective lens, so that turning
 * the node carries the camera around it. Load has to come first: values read later do not reach a
 * camera that was already adopted.
 */
#include "islands/IslandCameraRig.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/render/Camera.h"

namespace bz {

void IslandCameraRig::Adopt(Camera& camera) {
    Node& node = camera.GetNode();
    if (node.Parent() == &GetNode()) {
        return;
    }
    node.SetParent(&GetNode(), false);
    // Set after the change of parent, because the pose is relative to this node.
    node.SetLocalPosition(_CameraPosition);
    node.SetLocalEulerAngles(_CameraRotation);
    node.SetLocalScale(glm::vec3(1.0f));
    camera.orthographic = false;
    camera.fieldOfView = _FieldOfView;
    // Without a colour in the template, the camera keeps its own.
    if (_ClearColor) {
        camera.clearColor = _ClearColor;
    }
}

void IslandCameraRig::Load(TemplateReader& reader) {
    reader.Read("_CameraPosition", _CameraPosition);
    reader.Read("_CameraRotation", _CameraRotation);
    reader.Read("_FieldOfView", _FieldOfView);
    if (reader.Has("_ClearColor")) {
        Color c;
        reader.Read("_ClearColor", c);
        _ClearColor = c;
    }
}

}  // namespace bz
