/*
 * Emits short-lived particles from a node and moves them in steps of time. Play starts a cycle and
 * Update feeds the frame's time to Simulate, which first ages, moves and removes the living, then
 * runs the delay, the bursts and the steady rate, which reach Spawn through Emit. A particle draws
 * its values from the ranges once, at birth; its current size, alpha and world position are worked
 * out when asked for. Stop ends emission but, unless told to clear, lets living particles finish.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/Motion.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "numbers/RandomUtils.h"

namespace bz {
namespace {

float Draw(glm::vec2 range) {
    return range.x == range.y ? range.x : SharedRandom().Range(range.x, range.y);
}

}  // namespace

void ParticleSystem::Awake() {
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::Play() {
    if (playing_) {
        return;
    }
    playing_ = true;
    cycleTime_ = 0.0f;
    delayLeft_ = startDelay;
    emitCarry_ = 0.0f;
    nextBurst_ = 0;
    // Simulate walks the bursts with one forward index, so they must be in order of time.
    std::sort(bursts.begin(), bursts.end(),
              [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) {
        particles_.clear();
    }
}

void ParticleSystem::Restart() {
    Stop(true);
    Play();
}

void ParticleSystem::Emit(int n) {
    if (Motion::Reduced() && n > 0) {
        // A share of every burst and of the steady flow; the remainder carries over.
        reducedCarry_ += static_cast<float>(n) * Motion::kParticleShare;
        // If the share were 0.5, two calls with n = 1 would spawn 0 and then 1.
        n = static_cast<int>(reducedCarry_);
        reducedCarry_ -= static_cast<float>(n);
    }
    // Particles over maxParticles are dropped, not put off until there is room.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Spawn();
    }
}

void ParticleSystem::Spawn() {
    auto& rng = SharedRandom();
    Particle p;
    p.lifetime = std::max(0.001f, Draw(startLifetime));
    p.size = Draw(startSize);
    p.rotation = Draw(startRotation);
    p.angularVelocity = Draw(angularVelocity);
    p.color = rng.Value() < 0.5f ? startColor : startColorAlt;
    p.spriteIndex = sprites.size() > 1 ? rng.Range(0, static_cast<int32_t>(sprites.size())) : 0;

    // Direction: `direction` turned in the XY plane by up to half the spread either way.
    const float turn = glm::radians(rng.Range(-0.5f, 0.5f) * spreadDegrees);
    glm::vec3 dir = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    dir = glm::vec3(dir.x * std::cos(turn) - dir.y * std::sin(turn),
                    dir.x * std::sin(turn) + dir.y * std::cos(turn), dir.z);
    glm::vec3 start(0.0f);
    if (shapeRadius > 0.0f) {
        const float a = rng.Range(0.0f, 6.2831853f);
        // The square root spreads the starts evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        const float r = shapeRadius * std::sqrt(rng.Value());
        start = glm::vec3(std::cos(a) * r, std::sin(a) * r, 0.0f);
    }
    const float speed = Draw(startSpeed);
    // World-space particles stay behind when the node moves; the others are stored in node space
    // and follow it, as WorldPosition converts them when read.
    if (worldSpace) {
        const Node& n = GetNode();
        p.position = n.TransformPoint(start);
        p.velocity = n.TransformDirection(dir) * speed;
    } else {
        p.position = start;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f) {
        return;
    }
    // Age and move the living ones first, so that new particles start at age 0.
    const float dragFactor = drag > 0.0f ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // The factor is floored at 0, as a drag of 10 over 0.25 s would otherwise give -1.5 and
        // reverse the velocity.
        p.velocity *= dragFactor;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
    }
    // Done before emission, so the freed places can be filled in this same step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) {
        return;
    }
    float step = dt;
    if (delayLeft_ > 0.0f) {
        delayLeft_ -= step;
        if (delayLeft_ > 0.0f) {
            return;
        }
        // The part of the step beyond the delay goes to emission: 0.05 left and a step of 0.08
        // give 0.03.
        step = -delayLeft_;
        delayLeft_ = 0.0f;
    }
    // Splits the step at the end of a cycle: with a duration of 1, a looping system at 0.9 spends
    // 0.1 of a 0.25 s step in this cycle and 0.15 in the next.
    while (step > 0.0f && playing_) {
        const float left = duration - cycleTime_;
        const float take = std::min(step, std::max(left, 0.0f));
        const float end = cycleTime_ + take;
        // The test includes end, so a burst at 0 fires on the first pass and one at the full
        // duration fires before the wrap.
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) {
            Emit(bursts[nextBurst_].count);
            ++nextBurst_;
        }
        if (rateOverTime > 0.0f) {
            // emitCarry_ keeps the fraction: 30 a second in steps of 1/60 s gives one particle
            // every other step.
            emitCarry_ += rateOverTime * take;
            const int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            Emit(n);
        }
        cycleTime_ = end;
        step -= take;
        if (cycleTime_ >= duration) {
            if (looping) {
                cycleTime_ = 0.0f;
                nextBurst_ = 0;
                // take is 0 here, so step would never shrink and the loop would not end.
                if (duration <= 0.0f) {
                    break;
                }
            } else {
                playing_ = false;
            }
        }
    }
}

void ParticleSystem::Update() {
    const Time& t = GetWorld().GetTime();
    Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.NormalizedAge(), 0.0f, 1.0f);
    return p.size * (sizeOverLife.x + (sizeOverLife.y - sizeOverLife.x) * t);
}

float ParticleSystem::AlphaOf(const Particle& p) const {
    const float t = std::clamp(p.NormalizedAge(), 0.0f, 1.0f);
    float a = alphaOverLife.x + (alphaOverLife.y - alphaOverLife.x) * t;
    // With alphaOverLife from 1 to 0 and fadeInFraction 0.2, a normalized age of 0.1 gives 0.9
    // times 0.5, so 0.45 before the colour's own alpha.
    if (fadeInFraction > 0.0f && t < fadeInFraction) {
        a *= t / fadeInFraction;
    }
    return std::clamp(a * p.color.a, 0.0f, 1.0f);
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    return worldSpace ? p.position : GetNode().TransformPoint(p.position);
}

void ParticleSystem::Load(TemplateReader& reader) {
    reader.Read("duration", duration);
    reader.Read("looping", looping);
    reader.Read("playOnAwake", playOnAwake);
    reader.Read("startDelay", startDelay);
    reader.Read("startLifetime", startLifetime);
    reader.Read("startSpeed", startSpeed);
    reader.Read("startSize", startSize);
    reader.Read("startRotation", startRotation);
    reader.Read("angularVelocity", angularVelocity);
    reader.Read("gravity", gravity);
    reader.Read("drag", drag);
    reader.Read("rateOverTime", rateOverTime);
    if (const auto* raw = reader.Raw("bursts"); raw && raw->is_array()) {
        bursts.clear();
        for (const auto& b : *raw) {
            if (b.is_object()) {
                bursts.push_back({b.value("time", 0.0f), b.value("count", 10)});
            } else {
                reader.Error("bursts: each entry is {\"time\", \"count\"}");
            }
        }
    }
    reader.Read("direction", direction);
    reader.Read("spreadDegrees", spreadDegrees);
    reader.Read("shapeRadius", shapeRadius);
    reader.Read("sizeOverLife", sizeOverLife);
    reader.Read("alphaOverLife", alphaOverLife);
    reader.Read("fadeInFraction", fadeInFraction);
    reader.Read("startColor", startColor);
    startColorAlt = startColor;
    reader.Read("startColorAlt", startColorAlt);
    if (reader.Has("sprites")) {
        std::vector<std::string> names;
        reader.Read("sprites", names);
        sprites.clear();
        for (const auto& n : names) {
            sprites.push_back(SpriteRef::Parse(n));
        }
    }
    reader.Read("maxParticles", maxParticles);
    reader.Read("worldSpace", worldSpace);
    reader.Read("useUnscaledTime", useUnscaledTime);
    reader.Read("sortingOrder", sortingOrder);
}

}  // namespace bz
