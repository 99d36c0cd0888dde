/*
 * Runs the complete demo scene without a window and checks it from outside, as a user would see
 * it. The fixture builds the scene, and a driver steps it and carries out text commands such as
 * pressing, dragging or taking a screenshot. Drawing is checked by hiding one kind of component
 * and counting how much of the picture changes. Interaction is checked by reading node positions,
 * label text, particle counts and playing sounds after a command.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "demo/EngineDemo.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/WorldRenderers.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

// The demo driven headless, as `balloonzoo-demo --headless` runs it.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The silent device goes in before the scene is built, so sounds the demo starts early
        // already have somewhere to play.
        AudioSystem::Instance().Install(std::make_unique<SilentAudioDevice>());
        BuildEngineDemo(world);
        driver.StepSeconds(0.6f);
    }
    void TearDown() override { AudioSystem::Instance().Close(); }

    // Pixels that change when the components of type T are switched off.
    template <class T>
    int PixelsOf(const std::function<bool(T&)>& pick = {}) {
        headless.Draw(world);
        std::vector<Color> before(static_cast<size_t>(1080 / 3) * (1920 / 3));
        size_t i = 0;
        for (int y = 0; y < 1920; y += 3) {
            for (int x = 0; x < 1080; x += 3) {
                before[i++] = headless.Pixel(x, y);
            }
        }
        std::vector<T*> hidden;
        for (T* c : world.FindComponents<T>()) {
            if (!pick || pick(*c)) {
                c->SetEnabled(false);
                hidden.push_back(c);
            }
        }
        // The world is not stepped between the two draws, so animation cannot add to the
        // difference.
        headless.Draw(world);
        int changed = 0;
        i = 0;
        for (int y = 0; y < 1920; y += 3) {
            for (int x = 0; x < 1080; x += 3) {
                const Color a = before[i++], b = headless.Pixel(x, y);
                // The comparison gives 0 or 1, so this adds one for a sample whose three colour
                // differences sum to more than 0.1. Smaller deviations are ignored.
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f;
            }
        }
        // Turning the components back on lets the next call start from the same picture.
        for (T* c : hidden) {
            c->SetEnabled(true);
        }
        return changed;
    }

    // Later members hold on to the world, so it is declared first and therefore destroyed last.
    World world;
    HeadlessBackend backend{world};
    HeadlessRenderer headless;
    EngineClock clock{EngineClock::Mode::Virtual, &world};
    Loop loop{world, &clock};
    Driver driver{world, backend, loop, &clock};
};

TEST_F(DemoTest, ScreenshotShowsEveryPartOfTheDemo) {
    // This equals the number of samples PixelsOf takes, 1080 / 3 by 1920 / 3 = 230400, so the
    // image threshold of a fifth is 46080 samples.
    const int area = 360 * 640;
    // Sprites and the nine-slice panel (images), texts, the world meshes (capsules, island),
    // the billboard sprite, and the coin burst.
    EXPECT_GT(PixelsOf<Image>(), area / 5);
    EXPECT_GT(PixelsOf<Image>([](Image& i) { return i.type == ImageType::Sliced; }), area / 8);
    EXPECT_GT(PixelsOf<Text>(), 2000);
    EXPECT_GT(PixelsOf<MeshRenderer>([](MeshRenderer& m) { return m.shape == MeshShape::Capsule; }),
              3000);
    EXPECT_GT(PixelsOf<SpriteRenderer>(), 300);
    // The filter leaves any other particle system visible, so the count belongs to the coin burst.
    EXPECT_GT(PixelsOf<ParticleSystem>(
                  [](ParticleSystem& p) { return p.GetNode().Name() == "CoinBurst"; }),
              500);

    const test::TempDir scratch("demo");
    const auto file = scratch.path() / "shot.png";
    std::ostringstream out, err;
    // The command has to be registered before RunLine can find it, and it draws with the renderer
    // handed over here.
    RegisterScreenshotCommand(driver, world, headless);
    driver.RunLine("screenshot " + file.string(), out, err);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DemoTest, DogCanBeDraggedOntoThePit) {
    Node* dog = world.FindDeep("Dog");
    Node* pit = world.FindDeep("Pit");
    // A missing node must end the test here, because both pointers are dereferenced below.
    ASSERT_TRUE(dog && pit);
    std::ostringstream out, err;
    driver.RunLine("drag-node DemoCanvas/Dog DemoCanvas/Pit 0.3", out, err);
    EXPECT_EQ(err.str(), "");
    // The extra half second means the position is compared after the drop and not during the drag.
    driver.StepSeconds(0.5f);
    EXPECT_NEAR(glm::distance(glm::vec2(dog->Position()), glm::vec2(pit->Position())), 0.0f, 1.0f);
    // The label is looked up below the pit, so a label elsewhere in the scene cannot satisfy the
    // check.
    EXPECT_EQ(pit->FindDeep("Label")->GetComponent<Text>()->text, "Dropped!");
}

TEST_F(DemoTest, BurstButtonPlaysParticlesAndSound) {
    auto* burst = world.FindDeep("CoinBurst")->GetComponent<ParticleSystem>();
    driver.StepSeconds(2.5f);  // the timed burst has faded
    // Taking the count after the earlier burst has faded means the rise must come from the button.
    const size_t before = burst->ParticleCount();
    std::ostringstream out, err;
    driver.RunLine("press DemoCanvas/BtnBurst", out, err);
    EXPECT_EQ(err.str(), "");
    driver.StepFrames(2);
    EXPECT_GT(burst->ParticleCount(), before);
    int playing = 0;
    for (AudioSource* s : world.FindComponents<AudioSource>()) {
        // The bool adds 0 or 1, giving the number of sources playing at this moment.
        playing += s->IsPlaying();
    }
    EXPECT_GE(playing, 2);  // the music and the coin rain
}

}  // namespace
}  // namespace bz
