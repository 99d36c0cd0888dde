// Audio on SDL2_mixer: clips, players (AudioSource) with their own volume and "is playing", one
// streamed music player, and the allocation of effects to a main and auxiliary players. Without
// an audio device everything runs silently on a simulated device.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace bz {

// What the players need from a sound device. Channels are small integers the device hands out.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    virtual bool Real() const = 0;  // false: silent, playback simulated by clip length
    // Loads a clip; < 0 when it cannot be read. Music is streamed and plays on one channel.
    virtual int Load(const std::string& file, bool music) = 0;
    virtual float ClipSeconds(int clip) const = 0;
    virtual int AllocateChannel() = 0;
    virtual void Play(int channel, int clip, bool loop, float volume) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool Playing(int channel) const = 0;
    virtual void SetVolume(int channel, float volume) = 0;
    virtual void Pause(bool paused) = 0;
};

// No sound; a channel plays for its clip's length of the time source (seconds).
class SilentAudioDevice final : public IAudioDevice {
public:
    explicit SilentAudioDevice(std::function<double()> now = {});
    bool Real() const override { return false; }
    int Load(const std::string& file, bool music) override;
    float ClipSeconds(int clip) const override;
    int AllocateChannel() override;
    void Play(int channel, int clip, bool loop, float volume) override;
    void Stop(int channel) override;
    bool Playing(int channel) const override;
    void SetVolume(int channel, float volume) override;
    void Pause(bool paused) override;
    // Clip lengths for tests (files are not decoded without a device).
    void SetClipSeconds(int clip, float seconds);
    float Volume(int channel) const;

private:
    struct Channel {
        int clip = -1;
        double endsAt = 0.0;
        bool loop = false;
        float volume = 1.0f;
    };
    double Now() const;
    std::function<double()> now_;
    std::vector<std::string> clips_;
    std::map<int, float> seconds_;
    std::vector<Channel> channels_;
    bool paused_ = false;
    double pausedAt_ = 0.0;
};

// The process's sound: opens SDL2_mixer on first use, or falls back to silence.
class AudioSystem final {
public:
    static AudioSystem& Instance();
    // Opens the mixer (SDL audio must be initialisable); false leaves the silent device.
    bool Open();
    // Replaces the device (tests install a SilentAudioDevice with a controlled clock).
    void Install(std::unique_ptr<IAudioDevice> device);
    void Close();
    IAudioDevice& Device();
    bool IsReal() { return Device().Real(); }
    // Clip by asset path without extension ("Audio/Effects/MERGE"); < 0 if missing. Cached.
    int Clip(std::string_view path, bool music = false);

private:
    AudioSystem() = default;
    std::unique_ptr<IAudioDevice> device_;
    std::map<std::string, int, std::less<>> clips_;
    bool mixerOpen_ = false;
};

// A clip by asset path, resolved on first play.
struct AudioClip final {
    std::string path;
    bool music = false;
    bool Empty() const { return path.empty(); }
};

// One player: a clip, a volume, looping. A music player streams its clip.
class AudioSource final : public Component {
public:
    AudioClip clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Play(const AudioClip& c) {
        clip = c;
        Play();
    }
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float v);

    void Awake() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    int channel_ = -1;
};

// Effect allocation: the main player when it is free, else the first free auxiliary one in
// order; null (the effect is dropped) when every player is busy.
AudioSource* PlayOnFreePlayer(AudioSource& mainPlayer, std::span<AudioSource* const> auxPlayers,
                              const AudioClip& clip, float volume);

}  // namespace bz
