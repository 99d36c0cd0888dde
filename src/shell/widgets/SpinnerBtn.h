// A reward button's swinging arrow: it sweeps from -30 to +30 degrees and back, and the sector
// under it picks one of the options.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"

namespace bz {

class Node;

class SpinnerBtn final : public Component {
public:
    Node* _Arrow = nullptr;
    std::vector<Node*> _Options;  // only their number counts
    float _Speed = 60.0f;         // degrees per second

    float Rotation() const { return rotation; }
    void SetRotation(float d) { UpdateRotation(d); }
    void UpdateRotation(float d);
    // Sector under the arrow, numbered from the -30 degree end; exactly +30 counts as 0.
    int GetOption() const;
    void Trigger();
    int Halt();
    bool IsActive() const { return isActive; }
    void AddOnOptionSwitchListener(std::function<void(int)> listener) {
        onOptionSwitchListener = std::move(listener);
    }

    void Update() override;
    void Load(TemplateReader& reader) override;

private:
    std::function<void(int)> onOptionSwitchListener;
    float rotation = 0.0f;
    bool isActive = false;
    bool isClockwise = true;
    int prevOption = 0;
};

}  // namespace bz
