// Tracks 1, 2 and 4: the two drones and the war drums.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include "audio/music_render.h"

namespace {

// ---- Track 1: the ambient drone, 48 s ----

constexpr size_t AMBIENT_TAIL = 264600;  // samples, 6 s
constexpr uint64_t AMBIENT_SEED_OFFSET = 0x3B07F02381DC39D4ULL;
constexpr uint64_t AMBIENT_BELL_SEED = 0x93BDB49B89D7A35BULL;
constexpr float AMBIENT_ECHO_GAIN = 0.42f;

// Both channels run through the same code and differ only in these values and in the seed of the
// breath noise.
struct AmbientChannel {
    float detune;
    double m, q;  // phase offsets of the slow movements, cycles
    // At r = 0 the factors are 0.4 left and 1.0 right, at r = 1 the other way round. Both channels
    // use the same r, so the two factors sum to 1.4 wherever the bell sits.
    float bell_pan_base, bell_pan_slope;  // bell amplitude factor = base + slope * r
    size_t echo_delay;
};
// Left channel first, then right. An offset of 1.0 / TWO_PI cycles is one radian.
const AmbientChannel AMBIENT_CHANNELS[2] = {
    {-0.0025f, 0.0, 0.0, 0.4f, 0.6f, 20731},
    {0.0025f, 1.0 / TWO_PI, 2.0 / TWO_PI, 1.0f, -0.6f, 26909},
};
// The pad chords' low notes (Hz): Dm, Bb, Gm, A.
constexpr float AMBIENT_CHORDS[4][3] = {
    {146.83f, 174.61f, 220.0f}, {116.54f, 146.83f, 174.61f}, {98.0f, 116.54f, 146.83f}, {110.0f, 138.59f, 164.81f}};
constexpr float AMBIENT_BELLS[8] = {293.66f, 349.23f, 392.0f, 440.0f, 466.16f, 587.33f, 698.46f, 261.63f};

// ---- Track 2: the drowned drone, 38.4 s ----

constexpr size_t DROWNED_TAIL = 352800;  // samples, 8 s
constexpr uint64_t DROWNED_PLUCK_SEED = 0x10D1574CD8ACC722ULL;

struct DrownedChannel {
    float detune;
    double phase;  // drone swell phase, cycles
    float pan_base, pan_slope;
    size_t echo1, echo2;
};
const DrownedChannel DROWNED_CHANNELS[2] = {
    {-0.003f, 0.0, 0.35f, 0.65f, 19845, 52920},
    {0.003f, 1.5 / TWO_PI, 1.0f, -0.65f, 26460, 39690},
};
constexpr float DROWNED_CHORDS[4][4] = {{146.83f, 174.61f, 220.0f, 329.63f},
                                        {174.61f, 220.0f, 261.63f, 329.63f},
                                        {110.0f, 261.63f, 329.63f, 392.0f},
                                        {98.0f, 233.08f, 293.66f, 349.23f}};
constexpr float DROWNED_DETUNE_STEPS[4] = {1.0f, 1.5f, 2.0f, 2.5f};
// Seconds from one pluck to the next. 0.6 is listed twice, so it is picked about twice as often as
// each other gap.
constexpr float DROWNED_GAPS[5] = {0.6f, 0.6f, 1.2f, 0.3f, 0.9f};

// ---- Track 4: the war drums, 16 s ----

constexpr size_t BOSS_TAIL = 132300;  // samples, 3 s

struct BossChannel {
    uint64_t seed;
    float bass_tuning, pad_detune;
    size_t echo_delay;
};
constexpr BossChannel BOSS_CHANNELS[2] = {
    {0x65F45AA17897D5EFULL, 0.998f, -0.001f, 16541},
    {0xB8B106926A2EE1DCULL, 1.002f, 0.001f, 11033},
};
constexpr float BOSS_ECHO_GAIN = 0.25f;
// One level per quarter-second slot, a two-second pattern; a slot at 0 stays silent.
constexpr float DRUM_LEVELS[8] = {1.0f, 0.0f, 0.55f, 0.0f, 0.9f, 0.35f, 0.6f, 0.45f};
constexpr float BASS_RIFF[16] = {73.42f, 73.42f, 87.31f, 73.42f, 69.3f, 73.42f, 98.0f,  92.5f,
                                 73.42f, 73.42f, 87.31f, 73.42f, 110.0f, 103.83f, 98.0f, 87.31f};
// Clashing pad pairs a semitone apart (Hz).
constexpr float BOSS_PADS[4][2] = {{293.66f, 311.13f}, {349.23f, 369.99f}, {277.18f, 293.66f}, {220.0f, 233.08f}};

// Negative times are clamped to 0 first, because converting a negative float to size_t is
// undefined.
size_t index_at(float seconds) { return size_t(std::max(seconds, 0.0f) * SAMPLE_RATE_F); }

}  // namespace

// Fills each channel in a buffer 6 s longer than the loop, so that pads, bells and echoes started
// near the end can ring on before fold_tail runs.
StereoBuffer render_ambient_track() {
    const size_t loop = size_t(music_loop_samples(1));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const AmbientChannel& ac = AMBIENT_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + AMBIENT_TAIL, 0.0f);
        // For channel 0 the product is 0, and the | 1 turns it into 1. The channels get different
        // seeds, so their breath noise differs.
        uint64_t noise = warmed_up((uint64_t(ch) * RANDOM_SEED_MULTIPLIER | 1) + AMBIENT_SEED_OFFSET);
        const double d = ac.detune;
        // Whole cycles in the 48 s loop.
        const double f1 = std::round(48.0 * 73.42 * (1.0 + d)) / 48.0;
        // Detuned against f1. In the left channel 110 Hz becomes 110.275, which makes 5293.2
        // cycles in 48 s and is rounded to 5293.
        const double f2 = std::round(48.0 * 110.0 * (1.0 - d)) / 48.0;
        double b1 = 0, b2 = 0;
        // The drone stops at the loop end, not in the tail. The slow movements also close there:
        // periods of 16, 12, 8 and 24 s fit 3, 4, 6 and 2 times into 48 s.
        for (size_t j = 0; j < loop; ++j) {
            const double u = sample_time(int64_t(j));
            const double l16 = sine_lookup(u / 16.0 + ac.m);
            const double l12 = sine_lookup(u / 12.0 + 0.2069014);
            const double l8 = sine_lookup(u / 8.0 + ac.q);
            const double l24 = sine_lookup(u / 24.0 + ac.m);
            const double w = draw_noise(noise);
            // Two smoothing stages in a row darken the noise. The first one's coefficient moves
            // between 0.002 and 0.022 with l8, so the breath opens and closes.
            b1 += (0.01 * l8 + 0.012) * (w - b1);
            b2 += (b1 - b2) * 0.2;
            const double breath = 0.55 * (0.5 * l24 + 0.5) * b2;
            const double tone =
                0.16 * (0.4 * l16 + 0.6) *
                (0.5 * sine_lookup(f1 * u) + 0.16 * (0.5 * l12 + 0.5) * sine_lookup(2.0 * f1 * u) +
                 0.07 * (0.4 * l16 + 0.6) * sine_lookup(3.0 * f1 * u) +
                 0.22 * (0.5 * l12 + 0.5) * sine_lookup(f2 * u) + 0.35 * sine_lookup(36.708333 * u));
            buf[j] += float(breath + tone);
        }
        // Chords start 12 s apart but last 13.5 s, so each overlaps the next by 1.5 s. The last
        // ends at 49.5 s, inside the tail.
        for (int c = 0; c < 4; ++c) {
            const float t = 12.0f * float(c);
            for (int i = 0; i < 3; ++i)
                synth_pad_note(buf, t, 13.5f, AMBIENT_CHORDS[c][i], 0.035f, ac.detune * float(i + 1));
            for (int i = 0; i < 3; ++i)
                synth_pad_note(buf, t + 1.0f, 12.0f, 2.0f * AMBIENT_CHORDS[c][i], 0.012f, -2.0f * ac.detune);
        }
        // Bells: the same times and notes in both channels, panned by loudness.
        uint64_t bells = AMBIENT_BELL_SEED;
        for (float t = 2.0f; t < 47.0f;) {
            // Each bell takes four draws in a fixed order: note, loudness, second strike, gap.
            // Adding or skipping a draw in one channel would pull the bells of the two channels
            // apart.
            bells = step_random(bells);
            const float f = AMBIENT_BELLS[state_index(bells) % 8];
            bells = step_random(bells);
            const float amp = 0.05f * (ac.bell_pan_base + ac.bell_pan_slope * random_unit_of(bells));
            synth_pluck_note(buf, t, f, amp, 1.4f, 0.45f);
            bells = step_random(bells);
            // The draw above is made whether or not this second strike sounds, so the sequence
            // stays in step.
            if (random_unit_of(bells) < 0.35f) synth_pluck_note(buf, t + 0.42f, 1.5f * f, 0.6f * amp, 1.8f, 0.3f);
            bells = step_random(bells);
            t += 2.2f + 3.3f * random_unit_of(bells);
        }
        // The echo must come before the fold, while its repeats still have the tail to ring into.
        apply_echo(buf, ac.echo_delay, AMBIENT_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}

// Built like the ambient track, with four chords of 9.6 s in place of 12 s.
StereoBuffer render_drowned_track() {
    const size_t loop = size_t(music_loop_samples(2));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const DrownedChannel& dc = DROWNED_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + DROWNED_TAIL, 0.0f);
        for (size_t j = 0; j < loop; ++j) {
            const double u = sample_time(int64_t(j));
            // About two swells in 38.4 s, so the movement closes at the loop end. It scales only
            // the upper sine, between 0.1 and 1.0 of its level.
            const double l = sine_lookup(u * 0.0520833 + dc.phase);
            buf[j] += float(0.05 * sine_lookup(36.705727 * u) + (0.45 * l + 0.55) * 0.07 * sine_lookup(73.411453 * u));
        }
        for (int k = 0; k < 4; ++k) {
            const float t = 9.6f * float(k);
            for (int i = 0; i < 4; ++i) {
                synth_pad_note(buf, t, 10.944f, DROWNED_CHORDS[k][i], 0.03f, dc.detune * DROWNED_DETUNE_STEPS[i]);
                synth_pad_note(buf, t + 1.5f, 8.64f, 2.0f * DROWNED_CHORDS[k][i], 0.009f, -dc.detune);
            }
        }
        // Restarted for each channel, so both get the same notes and times, but it runs on across
        // the chords, so their pluck patterns are drawn afresh.
        uint64_t plucks = DROWNED_PLUCK_SEED;
        for (int k = 0; k < 4; ++k) {
            const float t = 9.6f * float(k);
            for (float p = t + 0.3f; p < t + 9.4f;) {
                plucks = step_random(plucks);
                // Picks among the upper three notes; index 0, the lowest, is left to the pads.
                const float note = DROWNED_CHORDS[k][1 + state_index(plucks) % 3];
                plucks = step_random(plucks);
                const float factor = random_unit_of(plucks) < 0.5f ? 2.0f : 4.0f;
                plucks = step_random(plucks);
                const float amp = 0.04f * (dc.pan_base + dc.pan_slope * random_unit_of(plucks));
                synth_pluck_note(buf, p, factor * note, amp, 2.0f, 0.18f);
                plucks = step_random(plucks);
                p += DROWNED_GAPS[state_index(plucks) % 5];
            }
        }
        // The second echo works on the output of the first, so it repeats those echoes too. The
        // delays are 0.45 and 1.2 s left, 0.6 and 0.9 s right.
        apply_echo(buf, dc.echo1, 0.5f);
        apply_echo(buf, dc.echo2, 0.28f);
        fold_tail(buf, loop);
    }
    return out;
}

StereoBuffer render_boss_track() {
    const size_t loop = size_t(music_loop_samples(4));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const BossChannel& bc = BOSS_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + BOSS_TAIL, 0.0f);
        uint64_t noise = bc.seed;
        // Drums: two slots every half second; the noise runs on from hit to hit.
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 2; ++j) {
                const float level = DRUM_LEVELS[(i % 4) * 2 + j];
                // A silent slot draws no noise, so giving it a level would change the noise of
                // every later hit.
                if (level == 0.0f) continue;
                const size_t i0 = index_at(0.5f * float(i) + 0.25f * float(j));
                double phase = 0, c = 0;
                for (size_t k = 0; k < 17640; ++k) {
                    const double tau = sample_time(int64_t(k));
                    // The pitch falls from 149 Hz towards 44 Hz, so the phase is summed sample by
                    // sample.
                    phase += (44.0 + 105.0 * std::exp(-18.0 * tau)) / SAMPLE_RATE;
                    const double tone = std::sin(TWO_PI * phase) * std::exp(-9.0 * tau);
                    c += (draw_noise(noise) - c) * 0.12;
                    if (i0 + k < buf.size())
                        buf[i0 + k] += float((0.6 * std::exp(-30.0 * tau) * c + tone) * level * 0.42);
                }
            }
        // The bass riff: two detuned sawtooths through a closing filter.
        for (int j = 0; j < 64; ++j) {
            const double f = double(BASS_RIFF[j % 16] * bc.bass_tuning);
            const size_t i0 = index_at(0.25f * float(j));
            double s = 0;
            // 10584 samples are 0.24 s, so a note ends just before the next one starts at 0.25 s.
            for (size_t k = 0; k < 10584 && i0 + k < buf.size(); ++k) {
                const double l = sample_time(int64_t(k));
                const double s1 = saw(f * l), s2 = saw(2.005 * f * l);
                s += (0.2 * std::exp(-14.0 * l) + 0.05) * (0.5 * s2 + s1 - s);
                // Stays at 1 until about 0.233 s, then falls to 0 at 0.24 s, so the cut-off note
                // doesn't click.
                const double gate = std::clamp((0.24 - l) * 150.0, 0.0, 1.0);
                buf[i0 + k] += float(0.26 * std::exp(-7.0 * l) * s * gate);
            }
        }
        for (int k = 0; k < 4; ++k) {
            const float t = 4.0f * float(k);
            synth_pad_note(buf, t, 4.4f, BOSS_PADS[k][0], 0.04f, bc.pad_detune);
            // The quieter note has no detune, so only the first of the pair differs between the
            // channels.
            synth_pad_note(buf, t, 4.4f, BOSS_PADS[k][1], 0.022f, 0.0f);
        }
        for (int k = 0; k < 4; ++k) {
            const float t = 4.0f * float(k);
            synth_pluck_note(buf, t, 146.83f, 0.1f, 1.6f, 0.8f);
            synth_pluck_note(buf, t, 352.392f, 0.03f, 2.5f, 0.2f);
        }
        apply_echo(buf, bc.echo_delay, BOSS_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}
