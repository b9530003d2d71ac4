#include "audio/audio.h"
#include <algorithm>
#include <thread>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include "audio/music_tracks.h"
#include "audio/wav.h"

// The two songs, embedded at build time (assets/compose_songs.cpp).
extern const unsigned char orvek_song_hide[];
extern const std::size_t orvek_song_hide_size;
extern const unsigned char orvek_song_space[];
extern const std::size_t orvek_song_space_size;

namespace {
constexpr float SFX_GAIN = 1.2f;           // effects play a little above their level
constexpr float SILENCE_VOLUME = 0.001f;   // at or below this an effect is not started
constexpr float MUSIC_FADE_RATE = 0.7f;    // fade level per second: a crossfade takes 1/0.7 s
}  // namespace

SharedSound load_shared_sound(SoundOutput& output, std::span<const uint8_t> bytes) {
    SoundId id = output.load(bytes.data(), bytes.size());
    return std::make_shared<const LoadedSoundHandle>(output, id);
}

std::span<const uint8_t> embedded_song(int track) {
    if (track == SONG_HIDE) return {orvek_song_hide, orvek_song_hide_size};
    if (track == SONG_SPACE) return {orvek_song_space, orvek_song_space_size};
    return {};
}

std::vector<uint8_t> music_track_bytes(int track) {
    if (track == SONG_HIDE || track == SONG_SPACE) {
        std::span<const uint8_t> song = embedded_song(track);
        return std::vector<uint8_t>(song.begin(), song.end());
    }
    if (track < 0 || track >= RENDERED_TRACK_COUNT) throw std::out_of_range("no such music track");
    StereoBuffer b = render_music_track(track);
    return encode_wav(b.left, b.right);
}

std::unique_ptr<MusicWorker> start_music_worker(int track, MusicSource source) {
    auto worker = std::make_unique<MusicWorker>();
    worker->track = track;
    worker->result = std::make_shared<MusicResult>();
    worker->thread = start_worker_thread("music-worker", [track, source, result = worker->result] {
        try {
            result->bytes = source(track);
            result->ok = true;
        } catch (...) {
            result->ok = false;
            result->bytes.clear();
        }
        result->done.store(true, std::memory_order_release);
    });
    if (!worker_thread_started(worker->thread)) worker->result->done.store(true, std::memory_order_release);
    return worker;
}

namespace {

// Joins a finished worker and hands back its bytes, or nothing when it failed.
std::optional<std::vector<uint8_t>> collect(MusicWorker& worker) {
    join_worker_thread(worker.thread);
    if (!worker.result->ok) return std::nullopt;
    return std::move(worker.result->bytes);
}

// Loads a track's bytes and starts it looped at volume 0.
SharedSound load_music(SoundOutput& output, const std::vector<uint8_t>& bytes) {
    SharedSound sound = load_shared_sound(output, bytes);
    output.play(sound->id(), 0.0f, true);
    return sound;
}

MusicSource source_of(MusicSource s) { return s ? s : music_track_bytes; }

}  // namespace

SoundLoader start_sound_loader(double start_time, float master, float music, float sfx, SoundOutput* output,
                               MusicSource source) {
    SoundLoader loader;
    loader.start_time = start_time;
    loader.master = master;
    loader.music = music;
    loader.sfx = sfx;
    loader.output = output;
    loader.music_source = source;
    return loader;
}

bool step_sound_loader(SoundLoader& loader, AudioState& audio) {
    SoundOutput& output = loader.output ? *loader.output : sound_device();
    AudioState& a = loader.audio;
    if (loader.steps_done++ == 0) {
        a = AudioState{};
        a.output = &output;
        a.music_source = loader.music_source;
        a.master = loader.master;
        a.music = loader.music;
        a.sfx = loader.sfx;
        // Each effect is synthesised on one thread (or stretch of one), so
        // the samples never depend on how many there are.
        std::vector<MonoBuffer> buffers = synth_all_effects(std::max(1u, std::thread::hardware_concurrency()));
        a.effects.reserve(SOUND_EFFECT_COUNT);
        for (uint32_t id = 0; id < SOUND_EFFECT_COUNT; ++id) {
            std::vector<uint8_t> wav = encode_wav(buffers[id], buffers[id]);
            a.effects.push_back(LoadedSound{uint8_t(id), load_shared_sound(output, wav)});
        }
        loader.workers.clear();
        // Music is rendered ahead only for an output someone hears; a silent
        // one (a server, a test run) renders a track when it is first wanted.
        if (output.audible())
            for (int t = 0; t < START_UP_TRACKS; ++t)
                loader.workers.push_back(start_music_worker(t, source_of(loader.music_source)));
    }

    int finished = 0;
    for (const auto& w : loader.workers)
        if (w->result->done.load(std::memory_order_acquire)) ++finished;
    loader.progress = float(finished) / float(START_UP_TRACKS);
    if (finished < int(loader.workers.size())) return false;

    // All finished: join in track order; a failed one leaves its slot empty
    // (and its failed flag clear, so that it is tried again when wanted).
    for (auto& w : loader.workers) {
        std::optional<std::vector<uint8_t>> bytes = collect(*w);
        if (bytes) a.music_slots[size_t(w->track)] = load_shared_sound(output, *bytes);
    }
    loader.workers.clear();
    a.music_slots[SONG_HIDE] = load_shared_sound(output, embedded_song(SONG_HIDE));
    a.fades.fill(0.0f);
    for (const SharedSound& slot : a.music_slots)
        if (slot) output.play(slot->id(), 0.0f, true);
    a.current_track = SONG_HIDE;
    a.music_track = SONG_HIDE;
    a.failed.fill(0);
    a.muted = false;
    loader.progress = 1.0f;
    audio = std::move(a);
    return true;
}

void update_audio(AudioState& audio, float dt) {
    SoundOutput& output = audio.output ? *audio.output : sound_device();

    // 1. Collect a finished worker.
    if (audio.music_worker && audio.music_worker->result->done.load(std::memory_order_acquire)) {
        std::unique_ptr<MusicWorker> worker = std::move(audio.music_worker);
        size_t track = size_t(worker->track);
        std::optional<std::vector<uint8_t>> bytes = collect(*worker);
        if (bytes) audio.music_slots[track] = load_music(output, *bytes);
        audio.failed[track] = audio.music_slots[track] ? 0 : 1;
    }

    // 2. Follow the wanted track (a number out of range is ignored).
    const uint64_t wanted = audio.music_track;
    if (wanted < MUSIC_TRACK_COUNT) {
        if (audio.music_slots[wanted]) {
            audio.current_track = wanted;
        } else if (!audio.music_worker && !audio.failed[wanted] && !audio.muted && audio.music > 0.0f &&
                   (output.audible() || audio.render_unheard)) {
            audio.music_worker = start_music_worker(int(wanted), source_of(audio.music_source));
            audio.rendering_track = wanted;
        }
    }

    // 3. Crossfade, and every loaded track's volume, every frame.
    const float level = audio.muted ? 0.0f : audio.master * audio.music;
    const float step = MUSIC_FADE_RATE * dt;
    for (size_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        const float target = i == audio.current_track ? 1.0f : 0.0f;
        audio.fades[i] += std::clamp(target - audio.fades[i], -step, step);
        const SharedSound& slot = audio.music_slots[i];
        if (slot && !slot->output().set_volume(slot->id(), audio.fades[i] * level))
            std::printf("Audio thread died\n");
    }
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
