// The sound output layer on SDL_mixer: one chunk per loaded sound, one mixer
// channel per playing instance. SDL_mixer locks its mixing thread around each
// call, which is how play and volume requests reach it.
#include "platform/sound_output.h"
#include "platform/sound_messages.h"
#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int OUTPUT_RATE = 44100;      // Hz
constexpr int OUTPUT_CHANNELS = 2;      // stereo
constexpr int OUTPUT_BUFFER = 1024;     // sample frames a mix, about 23 ms
constexpr int MIXER_CHANNELS = 96;      // playing instances at once: 23 looped tracks and the effects

// Ids stay unique across a close and a reopen, so a stale handle never
// names another sound.
SoundId g_next_id = 1;

struct LoadedChunk {
    Mix_Chunk* chunk = nullptr;
    int channel = -1;  // channel of the latest playing instance, -1 none
};

int mixer_volume(float volume) {
    if (!(volume > 0.0f)) return 0;
    return int(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

class SdlSoundOutput final : public SoundOutput {
public:
    bool open() {
        quiet_sound_system_errors();  // the reason is said once, below
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "sound: no sound device (%s); the game runs silently\n", SDL_GetError());
            return false;
        }
        audio_subsystem_ = true;
        if (Mix_OpenAudio(OUTPUT_RATE, AUDIO_S16SYS, OUTPUT_CHANNELS, OUTPUT_BUFFER) != 0) {
            std::fprintf(stderr, "sound: no sound device (%s); the game runs silently\n", Mix_GetError());
            return false;
        }
        Mix_Init(MIX_INIT_OGG);
        opened_ = true;
        Mix_AllocateChannels(MIXER_CHANNELS);
        const char* driver = SDL_GetCurrentAudioDriver();
        static bool told_dummy = false;
        if (driver && std::strcmp(driver, "dummy") == 0 && !told_dummy) {
            std::fprintf(stderr, "sound: no sound device (driver \"dummy\"); the game runs silently\n");
            told_dummy = true;
        }
        audible_ = !(driver && std::strcmp(driver, "dummy") == 0);
        return true;
    }

    bool audible() const override { return opened_ && audible_; }

    void close() {
        if (opened_) {
            Mix_HaltChannel(-1);
            for (auto& [id, loaded] : sounds_) Mix_FreeChunk(loaded.chunk);
            sounds_.clear();
            Mix_CloseAudio();
            Mix_Quit();
            opened_ = false;
        }
        if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_subsystem_ = false;
    }

    SoundId load(const uint8_t* bytes, size_t size) override {
        if (!opened_ || !bytes || size == 0 || size > size_t(INT32_MAX)) return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(size));
        if (!rw) return 0;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        if (!chunk) return 0;
        SoundId id = g_next_id++;
        sounds_[id] = LoadedChunk{chunk, -1};
        return id;
    }

    void play(SoundId sound, float volume, bool looped) override {
        auto it = sounds_.find(sound);
        if (it == sounds_.end()) return;
        Mix_Chunk* chunk = it->second.chunk;
        // Claim a free channel, set its volume, then start it, so that the
        // first mixed buffer already has the right level.
        int channel = -1;
        for (int c = 0; c < MIXER_CHANNELS; ++c) {
            if (!Mix_Playing(c)) {
                channel = c;
                break;
            }
        }
        if (channel < 0) return;  // every channel busy: this instance is dropped
        Mix_Volume(channel, mixer_volume(volume));
        if (Mix_PlayChannel(channel, chunk, looped ? -1 : 0) < 0) return;
        it->second.channel = channel;
    }

    bool set_volume(SoundId sound, float volume) override {
        auto it = sounds_.find(sound);
        if (it == sounds_.end()) return true;
        int c = it->second.channel;
        // The channel may have finished and been taken by another sound since.
        if (c < 0 || !Mix_Playing(c) || Mix_GetChunk(c) != it->second.chunk) return true;
        Mix_Volume(c, mixer_volume(volume));
        return true;
    }

    void release(SoundId sound) override {
        auto it = sounds_.find(sound);
        if (it == sounds_.end()) return;
        Mix_FreeChunk(it->second.chunk);  // halts the channels that play it
        sounds_.erase(it);
    }

private:
    bool opened_ = false;
    bool audio_subsystem_ = false;
    bool audible_ = true;    // false on SDL's dummy driver
    std::unordered_map<SoundId, LoadedChunk> sounds_;
};

// The device record lives for the whole program, so handles that outlive a
// close still point at it: their release then finds nothing to free.
SdlSoundOutput g_device;
bool g_device_open = false;
bool g_open_failed = false;  // said once; the game stays silent from then on

// Takes every call when the device could not open.
class SilentOutput final : public SoundOutput {
public:
    SoundId load(const uint8_t*, size_t) override { return 0; }
    void play(SoundId, float, bool) override {}
    bool set_volume(SoundId, float) override { return true; }
    void release(SoundId) override {}
    bool audible() const override { return false; }
};
SilentOutput g_silent;

}  // namespace

SoundOutput& sound_device() {
    if (g_device_open) return g_device;
    if (g_open_failed) return g_silent;
    if (!g_device.open()) {
        g_device.close();
        g_open_failed = true;
        return g_silent;
    }
    g_device_open = true;
    return g_device;
}

void close_sound_device() {
    if (!g_device_open) return;
    g_device.close();
    g_device_open = false;
}
