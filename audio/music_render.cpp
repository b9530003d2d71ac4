/*
 * Turns a track number into a finished stereo loop and keeps the track table. Numbers below 9 go
 * to a hand-written renderer and the rest to a score row; either result is then scaled to its
 * table loudness, so renderers need not settle the final level. The echo, fold and seed helpers
 * serve the renderers, which run the echo before the fold so that repeats past the loop end also
 * wrap onto the start. Loop lengths come from tables or row data alone, so a caller can size a
 * buffer before rendering.
 */
#include "audio/music_render.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float PEAK_CEILING = 0.92f;

// The track table: dump file name, display name, target loudness (RMS).
constexpr std::array<MusicTrackInfo, MUSIC_TRACK_COUNT> TRACKS = {{
    {"waltz", "Gilded Ash", 0.085f},
    {"ambient", "Hollow Vigil", 0.08f},
    {"drowned", "Drowned Stars", 0.085f},
    {"cinder", "Cinder Hymn", 0.085f},
    {"boss", "War Drums", 0.11f},
    {"market", "Gnome Market", 0.08f},
    {"dusk", "Pines at Dusk", 0.082f},
    {"mire", "Mire Procession", 0.078f},
    {"crown", "Crown of Cinders", 0.103f},
    {"ravenwood", "Ravenwood", 0.083f},
    {"blackwater-lament", "Blackwater Lament", 0.08f},
    {"winter-reliquary", "Winter Reliquary", 0.082f},
    {"orvek-march", "Orvek March", 0.094f},
    {"ossuary-bells", "Ossuary Bells", 0.081f},
    {"chapel-of-moths", "Chapel of Moths", 0.08f},
    {"under-the-black-sun", "Under the Black Sun", 0.095f},
    {"the-bell-below", "The Bell Below", 0.101f},
    {"throne-without-dawn", "Throne Without Dawn", 0.106f},
    {"lanterns-of-dadaziriv", "Lanterns of Dadaziriv", 0.081f},
    {"last-candle", "Last Candle", 0.076f},
    {"the-hollow-crown", "The Hollow Crown", 0.088f},
    {"", "Hide", 0.0f},
    {"", "Space II", 0.0f},
}};

using Renderer = StereoBuffer (*)();
// The hand-written tracks 0..8, in track order.
constexpr std::array<Renderer, 9> HAND_WRITTEN = {
    render_waltz_track, render_ambient_track, render_drowned_track,
    render_cinder_track, render_boss_track,   render_market_track,
    render_dusk_track,  render_mire_track,    render_track8_chords,
};

// Loop lengths of the hand-written tracks 0..5 in samples (32 waltz bars of
// 1.2 s, 48 s, 38.4 s, 32 s, 16 s, 16 s).
constexpr std::array<int64_t, 6> FIXED_LOOPS = {1693440, 2116800, 1693440, 1411200, 705600, 705600};

}  // namespace

// An out-of-range number is clamped to the first or last entry, so the returned reference stays
// valid.
const MusicTrackInfo& music_track_info(int track) {
    return TRACKS[size_t(std::clamp(track, 0, MUSIC_TRACK_COUNT - 1))];
}

float midi_frequency(int note) { return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f); }

void apply_echo(MonoBuffer& buf, size_t delay, float gain) {
    // Reads samples that already hold earlier echoes, so one click repeats at gain, gain squared
    // and so on. This depends on going upwards.
    for (size_t i = delay; i < buf.size(); ++i) buf[i] += gain * buf[i - delay];
}

void fold_tail(MonoBuffer& buf, size_t loop) {
    // The tail must not be longer than the loop: anything folded to an index at or past `loop` is
    // cut by the resize.
    for (size_t j = loop; j < buf.size(); ++j) buf[j - loop] += buf[j];
    buf.resize(loop);
}

uint64_t warmed_up(uint64_t seed) {
    for (int i = 0; i < 8; ++i) seed = step_random(seed);
    return seed;
}

float stereo_peak(const StereoBuffer& track) {
    float peak = 0;
    // A comparison with NaN is false, which is how NaN samples are passed over.
    for (const MonoBuffer* ch : {&track.left, &track.right})
        for (float x : *ch)
            if (std::abs(x) > peak) peak = std::abs(x);
    return peak;
}

void normalise_track(StereoBuffer& track, float target) {
    double sum = 0;
    size_t count = track.left.size() + track.right.size();
    for (const MonoBuffer* ch : {&track.left, &track.right})
        for (float x : *ch) sum += double(x) * x;
    double rms = std::max(count ? std::sqrt(sum / double(count)) : 0.0, 1e-6);
    double peak = std::max(double(stereo_peak(track)), 1e-6);
    // The smaller gain wins. With RMS 0.05, peak 0.5 and target 0.085 the choice is 1.84 or 1.7,
    // so 1.7 applies; at peak 0.8 the ceiling would limit it to 1.15.
    float gain = float(std::min(PEAK_CEILING / peak, double(target) / rms));
    for (MonoBuffer* ch : {&track.left, &track.right})
        for (float& x : *ch) x *= gain;
}

StereoBuffer render_music_track(int track) {
    if (track < 0 || track >= RENDERED_TRACK_COUNT) return {};
    StereoBuffer out = track < 9 ? HAND_WRITTEN[size_t(track)]() : render_score_track(track - 9);
    normalise_track(out, TRACKS[size_t(track)].target_rms);
    return out;
}

int64_t music_loop_samples(int track) {
    if (track < 0 || track >= RENDERED_TRACK_COUNT) return 0;
    if (track < 6) return FIXED_LOOPS[size_t(track)];
    if (track < 9) return chord_track_loop_samples(track - 6);
    return score_loop_samples(track - 9);
}
