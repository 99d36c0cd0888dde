// Particle effects: burst and continuous emission, lifetime, speed, gravity, size and alpha over
// life, sprites and colours. Simulated in Update from the shared random generator.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Ui.h"
#include "numbers/Color.h"

namespace bz {

struct Particle final {
    glm::vec3 position{0.0f};  // world space, or the node's local space (worldSpace off)
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;      // start size, world units
    float rotation = 0.0f;  // degrees
    float angularVelocity = 0.0f;
    int spriteIndex = 0;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};

    float NormalizedAge() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

// Ranges are (min, max), drawn uniformly per particle.
class ParticleSystem final : public Component {
public:
    struct Burst {
        float time = 0.0f;  // seconds into the cycle
        int count = 10;
    };

    float duration = 1.0f;  // one emission cycle
    bool looping = false;
    bool playOnAwake = false;
    float startDelay = 0.0f;
    glm::vec2 startLifetime{1.0f, 1.0f};
    glm::vec2 startSpeed{100.0f, 200.0f};
    glm::vec2 startSize{40.0f, 40.0f};
    glm::vec2 startRotation{0.0f, 0.0f};
    glm::vec2 angularVelocity{0.0f, 0.0f};
    float gravity = 0.0f;  // world units per second squared, pulling towards -y
    float drag = 0.0f;     // fraction of the speed lost per second
    float rateOverTime = 0.0f;
    std::vector<Burst> bursts;
    glm::vec3 direction{0.0f, 1.0f, 0.0f};  // in the node's space
    float spreadDegrees = 360.0f;           // emission cone around `direction`, in the XY plane
    float shapeRadius = 0.0f;               // particles start in a disc of this radius
    glm::vec2 sizeOverLife{1.0f, 1.0f};     // size multiplier at birth and at death
    glm::vec2 alphaOverLife{1.0f, 0.0f};    // alpha at birth and at death
    float fadeInFraction = 0.0f;            // alpha grows from 0 over this part of the life
    Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color startColorAlt{1.0f, 1.0f, 1.0f, 1.0f};  // each particle picks between the two
    std::vector<SpriteRef> sprites;               // one picked per particle; none: soft white dots
    int maxParticles = 200;
    bool worldSpace = true;  // emitted particles stay put when the emitter moves
    bool useUnscaledTime = false;
    int sortingOrder = 0;

    void Play();
    // Stops emitting; clear also removes the living particles.
    void Stop(bool clear = false);
    void Restart();
    void Clear() { particles_.clear(); }
    // Emits n particles now (outside the cycle).
    void Emit(int n);
    bool IsPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    size_t ParticleCount() const { return particles_.size(); }
    // Current size and alpha of a particle (the drawing reads these).
    float SizeOf(const Particle& p) const;
    float AlphaOf(const Particle& p) const;
    // World position of a particle.
    glm::vec3 WorldPosition(const Particle& p) const;

    // Advances by dt seconds (Update calls it with the frame's time).
    void Simulate(float dt);

    void Awake() override;
    void Update() override;
    void Load(TemplateReader& reader) override;

private:
    void Spawn();

    std::vector<Particle> particles_;
    bool playing_ = false;
    // Fraction of a particle owed while emission is reduced.
    float reducedCarry_ = 0.0f;
    float cycleTime_ = 0.0f;
    float delayLeft_ = 0.0f;
    float emitCarry_ = 0.0f;
    size_t nextBurst_ = 0;
};

}  // namespace bz
