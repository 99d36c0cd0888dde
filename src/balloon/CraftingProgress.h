// The balloon level's progress bar: the shell's bar with an outline that flashes on each snap
// and thresholds along it whose stars light up as the path grows.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "shell/widgets/ProgressBar.h"

namespace bz {

class Image;
class Node;

class CraftingProgress final : public ProgressBar {
public:
    struct Scale {
        Node* object = nullptr;
        float fillAmount = 0.0f;
    };

    Image* _Outline = nullptr;
    // Rising thresholds; each object sits on the bar at its fill.
    std::vector<Scale> _Scales;

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float p) { UpdateFill(p); }
    glm::vec3 GetFlagPos() const;
    Image* GetOutline() const { return _Outline; }
    Node* GetFlag() const { return _Flag; }
    // The last threshold reached: -1 below the first, the last index above them all.
    int GetScaleFilledIndex() const;

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    // The template gives the thresholds as two lists: objects and their fills.
    std::vector<Node*> scaleObjects;
    std::vector<float> scaleFills;
};

}  // namespace bz
