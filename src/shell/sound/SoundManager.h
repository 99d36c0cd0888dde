// The game's background music and sound effects, on one music player and a few effect players.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MonoSingleton.h"
#include "rules/GameServices.h"
#include "shell/sound/AudioPlayer.h"

namespace bz {

enum class Musics : int {
    BGM_GAME = 0,
};

// Every music with its clip, the file of that name in the music folder.
struct MusicClip {
    Musics music;
    std::string_view clip;
};
inline constexpr MusicClip kMusicClips[] = {
    {Musics::BGM_GAME, "BGM_GAME"},
};

class SoundManager final : public MonoSingleton<SoundManager>, public ISoundService {
public:
    // Scene settings. The players are not owned: they are audio components of the scene.
    IAudioPlayer* musicPlayer = nullptr;
    IAudioPlayer* mainEffectPlayer = nullptr;
    std::vector<IAudioPlayer*> auxEffectPlayers;
    // Folders the clips of kMusicClips and kEffectClips are read from (with the slash).
    std::string musicFolder = "Audio/Music/";
    std::string effectFolder = "Audio/Effects/";

    // Keeps a player (an adapter over a scene audio component) for the manager's lifetime.
    IAudioPlayer* Own(std::unique_ptr<IAudioPlayer> player) {
        ownedPlayers.push_back(std::move(player));
        return ownedPlayers.back().get();
    }

    // Fills the clip maps and applies the stored music and sound switches.
    void Init();

    void PlayMusic(Musics index);
    void StopMusic();
    void PlayEffect(Effects index) override;
    void StopEffect();

    // Despite the names these are volumes: 0 silent, 1 full.
    void SetMusicPitch(float f);
    float GetMusicPitch() const { return musicPitch; }
    void SetEffectPicth(float f);
    float GetEffectPitch() const { return effectPitch; }

    const std::map<Musics, std::string>& MusicClips() const { return dictMusicClip; }
    const std::map<Effects, std::string>& EffectClips() const { return dictEffectClip; }
    // Replaces one effect's clip after Init; an empty clip silences the effect.
    void SetEffectClip(Effects effect, std::string clip) { dictEffectClip[effect] = std::move(clip); }

    void Load(TemplateReader& reader) override;
    void OnDestroy() override;

private:
    std::map<Musics, std::string> dictMusicClip;
    std::map<Effects, std::string> dictEffectClip;
    std::vector<std::unique_ptr<IAudioPlayer>> ownedPlayers;
    float musicPitch = 1.0f;
    int64_t lastWindowSoundFrame = -1;
    float effectPitch = 1.0f;
};

}  // namespace bz
