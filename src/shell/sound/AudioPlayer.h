// What the sound manager needs of a player: a clip, a volume, play, stop and "is playing".
#pragma once

#include <string>

namespace bz {

// A clip is named by its asset path ("Audio/btn_click"); empty means none.
class IAudioPlayer {
public:
    virtual ~IAudioPlayer() = default;
    virtual bool IsPlaying() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void SetClip(const std::string& clip) = 0;
    virtual const std::string& Clip() const = 0;
    // From the beginning of the clip, also when it was already playing.
    virtual void Play() = 0;
    virtual void Stop() = 0;
};

}  // namespace bz
