/*
 * Plays sound through one of two devices behind IAudioDevice: SDL2_mixer when AudioSystem::Open
 * succeeds, otherwise a silent one that only keeps time. An AudioSource names its clip by asset
 * path; AudioSystem::Clip turns the path into an id and caches it, and the source then plays that
 * id on a channel it got from the device. Clip ids and channel numbers are indexes into the
 * device's own vectors, so they mean something only to the device that gave them out. Dropping the
 * device therefore goes together with clearing the clip cache.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {
namespace {

// Maps 0..1 to the mixer's integer scale, cutting off the fraction: 0.5 gives 64 of 128. The clamp
// matters below zero too, since SDL2_mixer takes a volume of -1 as a query and would leave the
// volume unchanged.
int ToMixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME);
}

// SDL2_mixer: effects on mixer channels, music on the one music stream.
class MixerAudioDevice final : public IAudioDevice {
public:
    ~MixerAudioDevice() override {
        // Playback is halted before the clips are freed, so that nothing is still reading them.
        // The mixer must still be open here, which is why AudioSystem::Close drops the device
        // first.
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& c : clips_) {
            if (c.chunk) {
                Mix_FreeChunk(c.chunk);
            }
            if (c.music) {
                Mix_FreeMusic(c.music);
            }
        }
    }
    bool Real() const override { return true; }
    int Load(const std::string& file, bool music) override {
        Clip c;
        if (music) {
            c.music = Mix_LoadMUS(file.c_str());
        } else {
            c.chunk = Mix_LoadWAV(file.c_str());
        }
        // Just one of the two pointers is set for a loaded clip, and a failed load adds no entry.
        // The other methods rely on this: a stored clip without music has a chunk.
        if (!c.music && !c.chunk) {
            spdlog::warn("audio: cannot load {}: {}", file, Mix_GetError());
            return -1;
        }
        clips_.push_back(c);
        return static_cast<int>(clips_.size()) - 1;
    }
    float ClipSeconds(int clip) const override {
        if (clip < 0 || clip >= static_cast<int>(clips_.size())) {
            return 0.0f;
        }
        const Clip& c = clips_[static_cast<size_t>(clip)];
        if (c.music) {
            return static_cast<float>(std::max(0.0, Mix_MusicDuration(c.music)));
        }
        // Mix_LoadWAV converts effects to the mixer's output format, so the length follows from
        // that format and not from the file's. At 44100 Hz, 16 bit, stereo, a frame is 16 / 8 * 2
        // = 4 bytes, and 176400 bytes last 176400 / 4 / 44100 = 1 second. If the mixer reports no
        // format the result is 0.
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        return bytes > 0 && freq > 0 ? static_cast<float>(c.chunk->alen) / bytes / freq : 0.0f;
    }
    int AllocateChannel() override {
        // The id is also the SDL2_mixer channel number, so both vectors and the mixer's channel
        // count must grow together. Mix_AllocateChannels takes the total, not the number to add:
        // for id 2 it is asked for 3.
        const int id = static_cast<int>(isMusic_.size());
        isMusic_.push_back(false);
        volumes_.push_back(1.0f);
        Mix_AllocateChannels(id + 1);
        return id;
    }
    void Play(int channel, int clip, bool loop, float volume) override {
        if (!Valid(channel) || clip < 0 || clip >= static_cast<int>(clips_.size())) {
            return;
        }
        const Clip& c = clips_[static_cast<size_t>(clip)];
        // Remembered for each channel because Stop, Playing and SetVolume get no clip, yet have to
        // choose between the music stream and a mixer channel. The same channel may play music now
        // and an effect later.
        isMusic_[static_cast<size_t>(channel)] = c.music != nullptr;
        volumes_[static_cast<size_t>(channel)] = volume;
        if (c.music) {
            Mix_VolumeMusic(ToMixVolume(volume));
            // The two calls count differently: Mix_PlayMusic takes the number of times to play, so
            // once is 1, while Mix_PlayChannel takes the number of extra repeats, so once is 0.
            // For both, -1 loops without end.
            Mix_PlayMusic(c.music, loop ? -1 : 1);
        } else {
            Mix_Volume(channel, ToMixVolume(volume));
            Mix_PlayChannel(channel, c.chunk, loop ? -1 : 0);
        }
    }
    void Stop(int channel) override {
        if (!Valid(channel)) {
            return;
        }
        if (isMusic_[static_cast<size_t>(channel)]) {
            Mix_HaltMusic();
        } else {
            Mix_HaltChannel(channel);
        }
    }
    bool Playing(int channel) const override {
        if (!Valid(channel)) {
            return false;
        }
        // Music does not occupy its numbered mixer channel, so the question goes to the single
        // music stream instead.
        return isMusic_[static_cast<size_t>(channel)] ? Mix_PlayingMusic() != 0
                                                      : Mix_Playing(channel) != 0;
    }
    void SetVolume(int channel, float volume) override {
        if (!Valid(channel)) {
            return;
        }
        volumes_[static_cast<size_t>(channel)] = volume;
        if (isMusic_[static_cast<size_t>(channel)]) {
            Mix_VolumeMusic(ToMixVolume(volume));
        } else {
            Mix_Volume(channel, ToMixVolume(volume));
        }
    }
    void Pause(bool paused) override {
        if (paused) {
            Mix_Pause(-1);
            Mix_PauseMusic();
        } else {
            Mix_Resume(-1);
            Mix_ResumeMusic();
        }
    }

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
    };
    bool Valid(int channel) const {
        return channel >= 0 && channel < static_cast<int>(isMusic_.size());
    }
    // Clip ids are positions in this vector. Entries are only appended, which keeps ids already
    // handed out valid for the life of the device.
    std::vector<Clip> clips_;
    std::vector<bool> isMusic_;
    std::vector<float> volumes_;
};

}  // namespace

// --- silent device ---------------------------------------------------------------------------

SilentAudioDevice::SilentAudioDevice(std::function<double()> now) : now_(std::move(now)) {}

// While paused the clock stands at the moment of the pause. Otherwise the time comes from the
// function given at construction, then from the current world's unscaled time, and is 0 when there
// is no world.
double SilentAudioDevice::Now() const {
    if (paused_) {
        return pausedAt_;
    }
    if (now_) {
        return now_();
    }
    World* w = World::Current();
    return w ? w->GetTime().unscaledTime : 0.0;
}

// The file is not opened, so loading cannot fail here and each call gives a new id.
int SilentAudioDevice::Load(const std::string& file, bool /*music*/) {
    clips_.push_back(file);
    return static_cast<int>(clips_.size()) - 1;
}

// A clip without a set length counts as one second long.
float SilentAudioDevice::ClipSeconds(int clip) const {
    auto it = seconds_.find(clip);
    return it == seconds_.end() ? 1.0f : it->second;
}

void SilentAudioDevice::SetClipSeconds(int clip, float seconds) {
    seconds_[clip] = seconds;
}

int SilentAudioDevice::AllocateChannel() {
    channels_.emplace_back();
    return static_cast<int>(channels_.size()) - 1;
}

void SilentAudioDevice::Play(int channel, int clip, bool loop, float volume) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) {
        return;
    }
    Channel& c = channels_[static_cast<size_t>(channel)];
    c.clip = clip;
    c.loop = loop;
    c.volume = volume;
    // The end is fixed when playback starts, so a later SetClipSeconds does not change a clip that
    // is already playing.
    c.endsAt = Now() + ClipSeconds(clip);
}

void SilentAudioDevice::Stop(int channel) {
    if (channel >= 0 && channel < static_cast<int>(channels_.size())) {
        // Clearing the clip is enough to end a looping channel as well, because Playing tests the
        // clip before the loop flag.
        channels_[static_cast<size_t>(channel)].clip = -1;
    }
}

bool SilentAudioDevice::Playing(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) {
        return false;
    }
    const Channel& c = channels_[static_cast<size_t>(channel)];
    return c.clip >= 0 && (c.loop || Now() < c.endsAt);
}

void SilentAudioDevice::SetVolume(int channel, float volume) {
    if (channel >= 0 && channel < static_cast<int>(channels_.size())) {
        channels_[static_cast<size_t>(channel)].volume = volume;
    }
}

float SilentAudioDevice::Volume(int channel) const {
    return channel >= 0 && channel < static_cast<int>(channels_.size())
               ? channels_[static_cast<size_t>(channel)].volume
               : 0.0f;
}

void SilentAudioDevice::Pause(bool paused) {
    // A repeated pause must not overwrite pausedAt_, and a repeated resume must not shift the end
    // times again.
    if (paused == paused_) {
        return;
    }
    if (paused) {
        // Read before paused_ is set; after that Now() would return the old pausedAt_.
        pausedAt_ = Now();
        paused_ = true;
        return;
    }
    // Cleared first so that Now() gives the running time again; otherwise the shift would be 0. A
    // one-second clip started at 10 ends at 11; paused at 10.4 and resumed at 15, it is shifted by
    // 4.6 and ends at 15.6, with its remaining 0.6 seconds intact.
    paused_ = false;
    const double shift = Now() - pausedAt_;
    for (Channel& c : channels_) {
        c.endsAt += shift;
    }
}

// --- system ----------------------------------------------------------------------------------

AudioSystem& AudioSystem::Instance() {
    static AudioSystem system;
    return system;
}

bool AudioSystem::Open() {
    if (mixerOpen_) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("audio: no audio device ({}); playing silently", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        spdlog::warn("audio: cannot open the mixer ({}); playing silently", Mix_GetError());
        // Undoes the steps already taken, in reverse order. The device and the clip cache are
        // untouched on failure, so a silent device in use carries on.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixerOpen_ = true;
    // Cached ids belong to the device being replaced, so each path has to be loaded again on the
    // new one.
    clips_.clear();
    device_ = std::make_unique<MixerAudioDevice>();
    return true;
}

void AudioSystem::Install(std::unique_ptr<IAudioDevice> device) {
    Close();
    device_ = std::move(device);
}

void AudioSystem::Close() {
    // The device goes before the mixer closes, because its destructor still halts channels and
    // frees clips through SDL2_mixer.
    device_.reset();
    clips_.clear();
    if (mixerOpen_) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerOpen_ = false;
    }
}

IAudioDevice& AudioSystem::Device() {
    // Created on demand, so callers get a working device even when Open was not called, failed, or
    // Close came before.
    if (!device_) {
        device_ = std::make_unique<SilentAudioDevice>();
    }
    return *device_;
}

int AudioSystem::Clip(std::string_view path, bool music) {
    if (auto it = clips_.find(path); it != clips_.end()) {
        return it->second;
    }
    int id = -1;
    // An .ogg file wins over a .wav of the same name. The search ends at the first file that
    // exists, even if the device then cannot load it.
    for (std::string_view ext : {".ogg", ".wav"}) {
        if (auto file = Assets::Resolve(path, ext); file && std::filesystem::exists(*file)) {
            id = Device().Load(file->string(), music);
            break;
        }
    }
    if (id < 0) {
        spdlog::warn("audio: no clip {}", path);
    }
    // Failures are cached as -1 too, so a missing clip is looked up and warned about once and not
    // on each play.
    clips_.emplace(std::string(path), id);
    return id;
}

// --- players ---------------------------------------------------------------------------------

void AudioSource::Play() {
    if (clip.Empty()) {
        return;
    }
    AudioSystem& audio = AudioSystem::Instance();
    IAudioDevice& device = audio.Device();
    const int id = audio.Clip(clip.path, clip.music);
    if (id < 0) {
        return;
    }
    // A channel is taken on the first successful lookup and then kept, so playing again reuses it
    // and a source whose clip is missing takes none.
    if (channel_ < 0) {
        channel_ = device.AllocateChannel();
    }
    device.Play(channel_, id, loop, volume);
}

void AudioSource::Stop() {
    if (channel_ >= 0) {
        AudioSystem::Instance().Device().Stop(channel_);
    }
}

bool AudioSource::IsPlaying() const {
    return channel_ >= 0 && AudioSystem::Instance().Device().Playing(channel_);
}

void AudioSource::SetVolume(float v) {
    // The clamped value is stored even before the source has a channel; the next Play() passes it
    // on.
    volume = std::clamp(v, 0.0f, 1.0f);
    if (channel_ >= 0) {
        AudioSystem::Instance().Device().SetVolume(channel_, volume);
    }
}

void AudioSource::Awake() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Load(TemplateReader& reader) {
    reader.Read("clip", clip.path);
    reader.Read("music", clip.music);
    reader.Read("volume", volume);
    reader.Read("loop", loop);
    reader.Read("playOnAwake", playOnAwake);
}

AudioSource* PlayOnFreePlayer(AudioSource& mainPlayer, std::span<AudioSource* const> auxPlayers,
                              const AudioClip& clip, float volume) {
    AudioSource* player = nullptr;
    if (!mainPlayer.IsPlaying()) {
        player = &mainPlayer;
    } else {
        for (AudioSource* aux : auxPlayers) {
            // Null entries are skipped. With the main player busy and auxiliaries null, busy,
            // free, the third one plays.
            if (aux && !aux->IsPlaying()) {
                player = aux;
                break;
            }
        }
    }
    if (player) {
        // Set directly and not through SetVolume, because the Play that follows hands the volume
        // to the device.
        player->volume = volume;
        player->Play(clip);
    }
    return player;
}

}  // namespace bz
