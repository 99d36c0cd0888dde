// A progress bar: a filled image, an end marker that follows the fill and a percentage label.
#pragma once

#include "engine/Component.h"

namespace bz {

class Image;
class Node;
class Text;

enum class FlagAxis : int { X = 0, Y = 1 };

class ProgressBar : public Component {
public:
    Image* _Filler = nullptr;
    Node* _Flag = nullptr;
    Text* _Label = nullptr;
    FlagAxis axis = FlagAxis::X;

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float p) { UpdateFill(p); }
    // Clamps p to [0, 1] and moves the filler, the flag and the label with it.
    void UpdateFill(float p);

    void Load(TemplateReader& reader) override;

protected:
    float fillAmount = 0.0f;
};

}  // namespace bz
