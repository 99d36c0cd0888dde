// A resident walking an island: idles at an anchor, then walks to the least crowded neighbour.
#pragma once

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scheduler.h"

namespace bz {

class Animator;
class NavAnchor;
class Node;
class SpriteRenderer;

enum class AnimalActorState : int { Tracing = 0, Idle = 1 };

class AnimalActor final : public Component {
public:
    static constexpr float TRACING_INT = 5.0f;
    static constexpr float IDLE_INT = 20.0f;
    static constexpr float IDLE_INT_FLOOR = 0.25f;
    static constexpr float IDLE_INT_CEILING = 1.75f;
    static constexpr float RANDOM_XZ = 5.0f;
    // Close enough to the goal to stop walking.
    static constexpr float ARRIVE_DISTANCE = 2.0f;

    void SettleAt(NavAnchor& anchor);
    void GoIdle();
    void TraceNxtAnchor();
    void Arrive();
    void StartActivities() { GoIdle(); }

    AnimalActorState State() const { return state; }
    NavAnchor* PrevAnchor() const { return prevAnchor.Get(); }
    NavAnchor* TargetAnchor() const { return targetAnchor.Get(); }
    glm::vec3 PrevPosition() const { return prevPosition; }
    glm::vec3 TargetPosition() const { return targetPosition; }
    Animator* GetAnimator() const { return animator; }
    // Seconds of the idle that is running now (0 while walking).
    float IdleSeconds() const { return idleSeconds; }

    void Awake() override;
    void Update() override;

private:
    void TurnTowards(glm::vec3 worldPoint);
    void FindParts();

    AnimalActorState state = AnimalActorState::Idle;
    Ref<NavAnchor> prevAnchor;
    Ref<NavAnchor> targetAnchor;
    glm::vec3 prevPosition{0.0f};
    glm::vec3 targetPosition{0.0f};
    Animator* animator = nullptr;
    SpriteRenderer* body = nullptr;
    // Holds the body upright while the actor turns: a turned billboard would roll over.
    Node* upright = nullptr;
    ScheduleHandle nextWalk;
    float idleSeconds = 0.0f;
    bool partsFound = false;
};

}  // namespace bz
