// Trigger overlaps: Box2D sensors for circles, boxes and capsules on nodes, stepped in the fixed
// step, with overlap begin and end reported to the components of both nodes.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"

class b2Body;
class b2World;

namespace bz {

class Collider2D;
class PhysicsWorld2D;

// Implemented by components that want to hear about overlaps of their node's colliders.
class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
};

// A shape in the node's XY plane (z is ignored), placed and turned by the node's world transform
// and scaled by its world scale. Only overlaps are reported; nothing pushes anything.
class Collider2D : public Component {
public:
    glm::vec2 offset{0.0f};

    // Colliders currently overlapping this one.
    std::vector<Collider2D*> Overlapping() const;
    bool IsOverlapping(const Collider2D& other) const;

    void OnEnable() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

protected:
    friend class PhysicsWorld2D;
    // Adds this collider's fixtures to body for the given world scale.
    virtual void BuildFixtures(b2Body& body, glm::vec2 scale) = 0;
    // The numbers that define the shape; a change rebuilds the fixtures at the next step.
    virtual glm::vec4 ShapeParams() const = 0;
    void MarkShapeDirty() { shapeDirty_ = true; }

private:
    b2Body* body_ = nullptr;
    glm::vec2 builtScale_{0.0f};
    glm::vec4 builtParams_{0.0f};
    bool shapeDirty_ = true;
    PhysicsWorld2D* physics_ = nullptr;
};

class CircleCollider2D final : public Collider2D {
public:
    float radius = 0.5f;
    void SetRadius(float r) {
        radius = r;
        MarkShapeDirty();
    }
    void Load(TemplateReader& reader) override;

protected:
    void BuildFixtures(b2Body& body, glm::vec2 scale) override;
    glm::vec4 ShapeParams() const override { return {radius, 0.0f, offset}; }
};

class BoxCollider2D final : public Collider2D {
public:
    glm::vec2 size{1.0f};
    void SetSize(glm::vec2 s) {
        size = s;
        MarkShapeDirty();
    }
    void Load(TemplateReader& reader) override;

protected:
    void BuildFixtures(b2Body& body, glm::vec2 scale) override;
    glm::vec4 ShapeParams() const override { return {size, offset}; }
};

// A stadium: `size` is the full width and height; the rounded ends sit on the longer axis.
class CapsuleCollider2D final : public Collider2D {
public:
    glm::vec2 size{0.5f, 1.0f};
    void SetSize(glm::vec2 s) {
        size = s;
        MarkShapeDirty();
    }
    void Load(TemplateReader& reader) override;

protected:
    void BuildFixtures(b2Body& body, glm::vec2 scale) override;
    glm::vec4 ShapeParams() const override { return {size, offset}; }
};

// The Box2D world of one engine world, on a hidden node that survives scene changes. Made on
// first use; steps in FixedUpdate: colliders follow their nodes, then overlaps are reported.
class PhysicsWorld2D final : public Component {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D() override;

    static PhysicsWorld2D& For(World& world);
    // Steps now (FixedUpdate does this each fixed step; tests may call it directly).
    void Step(float dt);
    size_t ColliderCount() const { return colliders_.size(); }
    // Overlap events of the last step, for diagnostics.
    int BeginCount() const { return begins_; }
    int EndCount() const { return ends_; }

    void FixedUpdate() override;

private:
    friend class Collider2D;
    struct Pair;
    class Listener;

    void Add(Collider2D& c);
    void Remove(Collider2D& c);
    void Sync(Collider2D& c);
    void Dispatch();
    void Report(Collider2D& a, Collider2D& b, bool begin);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<Collider2D*> colliders_;
    std::vector<Pair> pairs_;  // overlapping pairs with their fixture-contact counts
    std::vector<std::pair<Collider2D*, Collider2D*>> pendingBegin_;
    std::vector<std::pair<Collider2D*, Collider2D*>> pendingEnd_;
    int begins_ = 0;
    int ends_ = 0;
};

}  // namespace bz
