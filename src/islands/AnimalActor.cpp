/*
 * Drives a resident through a loop of idling and walking. GoIdle schedules TraceNxtAnchor, which
 * picks a neighbouring anchor and starts the walk; Update moves the actor until it is close, then
 * calls Arrive and GoIdle again. SettleAt has to come first, because the loop starts from the
 * target anchor it sets. During a walk the previous anchor is still the one the actor is entered
 * at, and the target is entered only on arrival.
 */
#include "islands/AnimalActor.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Node.h"
#include "engine/World.h"
#include "engine/fx/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldRenderers.h"
#include "islands/NavAnchor.h"
#include "numbers/RandomUtils.h"

namespace bz {

namespace {
constexpr int kIslandCameraLayer = 2;
}  // namespace

void AnimalActor::Awake() {
    FindParts();
}

void AnimalActor::FindParts() {
    if (partsFound) {
        return;
    }
    // Set before the lookups, so they run once even when a part is missing; the pointers may
    // therefore stay null and are tested before use.
    partsFound = true;
    animator = GetNode().GetComponentInChildren<Animator>(true);
    body = GetNode().GetComponentInChildren<SpriteRenderer>(true);
    upright = GetNode().Find("Upright");
}

void AnimalActor::SettleAt(NavAnchor& anchor) {
    // Placed under hidden anchors (a stage switch hides them) Awake has not run yet.
    FindParts();
    if (NavAnchor* prev = prevAnchor.Get()) {
        prev->Leave();
    }
    prevAnchor = &anchor;
    targetAnchor = &anchor;
    GetNode().SetParent(&anchor.GetNode(), false);
    anchor.Enter();
    // Turn before moving: once the actor stands on the anchor the direction has no length and
    // TurnTowards returns early.
    TurnTowards(anchor.GetNode().Position());
    GetNode().SetPosition(anchor.GetNode().Position());
}

void AnimalActor::GoIdle() {
    FindParts();
    state = AnimalActorState::Idle;
    if (animator) {
        if (RandomUtils::Range(0.0f, 1.0f) < 0.7f) {
            animator->SetSpeed(1.0f);
            animator->Play("Idle A");
        } else {
            animator->SetSpeed(0.33f);
            animator->Play("Idle B");
        }
    }
    // The factor gives 5 to 35 seconds before crowding. With factor 1 and a count of 3, the wait
    // is 20 / 4 = 5 seconds.
    const float factor = RandomUtils::Range(IDLE_INT_FLOOR, IDLE_INT_CEILING);
    NavAnchor* here = targetAnchor.Get();
    const int crowd = here ? here->Count() : 0;
    // The more residents share an anchor, the sooner they move on.
    idleSeconds = factor * IDLE_INT / static_cast<float>(crowd + 1);
    // Drop the pending walk first, so repeated calls leave one timer running.
    nextWalk.Cancel();
    nextWalk = GetWorld().GetScheduler().Delay(*this, idleSeconds, [this] { TraceNxtAnchor(); });
}

void AnimalActor::TraceNxtAnchor() {
    nextWalk.Cancel();
    NavAnchor* from = targetAnchor.Get();
    NavAnchor* next = from ? from->LeastCountNeighbour() : nullptr;
    if (!next) {
        // An anchor without neighbours: stay and idle again rather than freeze.
        GoIdle();
        return;
    }
    state = AnimalActorState::Tracing;
    idleSeconds = 0.0f;
    targetAnchor = next;
    prevPosition = GetNode().Position();
    const float a = RandomUtils::Range(0.0f, 1.0f);
    const float b = RandomUtils::Range(0.0f, 1.0f);
    // The goal is shifted by up to 5 units towards positive x and z, so residents sharing an
    // anchor do not all stop on one spot.
    targetPosition = next->GetNode().Position() + glm::vec3(a * RANDOM_XZ, 0.0f, b * RANDOM_XZ);
    TurnTowards(targetPosition);
    if (animator) {
        animator->SetSpeed(1.0f);
        animator->Play("Walk");
    }
}

void AnimalActor::Arrive() {
    NavAnchor* target = targetAnchor.Get();
    if (NavAnchor* prev = prevAnchor.Get()) {
        prev->Leave();
    }
    prevAnchor = targetAnchor;
    if (target) {
        GetNode().SetParent(&target->GetNode(), true);
        target->Enter();
    }
}

void AnimalActor::Update() {
    if (state != AnimalActorState::Tracing || !targetAnchor.Valid()) {
        return;
    }
    Node& node = GetNode();
    const float remaining = glm::length(targetPosition - node.Position());
    const float dt = GetWorld().GetTime().deltaTime;
    // Speed comes from the whole leg, so any distance is paced for 5 seconds: a 20 unit leg moves
    // at 4 units per second and ends early, inside ARRIVE_DISTANCE.
    node.SetPosition(node.Position() + (targetPosition - prevPosition) / TRACING_INT * dt);
    TurnTowards(targetPosition);
    if (remaining < ARRIVE_DISTANCE) {
        // Arrive enters the new anchor before GoIdle reads its count for the idle time.
        Arrive();
        GoIdle();
    }
}

void AnimalActor::TurnTowards(glm::vec3 worldPoint) {
    Node& node = GetNode();
    const glm::vec3 here = node.Position();
    glm::vec3 flat = worldPoint - here;
    flat.y = 0.0f;
    if (glm::length(flat) < 1e-4f) {
        return;
    }
    node.LookAt(here + flat);
    if (upright) {
        upright->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // The body is a picture that always faces the camera: mirror it so the animal looks the
    // way it walks on screen. The pictures look to the left.
    if (body) {
        if (Camera* camera = Camera::ForLayer(GetWorld(), kIslandCameraLayer)) {
            const float fromX = camera->WorldToScreenPoint(here).x;
            const float toX = camera->WorldToScreenPoint(worldPoint).x;
            // Half a pixel of dead band keeps the last mirroring when the walk runs almost
            // straight towards or away from the camera.
            if (std::abs(toX - fromX) > 0.5f) {
                body->flipX = toX > fromX;
            }
        }
    }
}

}  // namespace bz
