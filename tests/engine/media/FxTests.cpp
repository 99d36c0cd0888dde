/*
 * Checks particle systems and the sprite animator with hand-fed time. Most particle tests set
 * public fields, start the system and call its simulation directly, while one lets the world's
 * step drive it. Expected counts follow from burst sizes, emission rate and lifetime. The animator
 * test registers named states, plays them and reads the sprite, position and end signal back from
 * the node's components.
 */
#include <gtest/gtest.h>

#include "engine/Motion.h"
#include "engine/World.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/WorldRenderers.h"
#include "numbers/RandomUtils.h"

namespace bz {
namespace {

TEST(ParticleSystemTest, BurstLivesItsLifetimeThenDies) {
    World world;
    ParticleSystem& ps = world.CreateNode("P").AddComponent<ParticleSystem>();
    // Twelve particles come at the start and three more at 0.5 s, which still falls within the 0.6
    // s cycle.
    ps.bursts = {{0.0f, 12}, {0.5f, 3}};
    ps.duration = 0.6f;
    // Equal bounds give every particle the same lifetime, which makes the counts below exact.
    ps.startLifetime = glm::vec2(0.8f, 0.8f);
    ps.Play();
    ps.Simulate(0.1f);
    EXPECT_EQ(ps.ParticleCount(), 12u);
    ps.Simulate(0.5f);  // t = 0.6: the second burst came
    EXPECT_EQ(ps.ParticleCount(), 15u);
    ps.Simulate(0.35f);  // the first burst is 0.85 s old
    EXPECT_EQ(ps.ParticleCount(), 3u);
    // Playing ends with the cycle even though three particles are still around. IsAlive turns
    // false after the next step has outlived those too.
    EXPECT_FALSE(ps.IsPlaying());  // one cycle, not looping
    ps.Simulate(1.0f);
    EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystemTest, RateGravityFadeAndRestart) {
    World world;
    ParticleSystem& ps = world.CreateNode("P").AddComponent<ParticleSystem>();
    ps.rateOverTime = 10.0f;
    ps.looping = true;
    ps.startLifetime = glm::vec2(10.0f, 10.0f);
    ps.startSpeed = glm::vec2(0.0f, 0.0f);
    ps.gravity = 100.0f;
    ps.alphaOverLife = glm::vec2(1.0f, 0.0f);
    ps.Play();
    // A hundred steps make 2 s, and 10 particles per second give about 20. The tolerance of one
    // allows for a fraction still waiting to become a particle.
    for (int i = 0; i < 100; ++i) {
        ps.Simulate(0.02f);
    }
    EXPECT_NEAR(static_cast<double>(ps.ParticleCount()), 20.0, 1.0);
    // New particles go to the back, so the front one is the oldest. Restart clears the list, so
    // this reference must not be used after it.
    const Particle& oldest = ps.Particles().front();
    EXPECT_LT(oldest.position.y, -100.0f);  // fell
    // Alpha falls in a straight line from 1 to 0 over the 10 s life, so a particle aged 1.9 s
    // would have 0.81.
    EXPECT_NEAR(ps.AlphaOf(oldest), 1.0f - oldest.age / 10.0f, 1e-4f);
    ps.Restart();
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_TRUE(ps.IsPlaying());
    ps.Stop();
    // Half a second at the old rate would have produced 5 particles, so zero proves that Stop ends
    // the emission.
    ps.Simulate(0.5f);
    EXPECT_EQ(ps.ParticleCount(), 0u);
}

TEST(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [] {
        // Seeding inside the lambda puts the shared generator in the same state for both runs.
        // Seeding once outside would let the second run continue where the first stopped.
        SharedRandom().Seed(42);
        World world;
        ParticleSystem& ps = world.CreateNode("P").AddComponent<ParticleSystem>();
        ps.bursts = {{0.0f, 5}};
        ps.Play();
        ps.Simulate(0.3f);
        std::vector<float> xs;
        for (const Particle& p : ps.Particles()) {
            xs.push_back(p.position.x);
        }
        return xs;
    };
    EXPECT_EQ(run(), run());
}

TEST(ParticleSystemTest, RunsInTheWorldUpdate) {
    World world;
    ParticleSystem& ps = world.CreateNode("P").AddComponent<ParticleSystem>();
    ps.bursts = {{0.0f, 4}};
    ps.startLifetime = glm::vec2(0.5f, 0.5f);
    ps.Play();
    world.Step(0.1f);
    EXPECT_EQ(ps.ParticleCount(), 4u);
    for (int i = 0; i < 10; ++i) {
        world.Step(0.1f);
    }
    EXPECT_EQ(ps.ParticleCount(), 0u);
}

// With reduced motion a burst keeps a share, the steady flow too (the rest carries over).
TEST(ParticleSystemTest, ReducedMotionThinsBurstsAndFlow) {
    // The switch is global, so it must be turned off again before the test ends or later tests
    // would see thinned effects.
    Motion::SetReduced(true);
    World world;
    ParticleSystem& fx = world.CreateNode("fx").AddComponent<ParticleSystem>();
    fx.Emit(10);
    EXPECT_EQ(fx.ParticleCount(), 3u);
    // Ten single emissions add 3 particles, as one burst of 10 did. Rounding each call separately
    // would lose them.
    for (int i = 0; i < 10; ++i) {
        fx.Emit(1);
    }
    EXPECT_EQ(fx.ParticleCount(), 6u);
    Motion::SetReduced(false);
    fx.Emit(10);
    // With the switch off the full 10 arrive: 6 + 10 = 16.
    EXPECT_EQ(fx.ParticleCount(), 16u);
}

TEST(AnimatorTest, NamedStatesPlayFramesAndTransformLoops) {
    World world;
    Node& n = world.CreateNode("Animal");
    n.SetLocalPosition({10.0f, 0.0f, 0.0f});
    SpriteRenderer& sr = n.AddComponent<SpriteRenderer>();
    Animator& anim = n.AddComponent<Animator>();
    AnimationState idle;
    idle.name = "Idle A";
    idle.frames = {SpriteRef{"AnimalAtlas", "cat"}, SpriteRef{"AnimalAtlas", "dog"}};
    // At 2 frames per second a picture stays for 0.5 s and the loop takes 1 s. So 0.6 s shows the
    // second picture and 1.1 s is back on the first.
    idle.frameRate = 2.0f;
    anim.AddState(idle);
    AnimationState walk;
    walk.name = "Walk";
    walk.speed = 2.0f;
    // The keys move the node up by 10 over one second. They are offsets from where the node stood,
    // so its x of 10 is kept.
    walk.keys = {{0.0f, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {1.0f, {0, 10, 0}, {0, 0, 0}, {1, 1, 1}}};
    anim.AddState(walk);

    // An unknown state name is refused with false.
    EXPECT_FALSE(anim.Play("Run"));
    ASSERT_TRUE(anim.Play("Idle A"));
    EXPECT_EQ(sr.sprite.name, "cat");
    anim.Advance(0.6f);
    EXPECT_EQ(sr.sprite.name, "dog");
    anim.Advance(0.5f);  // looped
    EXPECT_EQ(sr.sprite.name, "cat");

    int ends = 0;
    auto sub = anim.onStateEnd.Connect([&](const std::string& s) { ends += s == "Walk"; });
    ASSERT_TRUE(anim.Play("Walk"));
    anim.SetSpeed(0.5f);
    anim.Advance(0.5f);  // 0.5 * 0.5 * 2 = 0.5 s into the loop
    EXPECT_NEAR(n.LocalPosition().y, 5.0f, 1e-4f);
    EXPECT_NEAR(n.LocalPosition().x, 10.0f, 1e-4f);
    // The two speeds cancel to 1, so this reaches 1.1 s and passes the end of the one-second loop
    // once.
    anim.Advance(0.6f);
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace bz
