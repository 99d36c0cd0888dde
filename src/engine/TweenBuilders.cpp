/*
 * Builds the ready-made tweens for nodes, canvas groups, images and text. Each builder pairs a way
 * to read a property with a way to write it and hands both to the TweenManager of the target's
 * world, with the target's node as owner. The callbacks outlive the builder call, so those that
 * touch a node or component hold a Ref, which is checked before use. Node properties share
 * NodeFloat, NodeVec3, NodeAxis and Rotate; component fields are reached through a Ref to the
 * component itself.
 */
#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {

namespace {

TweenManager& TweensOf(Node& node) {
    return node.GetWorld().Tweens();
}

// Get and Set receive the node as an argument, so builders pass plain accessors and the validity
// check stays in one place. With the node gone, the getter yields 0 and the setter does nothing.
template <class Get, class Set>
Tween NodeFloat(Node& node, Get get, Set set, float to, float duration) {
    Ref<Node> ref(node);
    return TweensOf(node).ToFloat(
        &node, [ref, get] { return ref.Valid() ? get(*ref) : 0.0f; },
        [ref, set](float v) {
            if (ref.Valid()) {
                set(*ref, v);
            }
        },
        to, duration);
}

template <class Get, class Set>
Tween NodeVec3(Node& node, Get get, Set set, glm::vec3 to, float duration) {
    Ref<Node> ref(node);
    return TweensOf(node).ToVec3(
        &node, [ref, get] { return ref.Valid() ? get(*ref) : glm::vec3(0.0f); },
        [ref, set](glm::vec3 v) {
            if (ref.Valid()) {
                set(*ref, v);
            }
        },
        to, duration);
}

// One axis of a vec3 property; the other two keep whatever they hold each frame.
Tween NodeAxis(Node& node, glm::vec3 (Node::*get)() const, void (Node::*set)(glm::vec3), int axis,
               float to, float duration) {
    return NodeFloat(
        node, [get, axis](Node& n) { return (n.*get)()[axis]; },
        [get, set, axis](Node& n, float v) {
            // Read afresh on each write, so tweens on different axes can run together. With (1, 2,
            // 3), axis 1 and v = 5 it writes (1, 5, 3), keeping an x that another tween has just
            // changed.
            glm::vec3 value = (n.*get)();
            value[axis] = v;
            (n.*set)(value);
        },
        to, duration);
}

// The product applies from right to left: first z, then x, then y. Changing the order changes
// every rotation that turns about more than one axis.
glm::quat EulerQuat(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

Tween Rotate(Node& node, glm::vec3 euler, float duration, RotateMode mode, bool local) {
    Ref<Node> ref(node);
    // Neither getQ nor setQ checks the Ref, so their callers must do it first.
    auto getQ = [ref, local] { return local ? ref->LocalRotation() : ref->Rotation(); };
    auto setQ = [ref, local](glm::quat q) {
        if (local) {
            ref->SetLocalRotation(q);
        } else {
            ref->SetRotation(q);
        }
    };
    // Blends the angles as plain numbers, so going from 0 to 720 degrees makes two full turns. As
    // a quaternion, 720 degrees equals no rotation and nothing would move.
    if (mode == RotateMode::FastBeyond360) {
        return NodeVec3(
            node, [local](Node& n) { return local ? n.LocalEulerAngles() : n.EulerAngles(); },
            [local](Node& n, glm::vec3 v) {
                if (local) {
                    n.SetLocalEulerAngles(v);
                } else {
                    n.SetEulerAngles(v);
                }
            },
            euler, duration);
    }
    // Shared by the two callbacks below: the capture one stores the rotation at the start and the
    // per-frame one reads it. The constructor takes w first, so this is the identity.
    auto start = std::make_shared<glm::quat>(1.0f, 0.0f, 0.0f, 0.0f);
    return TweensOf(node).ToFraction(
        &node,
        [ref, start, euler, mode, setQ](float e) {
            if (!ref.Valid()) {
                return;
            }
            if (mode == RotateMode::LocalAxisAdd) {
                // Computed from the stored start each time, so errors don't add up over frames.
                // The added turn stands on the right, which makes it about the node's own axes:
                // for (0, 90, 0) at e = 0.5 it is 45 degrees around its y.
                setQ(*start * EulerQuat(euler * e));
            } else {
                // slerp takes the shorter arc: from 0 to 270 degrees about y it turns 90 degrees
                // backwards.
                setQ(glm::slerp(*start, EulerQuat(euler), e));
            }
        },
        duration,
        [ref, start, getQ] {
            if (ref.Valid()) {
                *start = getQ();
            }
        });
}

template <class C>
Tween FadeColor(C& graphic, float to, float duration) {
    // Refers to the component, not its node, since the component can go while the node stays.
    Ref<C> ref(graphic);
    return graphic.GetWorld().Tweens().ToFloat(
        &graphic.GetNode(), [ref] { return ref.Valid() ? ref->color.a : 0.0f; },
        [ref](float a) {
            if (ref.Valid()) {
                ref->color.a = a;
            }
        },
        to, duration);
}

// Writes the whole colour, alpha included, so a DoFade running on the same graphic competes with
// it and the later write in a frame wins.
template <class C>
Tween TintColor(C& graphic, Color to, float duration) {
    Ref<C> ref(graphic);
    return graphic.GetWorld().Tweens().ToColor(
        &graphic.GetNode(), [ref] { return ref.Valid() ? ref->color : Color{}; },
        [ref](Color c) {
            if (ref.Valid()) {
                ref->color = c;
            }
        },
        to, duration);
}

}  // namespace

Tween DoMove(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.Position(); }, [](Node& n, glm::vec3 v) { n.SetPosition(v); },
        to, duration);
}
Tween DoMoveX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 0, to, duration);
}
Tween DoMoveY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 1, to, duration);
}
Tween DoMoveZ(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::Position, &Node::SetPosition, 2, to, duration);
}
Tween DoLocalMove(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.LocalPosition(); },
        [](Node& n, glm::vec3 v) { n.SetLocalPosition(v); }, to, duration);
}
Tween DoLocalMoveX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 0, to, duration);
}
Tween DoLocalMoveY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 1, to, duration);
}
Tween DoLocalMoveZ(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalPosition, &Node::SetLocalPosition, 2, to, duration);
}
Tween DoScale(Node& node, glm::vec3 to, float duration) {
    return NodeVec3(
        node, [](Node& n) { return n.LocalScale(); },
        [](Node& n, glm::vec3 v) { n.SetLocalScale(v); }, to, duration);
}
Tween DoScale(Node& node, float to, float duration) {
    return DoScale(node, glm::vec3(to), duration);
}
Tween DoScaleX(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalScale, &Node::SetLocalScale, 0, to, duration);
}
Tween DoScaleY(Node& node, float to, float duration) {
    return NodeAxis(node, &Node::LocalScale, &Node::SetLocalScale, 1, to, duration);
}
Tween DoRotate(Node& node, glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return Rotate(node, eulerDegrees, duration, mode, false);
}
Tween DoLocalRotate(Node& node, glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return Rotate(node, eulerDegrees, duration, mode, true);
}
Tween DoSizeDelta(Node& node, glm::vec2 to, float duration) {
    return NodeVec3(
        node,
        [](Node& n) {
            // Padded with z = 0 to reuse the vec3 tween; the setter drops z again. A node without
            // a rect reads as size zero.
            return glm::vec3(n.GetRect() ? n.GetRect()->sizeDelta : glm::vec2(0.0f), 0.0f);
        },
        [](Node& n, glm::vec3 v) { n.SetSizeDelta(glm::vec2(v)); }, glm::vec3(to, 0.0f), duration);
}
Tween DoFade(CanvasGroup& group, float to, float duration) {
    Ref<CanvasGroup> ref(group);
    return group.GetWorld().Tweens().ToFloat(
        &group.GetNode(), [ref] { return ref.Valid() ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (ref.Valid()) {
                ref->alpha = a;
            }
        },
        to, duration);
}
Tween DoFade(Image& image, float to, float duration) {
    return FadeColor(image, to, duration);
}
Tween DoFade(Text& text, float to, float duration) {
    return FadeColor(text, to, duration);
}
Tween DoColor(Image& image, Color to, float duration) {
    return TintColor(image, to, duration);
}
Tween DoColor(Text& text, Color to, float duration) {
    return TintColor(text, to, duration);
}
Tween DoFillAmount(Image& image, float to, float duration) {
    Ref<Image> ref(image);
    return image.GetWorld().Tweens().ToFloat(
        &image.GetNode(), [ref] { return ref.Valid() ? ref->fillAmount : 0.0f; },
        [ref](float v) {
            if (ref.Valid()) {
                // Eases that overshoot can go past the end value: 1.1 is stored as 1.
                ref->fillAmount = std::clamp(v, 0.0f, 1.0f);
            }
        },
        to, duration);
}
// The getter returns the fixed from value, so the start depends on no property. onValue is passed
// on without a Ref check, so whatever it captures must stay valid as long as the tween can run.
Tween DoValue(Node& owner, float from, float to, float duration,
              std::function<void(float)> onValue) {
    return owner.GetWorld().Tweens().ToFloat(
        &owner, [from] { return from; }, std::move(onValue), to, duration);
}
Sequence NewSequence(Node& owner) {
    return owner.GetWorld().Tweens().NewSequence(&owner);
}
Sequence NewSequence(World& world) {
    return world.Tweens().NewSequence(nullptr);
}
// The per-frame function is empty and the wait is the tween's duration, so it takes up that much
// time inside a sequence. The callback sits in the onComplete slot: calling OnComplete on the
// returned handle replaces it.
Tween DelayedCall(Node& owner, float seconds, std::function<void()> onComplete) {
    Tween t = owner.GetWorld().Tweens().ToFraction(
        &owner, [](float) {}, seconds);
    t.SetEase(Ease::Linear).OnComplete(std::move(onComplete));
    return t;
}

}  // namespace bz
