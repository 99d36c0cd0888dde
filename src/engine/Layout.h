// Lists on screen: a vertical layout group that stacks its children from the top, and a
// scroll view that drags its content with momentum inside a clipping viewport.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Ui.h"

namespace bz {

class Node;

// Stacks the active children top to bottom, centred, with padding and spacing, and makes the
// node as tall as they need. Children are anchored to the top centre.
class VerticalLayoutGroup final : public Component {
public:
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    float spacing = 0.0f;
    // When set, the node's height follows its children.
    bool fitHeight = true;

    // Lays the children out now (also done every late update).
    void Rebuild();
    // Height the children need, padding included.
    float PreferredHeight() const;

    void LateUpdate() override { Rebuild(); }
    void Load(TemplateReader& reader) override;
};

// Sits on the viewport (which clips with a RectMask); _Content is a child anchored to the
// viewport's top. A drag moves the content, a release keeps its speed and slows down; the
// content never leaves its range.
class ScrollRect final : public Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
public:
    Node* _Content = nullptr;
    // Share of the speed kept after one second.
    float decelerationRate = 0.135f;
    // Speed below which the content stops, in pixels per second.
    float stopSpeed = 8.0f;

    // 0 at the top; grows as the content moves up.
    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    float MaxOffset() const;
    float Velocity() const { return velocity_; }
    bool Dragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void Update() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    float velocity_ = 0.0f;
    bool dragging_ = false;
    float dragTime_ = 0.0f;
    float dragMoved_ = 0.0f;
};

}  // namespace bz
