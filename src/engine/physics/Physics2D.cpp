/*
 * Gives each enabled collider a Box2D body and turns Box2D's contact callbacks into enter and exit
 * calls on the components of both nodes. A step copies node transforms into the bodies, lets Box2D
 * find the contacts, then compares the count of each pair with what was last reported. The
 * callbacks only count: Box2D is locked while they run, and handlers may add or remove bodies, so
 * handlers are called after the step. Disabling a collider ends its reported overlaps at once,
 * without waiting for a step.
 */
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {

// One unordered pair. `contacts` follows Box2D as it runs, while `reported` changes only in
// Dispatch, which acts where the two disagree.
struct PhysicsWorld2D::Pair {
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    int contacts = 0;       // touching fixture pairs (a capsule has three fixtures)
    bool reported = false;  // begin was reported, end not yet
};

class PhysicsWorld2D::Listener final : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld2D& physics) : physics_(physics) {}
    void BeginContact(b2Contact* contact) override { Count(contact, +1); }
    void EndContact(b2Contact* contact) override { Count(contact, -1); }

private:
    void Count(b2Contact* contact, int delta) {
        auto* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
        if (!a || !b || a == b) {
            return;
        }
        // Box2D may name the two fixtures in either order; sorting by address lets (a, b) and (b,
        // a) share one entry.
        if (b < a) {
            std::swap(a, b);
        }
        auto& pairs = physics_.pairs_;
        auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const Pair& p) { return p.a == a && p.b == b; });
        if (it == pairs.end()) {
            // An end for an unknown pair has nothing to lower, and a new entry would only hold a
            // zero.
            if (delta < 0) {
                return;
            }
            pairs.push_back(Pair{a, b, 0, false});
            it = pairs.end() - 1;
        }
        // A capsule lying over a box can touch with its middle and both ends, which counts 3; the
        // overlap lasts until the third of them has parted.
        it->contacts = std::max(0, it->contacts + delta);
    }
    PhysicsWorld2D& physics_;
};

namespace {

constexpr const char* kPhysicsNodeName = "<physics2d>";

// The definition keeps only the address of the shape, so the shape must live until CreateFixture
// has cloned it. The owner's address in the user data is how Count gets from a fixture back to its
// collider.
b2FixtureDef SensorDef(const b2Shape& shape, Collider2D& owner) {
    b2FixtureDef def;
    def.shape = &shape;
    def.isSensor = true;
    def.density = 0.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&owner);
    return def;
}

}  // namespace

// --- colliders -----------------------------------------------------------------------------

void Collider2D::OnEnable() {
    PhysicsWorld2D::For(GetWorld()).Add(*this);
}

// `physics_` is null when the physics world was destroyed first, and then there is no body left to
// remove.
void Collider2D::OnDisable() {
    if (physics_) {
        physics_->Remove(*this);
    }
}

void Collider2D::Load(TemplateReader& reader) {
    reader.Read("offset", offset);
    MarkShapeDirty();
}

// Reads the reported state, not the raw contact count, so the answer does not change halfway
// through a Box2D step. It scans the whole pair list on each call.
std::vector<Collider2D*> Collider2D::Overlapping() const {
    std::vector<Collider2D*> out;
    if (!physics_) {
        return out;
    }
    for (const auto& p : physics_->pairs_) {
        if (p.reported && (p.a == this || p.b == this)) {
            out.push_back(p.a == this ? p.b : p.a);
        }
    }
    return out;
}

bool Collider2D::IsOverlapping(const Collider2D& other) const {
    const auto all = Overlapping();
    return std::find(all.begin(), all.end(), &other) != all.end();
}

void CircleCollider2D::BuildFixtures(b2Body& body, glm::vec2 scale) {
    b2CircleShape circle;
    circle.m_p.Set(offset.x * scale.x, offset.y * scale.y);
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3)
    // gives 1.5.
    circle.m_radius = std::max(1e-4f, radius * std::max(scale.x, scale.y));
    const b2FixtureDef def = SensorDef(circle, *this);
    body.CreateFixture(&def);
}

void CircleCollider2D::Load(TemplateReader& reader) {
    Collider2D::Load(reader);
    reader.Read("radius", radius);
}

void BoxCollider2D::BuildFixtures(b2Body& body, glm::vec2 scale) {
    b2PolygonShape box;
    // Box2D wants half sides: size (2, 1) at scale (3, 2) gives (3, 1). The lower bound keeps a
    // zero size from making a flat polygon.
    const glm::vec2 half = glm::max(glm::abs(size * scale) * 0.5f, glm::vec2(1e-3f));
    box.SetAsBox(half.x, half.y, b2Vec2(offset.x * scale.x, offset.y * scale.y), 0.0f);
    const b2FixtureDef def = SensorDef(box, *this);
    body.CreateFixture(&def);
}

void BoxCollider2D::Load(TemplateReader& reader) {
    Collider2D::Load(reader);
    reader.Read("size", size);
}

void CapsuleCollider2D::BuildFixtures(b2Body& body, glm::vec2 scale) {
    const glm::vec2 s = glm::max(glm::abs(size * scale), glm::vec2(2e-3f));
    const glm::vec2 c(offset.x * scale.x, offset.y * scale.y);
    const bool vertical = s.y >= s.x;
    const float r = (vertical ? s.x : s.y) * 0.5f;
    const float halfSeg = std::max(0.0f, (vertical ? s.y : s.x) * 0.5f - r);
    // With equal sides there is no straight part; the box would be flat, and the two circles alone
    // make the shape.
    if (halfSeg > 1e-4f) {
        b2PolygonShape box;
        box.SetAsBox(vertical ? r : halfSeg, vertical ? halfSeg : r, b2Vec2(c.x, c.y), 0.0f);
        const b2FixtureDef def = SensorDef(box, *this);
        body.CreateFixture(&def);
    }
    for (float sign : {-1.0f, 1.0f}) {
        b2CircleShape end;
        end.m_radius = r;
        end.m_p.Set(c.x + (vertical ? 0.0f : sign * halfSeg),
                    c.y + (vertical ? sign * halfSeg : 0.0f));
        const b2FixtureDef def = SensorDef(end, *this);
        body.CreateFixture(&def);
    }
}

void CapsuleCollider2D::Load(TemplateReader& reader) {
    Collider2D::Load(reader);
    reader.Read("size", size);
}

// --- world -----------------------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))),
      listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
}

// Colliders can outlive this component, so their pointers into it are cleared. The listener is
// unhooked because `listener_` is destroyed before `world_`, being declared after it.
PhysicsWorld2D::~PhysicsWorld2D() {
    for (Collider2D* c : colliders_) {
        c->body_ = nullptr;
        c->physics_ = nullptr;
    }
    world_->SetContactListener(nullptr);
}

PhysicsWorld2D& PhysicsWorld2D::For(World& world) {
    Node* node = world.Find(kPhysicsNodeName);
    // A node already being destroyed is passed over, or new colliders would join a world that is
    // about to go.
    if (!node || node->IsDestroying()) {
        node = &world.CreateNode(kPhysicsNodeName);
        node->DontDestroyOnLoad();
    }
    return node->GetOrAddComponent<PhysicsWorld2D>();
}

void PhysicsWorld2D::Add(Collider2D& c) {
    if (c.physics_ == this) {
        return;
    }
    b2BodyDef def;
    def.type = b2_dynamicBody;  // sensors meet only when one side is dynamic
    def.gravityScale = 0.0f;
    // Box2D does not update contacts between sleeping bodies, so a sleeping pair would miss moves
    // made through SetTransform.
    def.allowSleep = false;
    def.fixedRotation = true;
    c.body_ = world_->CreateBody(&def);
    c.physics_ = this;
    // The new body has no fixtures, yet the stored scale and parameters may still match from an
    // earlier enable; the flag makes Sync build them anyway.
    c.shapeDirty_ = true;
    colliders_.push_back(&c);
    Sync(c);
}

void PhysicsWorld2D::Remove(Collider2D& c) {
    if (c.physics_ != this) {
        return;
    }
    // Box2D calls EndContact for touching fixtures here, which lowers counts in `pairs_` but adds
    // no entry.
    if (c.body_) {
        world_->DestroyBody(c.body_);
    }
    c.body_ = nullptr;
    c.physics_ = nullptr;
    std::erase(colliders_, &c);
    // Overlaps of a collider that goes away end now, while both sides still exist.
    std::vector<Pair> ended;
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.a != &c && p.b != &c) {
            return false;
        }
        if (p.reported) {
            ended.push_back(p);
        }
        return true;
    });
    // Handlers run from a copy, after the lists are up to date, because a handler may disable
    // another collider and so change `pairs_` again.
    for (const Pair& p : ended) {
        Report(*p.a, *p.b, false);
    }
}

void PhysicsWorld2D::Sync(Collider2D& c) {
    const Node& n = c.GetNode();
    const glm::vec3 scale3 = n.LossyScale();
    const glm::vec2 scale(std::abs(scale3.x), std::abs(scale3.y));
    const glm::vec4 params = c.ShapeParams();
    // Parameters are compared exactly, so a field written directly is noticed without
    // MarkShapeDirty. The scale has a tolerance against rounding noise, measured from the scale
    // last built, so slow changes still add up to a rebuild.
    if (c.shapeDirty_ || params != c.builtParams_ ||
        glm::any(glm::greaterThan(glm::abs(scale - c.builtScale_), glm::vec2(1e-4f)))) {
        while (b2Fixture* f = c.body_->GetFixtureList()) {
            c.body_->DestroyFixture(f);
        }
        c.BuildFixtures(*c.body_, scale);
        c.builtScale_ = scale;
        c.builtParams_ = params;
        c.shapeDirty_ = false;
    }
    const glm::vec3 p = n.Position();
    const glm::vec3 right = n.Right();
    // The turn is the angle of the node's right axis in the XY plane: right (0, 1) gives a quarter
    // turn.
    c.body_->SetTransform(b2Vec2(p.x, p.y), std::atan2(right.y, right.x));
    c.body_->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
}

// Bodies must be placed before the Box2D step, since that step finds the contacts Dispatch
// reports.
void PhysicsWorld2D::Step(float dt) {
    for (Collider2D* c : colliders_) {
        Sync(*c);
    }
    world_->Step(dt, 1, 1);
    Dispatch();
}

void PhysicsWorld2D::FixedUpdate() {
    Step(GetWorld().GetTime().fixedDeltaTime);
}

// Settles the flags of all pairs before the first handler runs, so handlers asking Overlapping see
// the new state. Ends are told before begins.
void PhysicsWorld2D::Dispatch() {
    begins_ = 0;
    ends_ = 0;
    // Reported by state, so that a shape rebuilt in place does not flicker out and in.
    std::vector<std::pair<Collider2D*, Collider2D*>> begin;
    std::vector<std::pair<Collider2D*, Collider2D*>> end;
    for (Pair& p : pairs_) {
        if (p.contacts > 0 && !p.reported) {
            p.reported = true;
            begin.emplace_back(p.a, p.b);
        } else if (p.contacts == 0 && p.reported) {
            p.reported = false;
            end.emplace_back(p.a, p.b);
        }
    }
    std::erase_if(pairs_, [](const Pair& p) { return p.contacts == 0 && !p.reported; });
    // Handlers may enable or disable colliders: check each pair is still known before telling.
    auto alive = [this](Collider2D* c) {
        return std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end();
    };
    for (auto [a, b] : end) {
        if (alive(a) && alive(b)) {
            Report(*a, *b, false);
        }
    }
    for (auto [a, b] : begin) {
        // A handler may have disabled and enabled a collider again: it is listed, but its pair was
        // erased, and IsOverlapping catches that.
        if (alive(a) && alive(b) && a->IsOverlapping(*b)) {
            Report(*a, *b, true);
        }
    }
}

// Counts the overlap once, however many handlers hear of it, then tells a's node and b's node.
// Handlers are gathered before the first call because a call may change the node's components. The
// Refs are asked again before each call, since a handler may destroy the other collider.
void PhysicsWorld2D::Report(Collider2D& a, Collider2D& b, bool begin) {
    (begin ? begins_ : ends_) += 1;
    Ref<Collider2D> refA(&a);
    Ref<Collider2D> refB(&b);
    auto tell = [&](Collider2D& self, Ref<Collider2D>& other) {
        std::vector<ITriggerHandler*> handlers;
        for (const auto& comp : self.GetNode().Components()) {
            if (auto* h = dynamic_cast<ITriggerHandler*>(comp.get()); h && !comp->IsDestroying()) {
                handlers.push_back(h);
            }
        }
        for (ITriggerHandler* h : handlers) {
            if (!other.Get()) {
                return;
            }
            if (begin) {
                h->OnTriggerEnter2D(*other.Get());
            } else {
                h->OnTriggerExit2D(*other.Get());
            }
        }
    };
    tell(a, refB);
    if (refB.Get()) {
        tell(b, refA);
    }
}

}  // namespace bz
