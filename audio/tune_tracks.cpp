// Tracks 0, 3 and 5, played mostly on the plucked string: the waltz, the
// hymn over a crackling fire and the market dance. Every random choice comes
// from the channel's own noise state, so the order in which notes are added
// is part of each track.
#include <array>
#include <cmath>
#include <numbers>
#include "audio/music_render.h"

namespace {

struct Triad {
    int lo, mid, hi;  // MIDI notes
};

// A string (the noisy pluck voice) on a MIDI note.
void string_note(MonoBuffer& buf, float start, int note, float amp, float length, float smoothing, uint64_t& noise) {
    // The noise state is passed by reference, so it carries on from one string to the next.
    synth_noisy_pluck_voice(buf, start, midi_frequency(note), amp, length, smoothing, noise);
}

// Takes no noise state, so adding or moving a pad leaves the random draws of the other notes
// alone.
void pad_note(MonoBuffer& buf, float start, float length, int note, float amp, float detune) {
    synth_pad_note(buf, start, length, midi_frequency(note), amp, detune);
}

// ---- Track 0: the waltz, 3/4 at 150 beats a minute ----

constexpr size_t WALTZ_TAIL = 176400;  // samples, 4 s

struct WaltzChannel {
    uint64_t seed;
    float detune;
    float g, h;  // amplitudes of the alternating accompaniment strings
    size_t echo_delay;
};
// The channels swap g and h, so the accompaniment strings lean left and right by turns. The echo
// delays are about 0.29 s and 0.37 s.
constexpr WaltzChannel WALTZ_CHANNELS[2] = {
    {0x459BE4C9D7A5905ULL, -0.002f, 0.075f, 0.04125f, 12797},
    {0xA29138061CC4D519ULL, 0.002f, 0.04125f, 0.075f, 16325},
};
constexpr float WALTZ_ECHO_GAIN = 0.2f;

constexpr Triad DM{38, 41, 45}, BB{34, 38, 41}, GM{43, 46, 50}, AM{45, 49, 52}, CM{36, 40, 43};
// One chord a bar; the sixteen bars are played twice to fill the 32-bar loop.
constexpr std::array<Triad, 16> WALTZ_CHORDS = {DM, DM, BB, BB, GM, GM, AM, AM, DM, CM, BB, AM, GM, AM, DM, DM};

struct MelodyNote {
    // An eighth lasts 0.2 s, so six of them fill the 1.2 s bar.
    int bar, note, position, eighths;  // position and length in eighths of the bar
};
constexpr MelodyNote WALTZ_MELODY[] = {
    {0, 69, 0, 2},  {0, 74, 2, 2},  {0, 77, 4, 2},
    {1, 76, 0, 1},  {1, 77, 1, 1},  {1, 76, 2, 1},  {1, 74, 3, 1},  {1, 69, 4, 2},
    {2, 70, 0, 2},  {2, 74, 2, 2},  {2, 77, 4, 2},
    {3, 79, 0, 1},  {3, 77, 1, 1},  {3, 74, 2, 2},  {3, 70, 4, 2},
    {4, 67, 0, 2},  {4, 70, 2, 2},  {4, 74, 4, 2},
    {5, 76, 0, 1},  {5, 74, 1, 1},  {5, 70, 2, 1},  {5, 69, 3, 1},  {5, 67, 4, 2},
    {6, 69, 0, 2},  {6, 73, 2, 2},  {6, 76, 4, 2},
    {7, 79, 0, 1},  {7, 76, 1, 1},  {7, 73, 2, 2},  {7, 69, 4, 2},
    {8, 74, 0, 3},  {8, 77, 3, 1},  {8, 81, 4, 2},
    {9, 79, 0, 2},  {9, 76, 2, 2},  {9, 72, 4, 2},
    {10, 77, 0, 3}, {10, 74, 3, 1}, {10, 70, 4, 2},
    {11, 76, 0, 2}, {11, 73, 2, 2}, {11, 69, 4, 2},
    {12, 74, 0, 1}, {12, 70, 1, 1}, {12, 67, 2, 1}, {12, 70, 3, 1}, {12, 74, 4, 1}, {12, 79, 5, 1},
    {13, 76, 0, 1}, {13, 73, 1, 1}, {13, 69, 2, 1}, {13, 73, 3, 1}, {13, 76, 4, 1}, {13, 81, 5, 1},
    {14, 77, 0, 2}, {14, 76, 2, 1}, {14, 74, 3, 3},
    {15, 74, 0, 6},
};

// A jitter of r * 0.008 - 0.004 s from one fresh draw.
float waltz_jitter(uint64_t& noise) { return draw_noise_unit(noise) * 0.008f - 0.004f; }

}  // namespace

// Builds each channel separately from its own seed: two passes of sixteen bars, the second with an
// extra pad and the melody doubled an octave up. Within a pass all the accompaniment is added
// before the melody, and both draw from the same noise state, so swapping the two loops would
// change the jitter of every note after that point.
StereoBuffer render_waltz_track() {
    // The length comes from the loop table, so a change of tempo or bar count here needs the table
    // changed too: 32 * 1.2 s * 44,100 = 1,693,440.
    const size_t loop = size_t(music_loop_samples(0));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const WaltzChannel& wc = WALTZ_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + WALTZ_TAIL, 0.0f);
        uint64_t noise = warmed_up(wc.seed);
        const float b = wc.detune;
        for (int pass = 0; pass < 2; ++pass) {
            for (int j = 0; j < 16; ++j) {
                const Triad& chord = WALTZ_CHORDS[size_t(j)];
                // Start of the bar in seconds; bar 0 of the second pass begins at 19.2.
                const float l = 1.2f * float(16 * pass + j);
                string_note(buf, l, chord.lo, 0.2f, 1.15f, 0.45f, noise);
                // With the bass on the first eighth, these five strings fill the other five,
                // switching between the two amplitudes.
                const struct {
                    float offset;
                    int note;
                    float amp;
                } accompaniment[5] = {{0.2f, chord.lo + 12, wc.g},
                                      {0.4f, chord.hi + 12, wc.h},
                                      {0.6f, chord.mid + 24, wc.g},
                                      {0.8f, chord.hi + 12, wc.h},
                                      {1.0f, chord.mid + 12, wc.g}};
                for (const auto& a : accompaniment) {
                    float onset = l + a.offset + waltz_jitter(noise);
                    string_note(buf, onset, a.note, a.amp, 0.55f, 0.8f, noise);
                }
                // Pads last 1.2 bars, so each runs 0.24 s into the next bar. The two take opposite
                // detunes, and the signs are reversed in the other channel.
                pad_note(buf, l, 1.44f, chord.lo + 12, 0.022f, b);
                pad_note(buf, l, 1.44f, chord.hi + 12, 0.012f, -b);
                if (pass == 1) pad_note(buf, l, 1.44f, chord.mid + 24, 0.008f, 2.0f * b);
            }
            for (const MelodyNote& m : WALTZ_MELODY) {
                // Bar 14, position 3 in the second pass falls at 1.2 * 30 + 0.6 = 36.6 s, give or
                // take 4 ms. The very first note can get a start slightly below zero.
                float onset = 1.2f * float(m.bar + 16 * pass) + 0.2f * float(m.position) + waltz_jitter(noise);
                // Notes ring 0.45 s past their written length: three eighths give 1.05 s.
                float length = 0.2f * float(m.eighths) + 0.45f;
                string_note(buf, onset, m.note, 0.14f, length, 0.95f, noise);
                // Reuses the onset of the note below, so the two start together and no second
                // jitter is drawn.
                if (pass == 1) string_note(buf, onset, m.note + 12, 0.045f, length, 0.9f, noise);
            }
        }
        // The echo has to come before the fold, or repeats running past the loop end would be lost
        // instead of wrapping to the start.
        apply_echo(buf, wc.echo_delay, WALTZ_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}

// ---- Track 3: the hymn, a chord every 4 s over a crackling fire ----

namespace {

constexpr size_t HYMN_TAIL = 220500;  // samples, 5 s

struct HymnChannel {
    uint64_t seed;
    float detune, melody_amp;
    size_t echo_delay;
};
// The right channel plays the melody more softly and repeats it after about 0.75 s, against 0.5 s
// on the left.
constexpr HymnChannel HYMN_CHANNELS[2] = {
    {0x8AB04FBE3A363481ULL, -0.002f, 0.095f, 22054},
    {0x28E7C977B980B095ULL, 0.002f, 0.075f, 33079},
};
constexpr float HYMN_ECHO_GAIN = 0.3f;

// These four chords are played twice, while the melody table has a separate list for each of the
// eight.
constexpr std::array<Triad, 4> HYMN_CHORDS = {DM, GM, BB, AM};
// Four melody notes a chord; the last chord plays three (0 ends a list).
constexpr int HYMN_MELODY[8][4] = {{62, 65, 69, 65}, {67, 70, 74, 70}, {65, 74, 70, 65}, {64, 69, 73, 76},
                                   {69, 74, 77, 76}, {74, 70, 67, 69}, {70, 74, 77, 74}, {73, 76, 69, 0}};

// A soft kick: 22,050 samples from the sample at s, pitch falling 108 -> 38 Hz.
void add_kick(MonoBuffer& buf, float s) {
    // A negative start is raised to 0 first, because converting a negative float to size_t is
    // undefined.
    size_t i0 = size_t(std::max(s, 0.0f) * SAMPLE_RATE_F);
    double phase = 0;
    for (size_t k = 0; k < 22050 && i0 + k < buf.size(); ++k) {
        double tau = double(sample_time(int64_t(k)));
        // The phase is counted in turns and summed sample by sample, because the pitch keeps
        // changing; multiplying the current frequency by the time would give the wrong sweep.
        // After 0.1 s the pitch is down to about 64 Hz.
        phase += (38.0 + 70.0 * std::exp(-10.0 * tau)) / SAMPLE_RATE;
        // The level starts at 0.2 and has decayed to about 0.006 when the kick ends at 0.5 s, so
        // the cut-off is barely audible.
        buf[i0 + k] += float(0.2 * std::sin(2.0 * std::numbers::pi * phase) * std::exp(-7.0 * tau));
    }
}

}  // namespace

// Lays down the fire first, then eight chords with pads, plucks, kicks and melody. The fire's
// draws come from the same noise state as the melody's jitter, so changing the crackle threshold
// or the loop length also shifts the later melody onsets.
StereoBuffer render_cinder_track() {
    const size_t loop = size_t(music_loop_samples(3));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const HymnChannel& hc = HYMN_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + HYMN_TAIL, 0.0f);
        uint64_t noise = warmed_up(hc.seed);
        const float d = hc.detune;
        // The fire: a rare crackle, smoothed, over the loop only.
        double crackle = 0;
        for (size_t i = 0; i < loop; ++i) {
            double x = 0;
            // Each sample takes one draw, and a second only when it crackles, about 53 times a
            // second on average.
            if (draw_noise_unit(noise) < 0.0012f) x = draw_noise(noise);
            // Moves halfway to the input each sample, so a crackle of 1 becomes 0.5, 0.25, 0.125
            // and dies away instead of being a bare click.
            crackle += (x - crackle) * 0.5;
            buf[i] += float(0.12 * crackle);
        }
        for (int k = 0; k < 8; ++k) {
            const Triad& c = HYMN_CHORDS[size_t(k % 4)];
            const float h = 4.0f * float(k);
            // Pads of 4.7 s overlap the next chord by 0.7 s; those of the last chord run past the
            // loop end and are folded under the first.
            pad_note(buf, h, 4.7f, c.lo, 0.06f, d);
            pad_note(buf, h, 4.7f, c.hi, 0.035f, -d);
            pad_note(buf, h, 4.7f, c.mid + 12, 0.028f, 2.0f * d);
            pad_note(buf, h, 4.7f, c.lo - 12, 0.05f, 0.0f);
            synth_pluck_note(buf, h, midi_frequency(c.lo + 12), 0.06f, 1.1f, 0.5f);
            synth_pluck_note(buf, h + 2.0f, midi_frequency(c.hi + 12), 0.045f, 1.1f, 0.5f);
            add_kick(buf, h);
            add_kick(buf, h + 2.0f);
            // The zero is tested before the note is used, so the last chord stops after three
            // notes and takes only three jitter draws.
            for (int i = 0; i < 4 && HYMN_MELODY[k][i] != 0; ++i) {
                // Notes come one second apart and up to 8 ms late, never early, unlike the waltz.
                float onset = h + float(i) + draw_noise_unit(noise) * 0.008f;
                synth_pluck_note(buf, onset, midi_frequency(HYMN_MELODY[k][i]), hc.melody_amp, 1.5f, 0.55f);
            }
        }
        apply_echo(buf, hc.echo_delay, HYMN_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}

// ---- Track 5: the market, a six-eight dance, one chord a second ----

namespace {

constexpr size_t MARKET_TAIL = 132300;  // samples, 3 s

struct MarketChannel {
    uint64_t seed;
    float c, d;  // amplitudes of the alternating arpeggio strings
    size_t echo_delay;
};
// As the two amplitudes are swapped between the channels, successive arpeggio strings move from
// side to side.
constexpr MarketChannel MARKET_CHANNELS[2] = {
    {0x3B07F02381DC39D5ULL, 0.12f, 0.084f, 11033},
    {0xD93F69DD0126B5E9ULL, 0.084f, 0.12f, 14561},
};
constexpr float MARKET_ECHO_GAIN = 0.18f;

constexpr Triad MD{50, 54, 57}, MG{55, 59, 62}, MA{57, 61, 64};
// One chord a second, so sixteen of them fill the 16 s loop.
constexpr std::array<Triad, 16> MARKET_CHORDS = {MD, MG, MD, MA, MD, MG, MA, MD, MD, MG, MD, MA, MG, MD, MA, MD};

// A shaker burst: 2,205 samples of noise fading out, one draw a sample.
void add_shaker(MonoBuffer& buf, float s, uint64_t& noise) {
    size_t i0 = size_t(std::max(s, 0.0f) * SAMPLE_RATE_F);
    // Runs the full 2,205 steps even past the buffer end, so a burst uses the same number of draws
    // wherever it falls.
    for (size_t j = 0; j < 2205; ++j) {
        double fall = 1.0 - double(j) / 2205.0;
        double w = draw_noise(noise);
        // Squaring the fall makes the burst die away faster: halfway through, a quarter of the
        // 0.05 level is left.
        if (i0 + j < buf.size()) buf[i0 + j] += float(fall * fall * w * 0.05);
    }
}

}  // namespace

// For each chord adds two bass strings, a run of arpeggio strings, two shaker bursts and a quiet
// pad. All but the pad are handed the channel's noise state, so their order fixes the jitter and
// the noise of everything after them.
StereoBuffer render_market_track() {
    const size_t loop = size_t(music_loop_samples(5));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        const MarketChannel& mc = MARKET_CHANNELS[ch];
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + MARKET_TAIL, 0.0f);
        uint64_t noise = warmed_up(mc.seed);
        for (int k = 0; k < 16; ++k) {
            const Triad& c = MARKET_CHORDS[size_t(k)];
            const float t = float(k);
            string_note(buf, t, c.lo - 12, 0.2f, 0.5f, 0.5f, noise);
            // The second bass note comes on the half second, dividing the six arpeggio steps into
            // two groups of three.
            string_note(buf, t + 0.5f, c.hi - 12, 0.15f, 0.4f, 0.5f, noise);
            const int even[6] = {c.lo + 12, c.mid + 12, c.hi + 12, c.lo + 24, c.hi + 12, c.mid + 12};
            const int odd[6] = {c.hi + 12, c.lo + 24, c.hi + 12, c.mid + 12, c.lo + 12, c.mid + 12};
            const int* notes = k % 2 == 0 ? even : odd;
            // Chords 3, 7, 11 and 15 leave out their sixth string, which opens a short gap at the
            // end of each group of four.
            const int count = k % 4 == 3 ? 5 : 6;
            for (int i = 0; i < count; ++i) {
                // Strings are a sixth of a second apart, each up to 6 ms late.
                float onset = t + float(i) / 6.0f + draw_noise_unit(noise) * 0.006f;
                string_note(buf, onset, notes[i], i % 2 == 0 ? mc.c : mc.d, 0.4f, 0.9f, noise);
            }
            add_shaker(buf, t, noise);
            add_shaker(buf, t + 0.5f, noise);
            // The pad has no detune and the same level in both channels, so it sits in the middle;
            // it overlaps the next chord by 0.1 s.
            pad_note(buf, t, 1.1f, c.lo, 0.02f, 0.0f);
        }
        apply_echo(buf, mc.echo_delay, MARKET_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}
