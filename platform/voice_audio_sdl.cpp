// Voice capture and playback through SDL2's queued audio devices.
#include "platform/voice_audio.h"
#include "platform/sound_messages.h"

#include <SDL.h>

#include <mutex>

namespace {

// The capture and playback threads open and close their devices at the same
// time; SDL's subsystem count and device list are not guarded for that.
std::mutex& device_lock() {
    static std::mutex lock;
    return lock;
}

VoiceDevice open_device(bool capture) {
    std::lock_guard<std::mutex> guard(device_lock());
    quiet_sound_system_errors();  // a failed open is the game's to tell
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {};
    SDL_AudioSpec want{};
    want.freq = VOICE_SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // 32 ms a buffer
    want.callback = nullptr;  // queued: no audio-thread callback
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, nullptr, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return {};
    }
    SDL_PauseAudioDevice(id, 0);
    return VoiceDevice{id};
}

}  // namespace

VoiceDevice open_microphone() { return open_device(true); }
VoiceDevice open_speaker() { return open_device(false); }

size_t read_microphone(VoiceDevice mic, int16_t* samples, size_t max_samples) {
    if (mic.id == 0 || max_samples == 0) return 0;
    Uint32 bytes = SDL_DequeueAudio(mic.id, samples, Uint32(max_samples * sizeof(int16_t)));
    return bytes / sizeof(int16_t);
}

bool queue_speaker(VoiceDevice speaker, const int16_t* samples, size_t count) {
    if (speaker.id == 0) return false;
    return SDL_QueueAudio(speaker.id, samples, Uint32(count * sizeof(int16_t))) == 0;
}

size_t speaker_queued_samples(VoiceDevice speaker) {
    if (speaker.id == 0) return 0;
    return SDL_GetQueuedAudioSize(speaker.id) / sizeof(int16_t);
}

void close_voice_device(VoiceDevice& device) {
    if (device.id == 0) return;
    std::lock_guard<std::mutex> guard(device_lock());
    SDL_CloseAudioDevice(device.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.id = 0;
}

void release_voice_thread_data() { SDL_TLSCleanup(); }
