// The game's background music and sound effects, on one music player and a few effect players.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/MonoSingleton.h"
#include "rules/GameServices.h"
#include "shell/AudioPlayer.h"

namespace bz {

enum class Musics : int {
    BGM_GAME = 0,
};

class SoundManager final : public MonoSingleton<SoundManager>, public ISoundService {
public:
    // Scene settings. The players are not owned: they are audio components of the scene.
    IAudioPlayer* musicPlayer = nullptr;
    IAudioPlayer* mainEffectPlayer = nullptr;
    std::vector<IAudioPlayer*> auxEffectPlayers;
    // Clip i belongs to enumeration value i.
    std::vector<std::string> musicClipList;
    std::vector<std::string> effectClipList;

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

    void Load(TemplateReader& reader) override;
    void OnDestroy() override;
    std::string TypeName() const override { return "SoundManager"; }

private:
    std::map<Musics, std::string> dictMusicClip;
    std::map<Effects, std::string> dictEffectClip;
    std::vector<std::unique_ptr<IAudioPlayer>> ownedPlayers;
    float musicPitch = 1.0f;
    int64_t lastWindowSoundFrame = -1;
    float effectPitch = 1.0f;
};

}  // namespace bz
