// What a tutorial hint points at: named places that screens compute (the balloon marker to
// bend to next), and the hint panel's settings from the window template.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/RectTransform.h"

namespace bz {

class Node;
class Text;

// Places a screen computes itself, by name, as screen rects (UI space): the balloon window
// gives the marker to bend to next ("BalloonNext") and the point the balloon stands on
// ("BalloonAnchor"). A hint refers to them as "@BalloonNext".
class GuideTargets final {
public:
    GuideTargets() = delete;
    using Provider = std::function<std::optional<Rect>()>;

    // Replaces any provider of that name; providers live for the whole run.
    static void Set(std::string name, Provider provider);
    // Empty when nobody provides the name or the provider has nothing now.
    static std::optional<Rect> Find(std::string_view name);
};

// Where a hint's caption bubble goes: beside the hole with room left for the hand, or at one of
// two heights, whichever is farther from the hole (over a scene the hand moves across).
enum class BubbleDock { Auto, Away };

// One hint panel: what it points at and how, set in the template. The panel's own children
// are the hand, the caption bubble and its text.
class GuideHint final : public Component {
public:
    // A window path ("MergeView/_BuildingBtn") or "@Name" of GuideTargets. Empty: the caption
    // alone, in the middle of the screen.
    std::string _Target;
    // Set for a drag: the hand slides from here to _Target, again and again.
    std::string _DragFrom;
    // Touches outside the lit hole are held back; the hole passes them on to the control.
    bool _BlockOutside = true;
    float _HolePadding = 24.0f;
    float _DimAlpha = 0.62f;
    // With nothing to point at (the balloon window left for the board), show nothing at all
    // rather than the caption alone.
    bool _HideWithoutTarget = false;
    // Away: at _BubbleLowY or _BubbleHighY.
    BubbleDock _BubbleDock = BubbleDock::Auto;
    float _BubbleLowY = 440.0f;
    float _BubbleHighY = 1380.0f;
    // Auto: the room between the hole and the bubble, where the hand goes.
    float _BubbleGap = 200.0f;
    Node* _Hand = nullptr;
    Node* _Bubble = nullptr;
    Text* _Caption = nullptr;

    void Load(TemplateReader& reader) override;
};

}  // namespace bz
