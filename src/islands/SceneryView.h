// The scenery screen: the board and menu step aside and the player turns the island with one
// finger and zooms with two; closing puts the camera back.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/Signal.h"
#include "engine/Tween.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Camera;
struct Finger;

class SceneryView final : public GuiWindow {
public:
    Button* _BtnBack = nullptr;

    static constexpr float MAX_ROTATION_PER_SWIPE = 240.0f;
    static constexpr float MIN_SCALE = 0.3f;
    static constexpr float MAX_SCALE = 2.0f;
    static constexpr float RESTORE_SECONDS = 0.5f;

    void OnWindowOpen() override;
    void OnWindowClose() override;
    void OnBackBtnClick();
    void OnUpdate(Finger& finger);
    void OnZoom(const std::vector<Finger*>& fingers);

    float Rotation() const { return rotation; }
    float Scale() const { return scale; }
    glm::vec3 OriPos() const { return oriPos; }
    Camera* GetCamera() const { return camera; }

    void Awake() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    void ApplyRotation(float degrees);

    Camera* camera = nullptr;
    glm::vec3 oriPos{0.0f};
    float rotation = 0.0f;
    float scale = 1.0f;
    Subscription fingerUpdate;
    Subscription gesture;
    Tween restore;
    bool bound = false;
};

}  // namespace bz
