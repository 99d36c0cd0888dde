// Scene-graph node: name, tag, active flag, hierarchy, transform, optional UI rect, components.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"

namespace bz {

class World;
struct TemplateSource;

// Nodes are made by World::CreateNode, Node::CreateChild or a template, owned by their parent
// (or by the world's hidden scene root) and freed at the end of the frame after Destroy().
class Node final : public Object {
public:
    Node(World& world, std::string name);
    ~Node() override;

    World& GetWorld() const { return *world_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // --- active state -------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs Awake (first time) / OnEnable / OnDisable down the subtree as it changes.
    void SetActive(bool active);

    // --- hierarchy ----------------------------------------------------------------------
    // Null for a root node.
    Node* Parent() const;
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    Node& CreateChild(std::string name);
    // Moves the node under parent (null: to the scene roots). worldPositionStays keeps the
    // world position, rotation and scale; otherwise the local values are kept.
    void SetParent(Node* parent, bool worldPositionStays = true);
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Node& ancestor) const;  // true also for the node itself
    Node& Root();
    // Child path "A/B/C" below this node; "" or "." is the node itself. Null if not found.
    Node* Find(std::string_view path) const;
    // First node named `name` in this subtree (depth first, this node included).
    Node* FindDeep(std::string_view name);
    // "Root/Child/Leaf" from the scene root.
    std::string Path() const;

    // Marks this node and its subtree for destruction at the end of the frame.
    void Destroy();
    void DestroyChildren();
    // Keeps the node's root through scene changes (World::ClearScene).
    void DontDestroyOnLoad();

    // --- transform ----------------------------------------------------------------------
    glm::vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(glm::vec3 p);
    glm::quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(glm::quat q);
    // Degrees, applied Z, then X, then Y (as the usual game engines do).
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(glm::vec3 s);

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 worldPosition);
    glm::quat Rotation() const;
    void SetRotation(glm::quat worldRotation);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    // World scale, ignoring skew.
    glm::vec3 LossyScale() const;

    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

    void Translate(glm::vec3 delta, bool worldSpace = false);
    void Rotate(glm::vec3 eulerDegrees, bool worldSpace = false);
    // Turns the node about the axis (world space) through a world point.
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    // Points the forward axis (+Z) at target with `up` as the up direction.
    void LookAt(glm::vec3 target, glm::vec3 up = glm::vec3(0, 1, 0));

    // Cached; recomputed only after this node or an ancestor changed.
    const glm::mat4& WorldMatrix() const;
    glm::mat4 LocalMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const;

    // --- UI rect ------------------------------------------------------------------------
    bool HasRect() const { return rect_.has_value(); }
    // Null if the node has no rect.
    const RectTransform* GetRect() const { return rect_ ? &*rect_ : nullptr; }
    // Adds a rect (default 100 x 100, centred) if there is none.
    RectTransform& EnsureRect();
    void SetRect(const RectTransform& rect);
    void SetSizeDelta(glm::vec2 size);
    void SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax);
    void SetPivot(glm::vec2 pivot);
    // Current size from the anchors and sizeDelta (zero without a rect).
    glm::vec2 RectSize() const;
    // The rect in the node's local space (min = -pivot * size).
    Rect LocalRect() const;
    // Screen-space bounds of the rect (axis aligned around its four corners).
    Rect WorldRect() const;
    // True when the world point projected on the node's plane lies inside its rect.
    bool RectContainsWorldPoint(glm::vec2 worldPoint) const;

    // --- components ---------------------------------------------------------------------
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AttachComponent(std::move(owned));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component) {
        Component& ref = *component;
        AttachComponent(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    T& GetOrAddComponent() {
        if (T* t = GetComponent<T>()) {
            return *t;
        }
        return AddComponent<T>();
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) {
                out.push_back(t);
            }
        }
    }
    // This node first, then its subtree depth first; inactive nodes only if asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (const auto& child : children_) {
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        GetComponents(out);
        for (const auto& child : children_) {
            child->GetComponentsInChildren(out, includeInactive);
        }
    }
    // This node, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->Parent()) {
            if (T* t = n->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Calls the named method on every component that defines it; false if none did.
    bool SendMessage(std::string_view method);

    // Set for nodes built from a template; null for nodes made in code.
    const TemplateSource* Source() const { return source_.get(); }
    void SetSource(std::shared_ptr<const TemplateSource> source) { source_ = std::move(source); }

private:
    friend class World;
    friend class Component;

    void AttachComponent(std::unique_ptr<Component> component);
    void MarkWorldDirty();
    void UpdateActiveInHierarchy(bool parentActive);
    void DetachFromParent(std::unique_ptr<Node>& out);
    glm::vec3 AnchorOffset() const;
    glm::mat4 ParentWorldMatrix() const;

    World* world_;
    Node* parent_ = nullptr;  // the hidden root for scene roots
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string name_;
    std::string tag_;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::optional<RectTransform> rect_;
    std::shared_ptr<const TemplateSource> source_;
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable bool worldDirty_ = true;

    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isHiddenRoot_ = false;
};

}  // namespace bz
