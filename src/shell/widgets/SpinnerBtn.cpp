/*
 * Swings an arrow and turns its angle into an option index. Trigger starts the swing, Update moves
 * the angle, and UpdateRotation reports a changed sector to the listener. Halt stops the swing and
 * returns the sector reached.
 */
#include "shell/widgets/SpinnerBtn.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {

void SpinnerBtn::UpdateRotation(float d) {
    rotation = d;
    if (_Arrow) {
        _Arrow->SetRotation(glm::angleAxis(glm::radians(d), glm::vec3(0.0f, 0.0f, 1.0f)));
    }
    if (isActive) {
        const int option = GetOption();
        if (option != prevOption) {
            prevOption = option;
            if (onOptionSwitchListener) {
                onOptionSwitchListener(option);
            }
        }
    }
}

int SpinnerBtn::GetOption() const {
    const int n = static_cast<int>(_Options.size());
    if (n == 0) {
        return 0;
    }
    // With 3 options a sector is 20 degrees: rotation 0 gives 30 / 20 = 1.5, so option 1.
    const float sector = 60.0f / static_cast<float>(n);
    return static_cast<int>(std::fmod((rotation + 30.0f) / sector, static_cast<float>(n)));
}

void SpinnerBtn::Trigger() {
    // Reset before isActive is set, so a halted spinner centres its arrow without calling the
    // listener.
    UpdateRotation(0.0f);
    isActive = true;
}

int SpinnerBtn::Halt() {
    isActive = false;
    return GetOption();
}

void SpinnerBtn::Update() {
    if (!isActive) {
        return;
    }
    const float step = _Speed * GetWorld().GetTime().deltaTime;
    float next = rotation + (isClockwise ? step : -step);
    // The side sets the direction instead of flipping it, so an arrow still past the end after a
    // short frame keeps heading back.
    if (next >= 30.0f) {
        isClockwise = false;
    } else if (next <= -30.0f) {
        isClockwise = true;
    }
    UpdateRotation(next);
}

void SpinnerBtn::Load(TemplateReader& reader) {
    reader.Bind("_Arrow", _Arrow);
    reader.Bind("_Options", _Options);
    reader.Read("_Speed", _Speed);
}

}  // namespace bz
