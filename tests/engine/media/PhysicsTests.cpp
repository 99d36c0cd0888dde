/*
 * Puts a small world of trigger colliders through turns, disabling, destruction and resizing, and
 * checks which begin and end events come out. A recorder component logs each event as a signed
 * node name, so a test compares plain strings in order. Moves and size changes need a world step
 * before their events can be read, while the exit caused by deactivating a node is expected at
 * once.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/physics/Physics2D.h"

namespace bz {
namespace {

class Recorder final : public Component, public ITriggerHandler {
public:
    void OnTriggerEnter2D(Collider2D& other) override {
        events.push_back("+" + other.GetNode().Name());
    }
    void OnTriggerExit2D(Collider2D& other) override {
        events.push_back("-" + other.GetNode().Name());
    }
    std::vector<std::string> events;
};

// A balloon piece hanging from an anchor, turned about it, against circle markers.
struct Scene {
    World world;
    Node* anchor = nullptr;
    Node* balloon = nullptr;
    Recorder* balloonEvents = nullptr;
    Recorder* markerEvents = nullptr;

    Scene() {
        anchor = &world.CreateNode("Anchor");
        balloon = &anchor->CreateChild("Balloon");
        balloon->SetLocalPosition({0.0f, -100.0f, 0.0f});
        // The capsule reaches from y -200 up to 0, the anchor's own position, so turning the
        // anchor sweeps it like a clock hand. Below, at y -180 with radius 15, overlaps it from
        // the start.
        balloon->AddComponent<CapsuleCollider2D>().size = glm::vec2(20.0f, 200.0f);
        balloonEvents = &balloon->AddComponent<Recorder>();
        for (auto [name, x, y] : {std::tuple{"Below", 0.0f, -180.0f}, {"Right", 180.0f, 0.0f}}) {
            Node& m = world.CreateNode(name);
            m.SetPosition({x, y, -20.0f});  // z does not matter
            m.AddComponent<CircleCollider2D>().radius = 15.0f;
            if (std::string(name) == "Right") {
                markerEvents = &m.AddComponent<Recorder>();
            }
        }
    }
    void Turn(float degrees) {
        anchor->RotateAround(glm::vec3(0.0f), glm::vec3(0, 0, 1), degrees);
        world.Step(0.02f);
    }
};

TEST(PhysicsTest, RotatingCapsuleBeginsAndEndsOverlapsWithMarkers) {
    Scene s;
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events, (std::vector<std::string>{"+Below"}));
    // Positive degrees swing it from down towards the right. At 45 degrees Below lies 180 * sin 45
    // = 127 from the capsule's axis, far more than the 10 + 15 = 25 at which they touch.
    s.Turn(45.0f);  // between the markers
    EXPECT_EQ(s.balloonEvents->events, (std::vector<std::string>{"+Below", "-Below"}));
    s.Turn(45.0f);  // pointing right
    EXPECT_EQ(s.balloonEvents->events.back(), "+Right");
    EXPECT_EQ(s.markerEvents->events, (std::vector<std::string>{"+Balloon"}));
    EXPECT_TRUE(s.balloon->GetComponent<Collider2D>()->IsOverlapping(
        *s.world.Find("Right")->GetComponent<Collider2D>()));
    // One degree moves the axis about 3 units off the marker's centre, well within 25.
    s.Turn(1.0f);  // still touching: nothing new
    EXPECT_EQ(s.markerEvents->events.size(), 1u);
}

TEST(PhysicsTest, DisablingOrDestroyingAColliderEndsItsOverlaps) {
    Scene s;
    s.world.Step(0.02f);
    Node* below = s.world.Find("Below");
    // No step follows before the check: the exit must be delivered within this call.
    below->SetActive(false);
    EXPECT_EQ(s.balloonEvents->events, (std::vector<std::string>{"+Below", "-Below"}));
    below->SetActive(true);
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events.back(), "+Below");
    below->Destroy();
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events.back(), "-Below");
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events.size(), 4u);
}

TEST(PhysicsTest, ResizedShapeKeepsItsOverlapWithoutFlicker) {
    Scene s;
    s.world.Step(0.02f);
    s.balloon->GetComponent<CapsuleCollider2D>()->SetSize({20.0f, 210.0f});
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events, (std::vector<std::string>{"+Below"}));
    // Still centred at y -100, the capsule now ends at -150, while the marker's top is at -165.
    s.balloon->GetComponent<CapsuleCollider2D>()->SetSize({20.0f, 100.0f});  // too short now
    s.world.Step(0.02f);
    EXPECT_EQ(s.balloonEvents->events.back(), "-Below");
}

}  // namespace
}  // namespace bz
