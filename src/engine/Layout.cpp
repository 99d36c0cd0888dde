/*
 * Stacks a node's children in a column and scrolls a content node inside its viewport. The column
 * is worked out afresh from the children's rect sizes on each rebuild. Scrolling keeps its
 * position in the content's local y: drag callbacks move it and add up the distance, Update trims
 * that sum to a short time window during the drag, and the release turns it into a velocity that
 * Update then plays out.
 */
#include "engine/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {

// --- VerticalLayoutGroup -------------------------------------------------------------------

void VerticalLayoutGroup::Load(TemplateReader& reader) {
    reader.Read("paddingTop", paddingTop);
    reader.Read("paddingBottom", paddingBottom);
    reader.Read("spacing", spacing);
    reader.Read("fitHeight", fitHeight);
}

float VerticalLayoutGroup::PreferredHeight() const {
    float height = paddingTop + paddingBottom;
    int shown = 0;
    const Node& node = GetNode();
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        const Node* child = node.Child(i);
        if (!child->ActiveSelf() || !child->HasRect()) {
            continue;
        }
        height += child->RectSize().y;
        ++shown;
    }
    // Spacing goes only between shown children: three of height 50 with spacing 10 and no padding
    // need 150 + 20 = 170. With none shown, the max keeps the number of gaps at zero.
    return height + spacing * static_cast<float>(std::max(shown - 1, 0));
}

void VerticalLayoutGroup::Rebuild() {
    Node& node = GetNode();
    if (fitHeight && node.HasRect()) {
        const float height = PreferredHeight();
        const RectTransform* rect = node.GetRect();
        // With stretched anchors sizeDelta adds to the parent's height instead of being the
        // height, so only a node with equal y anchors is fitted.
        if (rect->anchorMin.y == rect->anchorMax.y && rect->sizeDelta.y != height) {
            node.SetSizeDelta({rect->sizeDelta.x, height});
        }
    }
    float cursor = paddingTop;
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        Node* child = node.Child(i);
        if (!child->ActiveSelf() || !child->HasRect()) {
            continue;
        }
        const RectTransform* rect = child->GetRect();
        if (rect->anchorMin != glm::vec2(0.5f, 1.0f) || rect->anchorMax != glm::vec2(0.5f, 1.0f)) {
            child->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
        }
        const glm::vec2 size = child->RectSize();
        // The child's pivot decides where its centre sits below the cursor.
        const float y = -(cursor + size.y * (1.0f - rect->pivot.y));
        // With the cursor at 10, a height of 40 and pivot 0.5, y is -(10 + 20) = -30.
        const glm::vec3 at(0.0f, y, child->LocalPosition().z);
        if (child->LocalPosition() != at) {
            child->SetLocalPosition(at);
        }
        cursor += size.y + spacing;
    }
}

// --- ScrollRect ----------------------------------------------------------------------------

void ScrollRect::Load(TemplateReader& reader) {
    reader.Bind("_Content", _Content);
    reader.Read("decelerationRate", decelerationRate);
    reader.Read("stopSpeed", stopSpeed);
}

float ScrollRect::ScrollOffset() const {
    return _Content ? _Content->LocalPosition().y : 0.0f;
}

float ScrollRect::MaxOffset() const {
    if (!_Content) {
        return 0.0f;
    }
    return std::max(_Content->RectSize().y - GetNode().RectSize().y, 0.0f);
}

void ScrollRect::SetScrollOffset(float offset) {
    if (!_Content) {
        return;
    }
    glm::vec3 p = _Content->LocalPosition();
    // Content shorter than the viewport has a MaxOffset of 0 and stays at the top.
    p.y = std::clamp(offset, 0.0f, MaxOffset());
    _Content->SetLocalPosition(p);
}

void ScrollRect::OnBeginDrag(PointerEventData& /*event*/) {
    dragging_ = true;
    velocity_ = 0.0f;
    dragTime_ = 0.0f;
    dragMoved_ = 0.0f;
}

void ScrollRect::OnDrag(PointerEventData& event) {
    const float before = ScrollOffset();
    SetScrollOffset(before + event.delta.y);
    // Counts the distance really moved after clamping, so pulling against an end builds up no
    // speed.
    dragMoved_ += ScrollOffset() - before;
}

void ScrollRect::OnEndDrag(PointerEventData& /*event*/) {
    dragging_ = false;
    // The speed of the drag's last stretch carries on after the release.
    velocity_ = dragTime_ > 0.0f ? dragMoved_ / dragTime_ : 0.0f;
}

void ScrollRect::Update() {
    const float dt = GetWorld().GetTime().unscaledDeltaTime;
    if (dragging_) {
        // A short window of the latest motion, so a pause before the release stops the list.
        dragTime_ += dt;
        if (dragTime_ > 0.1f) {
            const float keep = 0.1f / dragTime_;
            // Distance shrinks with time so the average speed is kept: 12 pixels over 0.12 s
            // become 10 over 0.1 s.
            dragMoved_ *= keep;
            dragTime_ = 0.1f;
        }
        return;
    }
    if (velocity_ == 0.0f || dt <= 0.0f) {
        return;
    }
    const float before = ScrollOffset();
    SetScrollOffset(before + velocity_ * dt);
    velocity_ *= std::pow(decelerationRate, dt);
    // An unchanged offset means the content sits at an end, so the leftover speed is dropped.
    if (std::fabs(velocity_) < stopSpeed || ScrollOffset() == before) {
        velocity_ = 0.0f;
    }
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = 0.0f;
}

}  // namespace bz
