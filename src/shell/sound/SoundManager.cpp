/*
 * Plays music and effects by enumeration value, through clip paths that Init builds from the two
 * clip tables. Music has its own player, while an effect goes to the first idle effect player and
 * is dropped if there is none. The stored volumes are applied to the players when they change and
 * again at each play.
 */
#include "shell/sound/SoundManager.h"

#include "engine/Template.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz {

// Must run before anything can be heard: with empty maps both play methods return at once. Running
// it again discards clips set through SetEffectClip.
void SoundManager::Init() {
    dictMusicClip.clear();
    dictEffectClip.clear();
    for (const MusicClip& m : kMusicClips) {
        // Plain joining, so the folder must end in a slash: "Audio/Music/" and "BGM_GAME" give
        // "Audio/Music/BGM_GAME".
        dictMusicClip[m.music] = musicFolder + std::string(m.clip);
    }
    for (const EffectClip& e : kEffectClips) {
        dictEffectClip[e.effect] = effectFolder + std::string(e.clip);
    }
    // Switched off means volume 0, not stopped, so music can run on silently and be turned up
    // again without a restart.
    SetMusicPitch(CommonDataCollection::MusicOn() ? 1.0f : 0.0f);
    SetEffectPicth(CommonDataCollection::SoundOn() ? 1.0f : 0.0f);
}

void SoundManager::PlayMusic(Musics index) {
    auto it = dictMusicClip.find(index);
    if (it == dictMusicClip.end() || it->second.empty() || !musicPlayer) {
        return;
    }
    musicPlayer->SetVolume(musicPitch);
    musicPlayer->SetClip(it->second);
    musicPlayer->Play();
}

void SoundManager::StopMusic() {
    if (musicPlayer) {
        musicPlayer->Stop();
    }
}

void SoundManager::PlayEffect(Effects index) {
    auto it = dictEffectClip.find(index);
    if (it == dictEffectClip.end() || it->second.empty()) {
        return;
    }
    if (index == Effects::WINDOW_TOGGLE) {
        // Several windows open together at start and on screen changes: one sound, not a
        // stack of three or four that clips.
        const int64_t frame = GetWorld().GetTime().frameCount;
        if (frame == lastWindowSoundFrame) {
            return;
        }
        // Noted before a player is found, so a window sound that is then dropped still uses up
        // this frame.
        lastWindowSoundFrame = frame;
    }
    IAudioPlayer* player = nullptr;
    if (mainEffectPlayer && !mainEffectPlayer->IsPlaying()) {
        player = mainEffectPlayer;
    } else {
        for (IAudioPlayer* aux : auxEffectPlayers) {
            if (aux && !aux->IsPlaying()) {
                player = aux;
                break;
            }
        }
    }
    // A celebration is never lost to button clicks: it takes over a player that is only
    // clicking or swishing.
    const bool celebration = index == Effects::BUILDING_COMPLETE ||
                             index == Effects::NEW_LEVEL || index == Effects::HOORAY;
    if (!player && celebration) {
        const auto minor = [this](IAudioPlayer* p) {
            // A player without a clip never counts as minor, even when a click effect has been
            // silenced with an empty clip that would equal it.
            if (!p || p->Clip().empty()) {
                return false;
            }
            for (Effects e : {Effects::BTN_CLICK, Effects::WINDOW_TOGGLE}) {
                if (auto f = dictEffectClip.find(e); f != dictEffectClip.end() &&
                                                     f->second == p->Clip()) {
                    return true;
                }
            }
            return false;
        };
        if (minor(mainEffectPlayer)) {
            player = mainEffectPlayer;
        }
        for (IAudioPlayer* aux : auxEffectPlayers) {
            // The first match wins: the main player, then the others in list order.
            if (!player && minor(aux)) {
                player = aux;
            }
        }
    }
    // Every player busy otherwise: the effect is dropped, nothing queues.
    if (!player) {
        return;
    }
    player->SetVolume(effectPitch);
    player->SetClip(it->second);
    player->Play();
}

void SoundManager::StopEffect() {
    if (mainEffectPlayer) {
        mainEffectPlayer->Stop();
    }
    for (IAudioPlayer* aux : auxEffectPlayers) {
        if (aux) {
            aux->Stop();
        }
    }
}

void SoundManager::SetMusicPitch(float f) {
    musicPitch = f;
    if (musicPlayer) {
        musicPlayer->SetVolume(f);
    }
}

void SoundManager::SetEffectPicth(float f) {
    effectPitch = f;
    if (mainEffectPlayer) {
        mainEffectPlayer->SetVolume(f);
    }
    for (IAudioPlayer* aux : auxEffectPlayers) {
        if (aux) {
            aux->SetVolume(f);
        }
    }
}

void SoundManager::OnDestroy() {
    // Withdraws the service only while it is still this object, so a manager registered later
    // stays in place.
    if (&SoundService() == static_cast<ISoundService*>(this)) {
        SetSoundService(nullptr);
    }
}

void SoundManager::Load(TemplateReader& reader) {
    reader.Read("musicFolder", musicFolder);
    reader.Read("effectFolder", effectFolder);
}

}  // namespace bz
