// The sound manager's player interface over an engine AudioSource.
#pragma once

#include "engine/Object.h"
#include "engine/audio/Audio.h"
#include "shell/sound/AudioPlayer.h"

namespace bz {

// Lets the sound manager drive an engine AudioSource it does not own. The source is checked before
// each use, so the adapter may outlive it: commands then do nothing, and the queries answer not
// playing, volume 0 and no clip.
class AudioSourcePlayer final : public IAudioPlayer {
public:
    explicit AudioSourcePlayer(AudioSource& source) : source(&source) {}

    bool IsPlaying() const override { return source.Valid() && source->IsPlaying(); }
    void SetVolume(float volume) override {
        if (source.Valid()) {
            source->SetVolume(volume);
        }
    }
    float Volume() const override { return source.Valid() ? source->volume : 0.0f; }
    void SetClip(const std::string& clip) override {
        if (source.Valid()) {
            // Replaces the path alone; the clip's music flag stays as set.
            source->clip.path = clip;
        }
    }
    const std::string& Clip() const override {
        // Static because a reference to it is returned.
        static const std::string none;
        return source.Valid() ? source->clip.path : none;
    }
    void Play() override {
        if (source.Valid()) {
            source->Play();
        }
    }
    void Stop() override {
        if (source.Valid()) {
            source->Stop();
        }
    }

private:
    Ref<AudioSource> source;
};

}  // namespace bz
