/*
 * Keeps a tree of nodes that own their children and components, each with an active state, a
 * transform and an optional UI rect. Transform setters change local values and mark the subtree
 * dirty; WorldMatrix rebuilds its cached matrix on the next read, asking the parent first. Active
 * state flows down from the parent and fires component hooks when it changes. Top-level nodes hang
 * under a hidden scene or persistent root, which Parent() reports as null, so transforms and paths
 * stop there. Destroy marks a whole subtree at once and queues its top node with the world.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/World.h"

namespace bz {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Maps an angle into 0 to 360. fmod keeps the sign, so -450 becomes -90 and then gains 360 to read
// 270.
float Normalize360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) {
        d += 360.0f;
    }
    // Values within rounding of 360 read as 0, so a full turn reads back as no turn.
    if (d >= 360.0f - 1e-4f) {
        d = 0.0f;
    }
    return d;
}

// Rotation applied Z first, then X, then Y.
glm::quat FromEuler(glm::vec3 degrees) {
    const glm::quat qx = glm::angleAxis(degrees.x * kDegToRad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(degrees.y * kDegToRad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(degrees.z * kDegToRad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

// Inverts FromEuler by reading the angles off the rotation matrix. For that order, row 1 column 2
// holds -sin x, and y and z come from ratios in which cos x cancels.
glm::vec3 ToEuler(glm::quat q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // R[r][c] = m[c][r] (glm is column major).
    const float r12 = m[2][1];
    // Rounding may push the value just past 1, for which asin would return NaN.
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Within about 0.8 degrees of x = 90 or -90, y and z turn about nearly the same axis, so z
        // stays 0 and y takes the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Normalize360(x * kRadToDeg), Normalize360(y * kRadToDeg), Normalize360(z * kRadToDeg)};
}

}  // namespace

Node::Node(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Node::~Node() {
    // Children first, so they see their parent while they go.
    children_.clear();
    components_.clear();
}

// --- active state ------------------------------------------------------------------------

void Node::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the effective state and stops if it is unchanged, since the children's state then
// does not change either. On activation Awake runs only the first time, OnEnable runs for enabled
// components, and those not yet started join the world's start queue. A node's own components go
// before its children.
void Node::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    // Index loops: hooks may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroying()) {
            continue;
        }
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->CallHook("Awake", [c] { c->Awake(); });
            }
            // Awake may have disabled or destroyed the component or switched this node off, so
            // these are checked again after it.
            if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_ && !c->IsDestroying()) {
                c->enabledCalled_ = true;
                c->CallHook("OnEnable", [c] { c->OnEnable(); });
                if (!c->started_) {
                    world_->startQueue_.push_back(c);
                }
            }
        } else if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->CallHook("OnDisable", [c] { c->OnDisable(); });
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        // Passes the member rather than the local value, since a hook above may have changed the
        // state meanwhile.
        children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
    }
}

// --- hierarchy ---------------------------------------------------------------------------

Node* Node::Parent() const {
    return parent_ && !parent_->isHiddenRoot_ ? parent_ : nullptr;
}

Node& Node::CreateChild(std::string name) {
    auto child = std::make_unique<Node>(*world_, std::move(name));
    Node& ref = *child;
    child->parent_ = this;
    child->activeInHierarchy_ = activeInHierarchy_;
    children_.push_back(std::move(child));
    return ref;
}

// Moves ownership into out, since erasing the pointer in place would delete the node. The node
// must have a parent, and parent_ still names the old one afterwards, so the caller has to set it.
void Node::DetachFromParent(std::unique_ptr<Node>& out) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& p) { return p.get() == this; });
    out = std::move(*it);
    siblings.erase(it);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    Node* target = parent;
    if (!target) {
        // With no parent given, the node goes to the top level under the hidden root it already
        // belongs to, so a persistent node stays persistent.
        target = Root().parent_ == world_->persistentRoot_.get() ? world_->persistentRoot_.get()
                                                                 : world_->sceneRoot_.get();
    }
    // Moving a node under itself or its own descendant would make a cycle cut off from the tree,
    // so it is refused.
    if (target == parent_ || isHiddenRoot_ || (parent && parent->IsChildOf(*this))) {
        return;
    }
    // World values must be read before the move, while the old parent chain still applies.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();

    std::unique_ptr<Node> self;
    DetachFromParent(self);
    parent_ = target;
    target->children_.push_back(std::move(self));
    MarkWorldDirty();

    if (worldPositionStays) {
        SetRotation(worldRot);
        const glm::vec3 ps = Parent() ? Parent()->LossyScale() : glm::vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 becomes a local 3. A zero parent scale
        // cannot be divided out, so the world scale is stored as it is.
        localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        MarkWorldDirty();
        SetPosition(worldPos);
    }
    UpdateActiveInHierarchy(parent_->activeInHierarchy_);
}

size_t Node::SiblingIndex() const {
    if (!parent_) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return i;
        }
    }
    return 0;
}

void Node::SetSiblingIndex(size_t index) {
    if (!parent_) {
        return;
    }
    auto& siblings = parent_->children_;
    const size_t from = SiblingIndex();
    index = std::min(index, siblings.size() - 1);
    if (from == index) {
        return;
    }
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts places after the removal: moving A from 0 to 2 in A, B, C leaves B, C and
    // gives B, C, A.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Node::SetAsLastSibling() {
    if (parent_) {
        SetSiblingIndex(parent_->children_.size() - 1);
    }
}

// A node counts as a child of itself, which SetParent relies on to refuse a node as its own
// parent. The walk uses parent_ directly, so hidden roots count as ancestors too.
bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n == &ancestor) {
            return true;
        }
    }
    return false;
}

Node& Node::Root() {
    Node* n = this;
    while (Node* p = n->Parent()) {
        n = p;
    }
    return *n;
}

// Follows the path one level at a time, taking the first child with a matching name, inactive ones
// included. Empty parts and "." are skipped, so "a//b" equals "a/b" and an empty path returns this
// node.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        const Node* next = nullptr;
        for (const auto& child : current->children_) {
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::FindDeep(std::string_view name) {
    if (name_ == name) {
        return this;
    }
    for (auto& child : children_) {
        if (Node* found = child->FindDeep(name)) {
            return found;
        }
    }
    return nullptr;
}

std::string Node::Path() const {
    std::string path = name_;
    for (const Node* n = Parent(); n; n = n->Parent()) {
        path = n->name_ + "/" + path;
    }
    return path;
}

void Node::Destroy() {
    if (IsDestroying() || isHiddenRoot_) {
        return;
    }
    // The whole subtree reads as destroyed at once, so calls owned by children stop too.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->MarkDestroying();
        for (auto& c : n->components_) {
            c->MarkDestroying();
        }
        for (auto& child : n->children_) {
            stack.push_back(child.get());
        }
    }
    // Only the top node is queued, since it owns the rest of the subtree.
    world_->QueueDestroy(*this);
}

void Node::DestroyChildren() {
    for (auto& child : children_) {
        child->Destroy();
    }
}

// Moves the whole top-level tree and not just this node, so its ancestors and siblings persist
// too. World transforms stay the same because both hidden roots read as no parent.
void Node::DontDestroyOnLoad() {
    Node& root = Root();
    if (root.parent_ == world_->persistentRoot_.get()) {
        return;
    }
    std::unique_ptr<Node> self;
    root.DetachFromParent(self);
    root.parent_ = world_->persistentRoot_.get();
    world_->persistentRoot_->children_.push_back(std::move(self));
}

bool Node::SendMessage(std::string_view method) {
    bool any = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->IsDestroying() && c->CallMethod(method)) {
            any = true;
        }
    }
    return any;
}

// --- transform ---------------------------------------------------------------------------

void Node::MarkWorldDirty() {
    if (worldDirty_) {
        return;  // descendants of a dirty node are dirty already
    }
    worldDirty_ = true;
    for (auto& child : children_) {
        child->MarkWorldDirty();
    }
}

void Node::SetLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    MarkWorldDirty();
}

void Node::SetLocalRotation(glm::quat q) {
    localRotation_ = glm::normalize(q);
    MarkWorldDirty();
}

glm::vec3 Node::LocalEulerAngles() const {
    return ToEuler(localRotation_);
}

void Node::SetLocalEulerAngles(glm::vec3 degrees) {
    SetLocalRotation(FromEuler(degrees));
}

void Node::SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    MarkWorldDirty();
}

// Gives the point in the parent's rect from which localPosition_ is measured, relative to the
// parent's pivot. In a parent 200 wide with pivot 0.5, anchors at 1 give (1 - 0.5) * 200 = 100.
// Unless both nodes have rects it is zero.
glm::vec3 Node::AnchorOffset() const {
    const Node* parent = Parent();
    if (!rect_ || !parent || !parent->rect_) {
        return glm::vec3(0.0f);
    }
    const glm::vec2 parentSize = parent->RectSize();
    const glm::vec2 anchor =
        rect_->anchorMin + (rect_->anchorMax - rect_->anchorMin) * rect_->pivot;
    const glm::vec2 offset = (anchor - parent->rect_->pivot) * parentSize;
    return glm::vec3(offset, 0.0f);
}

glm::mat4 Node::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_ + AnchorOffset());
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Node::ParentWorldMatrix() const {
    const Node* parent = Parent();
    return parent ? parent->WorldMatrix() : glm::mat4(1.0f);
}

const glm::mat4& Node::WorldMatrix() const {
    if (worldDirty_) {
        const Node* parent = Parent();
        worldMatrix_ = parent ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
        worldDirty_ = false;
    }
    return worldMatrix_;
}

glm::vec3 Node::Position() const {
    return glm::vec3(WorldMatrix()[3]);
}

void Node::SetPosition(glm::vec3 worldPosition) {
    const Node* parent = Parent();
    glm::vec3 local = worldPosition;
    if (parent) {
        local = glm::vec3(glm::inverse(parent->WorldMatrix()) * glm::vec4(worldPosition, 1.0f));
    }
    // LocalMatrix adds the anchor offset back, so it is taken off here.
    SetLocalPosition(local - AnchorOffset());
}

glm::quat Node::Rotation() const {
    const Node* parent = Parent();
    return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

void Node::SetRotation(glm::quat worldRotation) {
    const Node* parent = Parent();
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * worldRotation : worldRotation);
}

glm::vec3 Node::EulerAngles() const {
    return ToEuler(Rotation());
}

void Node::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(FromEuler(degrees));
}

glm::vec3 Node::LossyScale() const {
    const Node* parent = Parent();
    return parent ? parent->LossyScale() * localScale_ : localScale_;
}

void Node::Translate(glm::vec3 delta, bool worldSpace) {
    if (worldSpace) {
        SetPosition(Position() + delta);
    } else {
        SetPosition(Position() + Rotation() * delta);
    }
}

void Node::Rotate(glm::vec3 eulerDegrees, bool worldSpace) {
    const glm::quat q = FromEuler(eulerDegrees);
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; on the right, as below, about the
        // node's own.
        SetRotation(q * Rotation());
    } else {
        SetLocalRotation(localRotation_ * q);
    }
}

void Node::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    // An axis of almost no length has no usable direction, and normalizing a zero one would give
    // NaN.
    if (glm::length(axis) < 1e-6f) {
        return;
    }
    const glm::quat q = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
    const glm::vec3 pos = point + q * (Position() - point);
    SetRotation(q * Rotation());
    SetPosition(pos);
}

// Turns the node's +Z axis toward the target and keeps +Y as near to up as it can, building the
// basis from cross products. A target at the node's own position leaves the rotation alone.
void Node::LookAt(glm::vec3 target, glm::vec3 up) {
    const glm::vec3 dir = target - Position();
    if (glm::length(dir) < 1e-6f) {
        return;
    }
    const glm::vec3 f = glm::normalize(dir);
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking along the up direction: any right axis will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::vec3 Node::TransformPoint(glm::vec3 local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Node::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 Node::TransformDirection(glm::vec3 local) const {
    return Rotation() * local;
}

// --- UI rect -----------------------------------------------------------------------------

RectTransform& Node::EnsureRect() {
    if (!rect_) {
        rect_.emplace();
        MarkWorldDirty();
    }
    return *rect_;
}

void Node::SetRect(const RectTransform& rect) {
    rect_ = rect;
    worldDirty_ = false;  // force the walk below to reach the children
    MarkWorldDirty();
}

void Node::SetSizeDelta(glm::vec2 size) {
    EnsureRect().sizeDelta = size;
    worldDirty_ = false;
    MarkWorldDirty();
}

void Node::SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax) {
    RectTransform& r = EnsureRect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    worldDirty_ = false;
    MarkWorldDirty();
}

void Node::SetPivot(glm::vec2 pivot) {
    EnsureRect().pivot = pivot;
    worldDirty_ = false;
    MarkWorldDirty();
}

// The size is the parent's size times the anchor span, plus sizeDelta. Anchors 0 to 1 in a parent
// 300 wide with sizeDelta -20 give 280; equal anchors give sizeDelta itself.
glm::vec2 Node::RectSize() const {
    if (!rect_) {
        return glm::vec2(0.0f);
    }
    const Node* parent = Parent();
    if (!parent || !parent->rect_) {
        return rect_->sizeDelta;
    }
    return parent->RectSize() * (rect_->anchorMax - rect_->anchorMin) + rect_->sizeDelta;
}

Rect Node::LocalRect() const {
    const glm::vec2 size = RectSize();
    const glm::vec2 pivot = rect_ ? rect_->pivot : glm::vec2(0.5f);
    // The node's origin is its pivot: a width of 100 with pivot 0.25 spans -25 to 75.
    return Rect{-pivot * size, size};
}

// Returns the axis-aligned box around the four transformed corners, so a tilted node gets a box
// that reaches beyond its own edges. Bits 0 and 1 of i pick the x and y side of each corner.
Rect Node::WorldRect() const {
    const Rect local = LocalRect();
    const glm::mat4& m = WorldMatrix();
    glm::vec2 lo(INFINITY);
    glm::vec2 hi(-INFINITY);
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 corner(i & 1 ? local.Max().x : local.min.x,
                               i & 2 ? local.Max().y : local.min.y);
        const glm::vec2 w(m * glm::vec4(corner, 0.0f, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Rect{lo, hi - lo};
}

bool Node::RectContainsWorldPoint(glm::vec2 worldPoint) const {
    const glm::mat4& m = WorldMatrix();
    // Point on the node's z = 0 plane along the view direction (screen space: along z).
    const glm::mat4 inv = glm::inverse(m);
    const glm::vec3 a(inv * glm::vec4(worldPoint, 0.0f, 1.0f));
    const glm::vec3 b(inv * glm::vec4(worldPoint, 1.0f, 1.0f));
    const glm::vec3 dir = b - a;
    glm::vec2 local(a);
    if (std::abs(dir.z) > 1e-6f) {
        // Solves a.z + t * dir.z = 0. When the line runs parallel to the plane there is no such t,
        // and the x and y of a are used.
        const float t = -a.z / dir.z;
        local = glm::vec2(a + dir * t);
    }
    return LocalRect().Contains(local);
}

// --- components --------------------------------------------------------------------------

void Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->node_ = this;
    components_.push_back(std::move(component));
    world_->Register(*c);
    if (IsDestroying()) {
        c->MarkDestroying();
        return;
    }
    if (activeInHierarchy_) {
        c->awoken_ = true;
        c->CallHook("Awake", [c] { c->Awake(); });
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_ && !c->IsDestroying()) {
            c->enabledCalled_ = true;
            c->CallHook("OnEnable", [c] { c->OnEnable(); });
            world_->startQueue_.push_back(c);
        }
    }
}

}  // namespace bz
