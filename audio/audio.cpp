#include "audio/audio.h"
#include <algorithm>
#include <thread>
#include "audio/wav.h"

namespace {
constexpr float SFX_GAIN = 1.2f;           // effects play a little above their level
constexpr float SILENCE_VOLUME = 0.001f;   // at or below this an effect is not started
}  // namespace

SharedSound load_shared_sound(SoundOutput& output, std::span<const uint8_t> bytes) {
    SoundId id = output.load(bytes.data(), bytes.size());
    return std::make_shared<const LoadedSoundHandle>(output, id);
}

SoundLoader start_sound_loader(double start_time, float master, float music, float sfx, SoundOutput* output) {
    SoundLoader loader;
    loader.start_time = start_time;
    loader.master = master;
    loader.music = music;
    loader.sfx = sfx;
    loader.output = output;
    return loader;
}

bool step_sound_loader(SoundLoader& loader, AudioState& audio) {
    SoundOutput& output = loader.output ? *loader.output : sound_device();
    audio = AudioState{};
    audio.master = loader.master;
    audio.music = loader.music;
    audio.sfx = loader.sfx;

    // Each effect is synthesised on one thread, so the samples never depend
    // on how many there are.
    std::vector<MonoBuffer> buffers = synth_all_effects(std::max(1u, std::thread::hardware_concurrency()));
    audio.effects.reserve(SOUND_EFFECT_COUNT);
    for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
        std::vector<uint8_t> wav = encode_wav(buffers[id], buffers[id]);
        audio.effects.push_back(LoadedSound{uint8_t(id), load_shared_sound(output, wav)});
    }
    ++loader.steps_done;
    loader.progress = 1.0f;
    return true;
}

void update_audio(AudioState& audio, float dt) {
    // Fade levels move towards the wanted track; there is no music to play yet.
    float step = std::min(dt * 0.5f, 1.0f);  // a full crossfade takes 2 s
    for (size_t t = 0; t < audio.fades.size(); ++t) {
        float target = t == audio.music_track ? 1.0f : 0.0f;
        float& f = audio.fades[t];
        f = f < target ? std::min(f + step, target) : std::max(f - step, target);
    }
    if (audio.music_track < MUSIC_TRACK_COUNT) audio.current_track = audio.music_track;
}

float effect_volume(const AudioState& audio, float x) {
    float base = audio.muted ? 0.0f : audio.master;
    float v = x * base * audio.sfx * SFX_GAIN;
    if (!(v > SILENCE_VOLUME)) return 0.0f;
    return std::min(v, 1.0f);
}

void play_sfx(AudioState& audio, uint8_t id, float x) {
    float v = effect_volume(audio, x);
    if (v == 0.0f) return;
    for (const LoadedSound& e : audio.effects) {
        if (e.id != id || !e.sound) continue;
        e.sound->output().play(e.sound->id(), v, false);
        return;
    }
}
