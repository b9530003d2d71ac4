#include "audio/audio.h"
#include <algorithm>

SoundLoader start_sound_loader(double start_time, float master, float music, float sfx) {
    SoundLoader loader;
    loader.start_time = start_time;
    loader.master = master;
    loader.music = music;
    loader.sfx = sfx;
    return loader;
}

bool step_sound_loader(SoundLoader& loader, AudioState& audio) {
    // No effects are synthesised yet: the record is ready at once.
    audio = AudioState{};
    audio.master = loader.master;
    audio.music = loader.music;
    audio.sfx = loader.sfx;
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
    float master = audio.muted ? 0.0f : audio.master;
    return std::min(x * master * audio.sfx * 1.2f, 1.0f);
}

void play_sfx(AudioState& audio, uint8_t id, float x) {
    float v = effect_volume(audio, x);
    if (!(v > 0.001f)) return;
    for (const LoadedEffect& e : audio.effects) {
        if (e.id != id) continue;
        (void)e.sound;  // the sound output layer comes with the audio subsystem
        return;
    }
}
