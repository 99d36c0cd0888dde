/*
 * Plays sounds through audio source components and checks which of them are busy. Most tests
 * install a silent device whose clock is a plain variable, so clip endings are reached by
 * assigning a time instead of waiting. The last test opens the audio system's own device and
 * accepts any outcome while a clip plays. The audio system is shared by the process, so each test
 * closes it when done.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/audio/Audio.h"

namespace bz {
namespace {

// Players on a silent device whose clock the test moves.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device reads the time through this lambda on demand, so changing the variable is
        // enough to make clips run out.
        auto device = std::make_unique<SilentAudioDevice>([this] { return now; });
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        silent = device.get();
        AudioSystem::Instance().Install(std::move(device));
        Node& n = world.CreateNode("Sound");
        mainPlayer = &n.AddComponent<AudioSource>();
        aux1 = &n.AddComponent<AudioSource>();
        aux2 = &n.AddComponent<AudioSource>();
    }
    // Closing here, while the fixture still exists, keeps the device's clock from reading a
    // destroyed member.
    void TearDown() override { AudioSystem::Instance().Close(); }

    double now = 0.0;
    World world;
    SilentAudioDevice* silent = nullptr;
    AudioSource* mainPlayer = nullptr;
    AudioSource* aux1 = nullptr;
    AudioSource* aux2 = nullptr;
    const AudioClip merge{"Audio/Effects/MERGE"};
};

TEST_F(AudioTest, EffectsFillMainThenAuxiliariesAndDropWhenAllBusy) {
    AudioSource* aux[] = {aux1, aux2};
    EXPECT_EQ(PlayOnFreePlayer(*mainPlayer, aux, merge, 1.0f), mainPlayer);
    EXPECT_EQ(PlayOnFreePlayer(*mainPlayer, aux, merge, 1.0f), aux1);
    EXPECT_EQ(PlayOnFreePlayer(*mainPlayer, aux, merge, 1.0f), aux2);
    EXPECT_EQ(PlayOnFreePlayer(*mainPlayer, aux, merge, 1.0f), nullptr);  // dropped

    // The clip lasts 1 s on the silent device: afterwards the main player is free again.
    now = 1.5;
    EXPECT_FALSE(mainPlayer->IsPlaying());
    // Zero volume still occupies the player, so a muted effect is tracked as playing like an
    // audible one.
    EXPECT_EQ(PlayOnFreePlayer(*mainPlayer, aux, merge, 0.0f), mainPlayer);
    EXPECT_TRUE(mainPlayer->IsPlaying());
    EXPECT_EQ(mainPlayer->volume, 0.0f);
}

TEST_F(AudioTest, StopFreesAPlayerAndLoopingKeepsPlaying) {
    mainPlayer->loop = true;
    mainPlayer->Play(AudioClip{"Audio/Music/BGM_GAME", true});
    now = 100.0;
    // A looping clip has no end time, so even 100 s later it is still playing, and Stop is needed
    // to free the player.
    EXPECT_TRUE(mainPlayer->IsPlaying());
    mainPlayer->Stop();
    EXPECT_FALSE(mainPlayer->IsPlaying());
}

TEST_F(AudioTest, MissingClipPlaysNothing) {
    mainPlayer->Play(AudioClip{"Audio/Effects/NO_SUCH_SOUND"});
    EXPECT_FALSE(mainPlayer->IsPlaying());
}

TEST(AudioSystemTest, MixerOnTheDummyDriverPlaysOrFallsBackToSilence) {
    // Whether or not a device opens, playing must not crash and "is playing" must answer.
    AudioSystem& audio = AudioSystem::Instance();
    audio.Open();
    {
        // This scope destroys the world and its source before the audio system is closed.
        World world;
        AudioSource& s = world.CreateNode("S").AddComponent<AudioSource>();
        s.Play(AudioClip{"Audio/Effects/BTN_CLICK"});
        (void)s.IsPlaying();
        s.SetVolume(0.5f);
        s.Stop();
        EXPECT_FALSE(s.IsPlaying());
    }
    audio.Close();
}

}  // namespace
}  // namespace bz
