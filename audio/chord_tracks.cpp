// Tracks 6, 7 and 8: four three-note chords held by a pad, an eight-step
// arpeggio of plucked chord tones over each, a feedback echo per channel.
#include <array>
#include "audio/music_render.h"

namespace {

// Per-channel constants: pad detune, arpeggio amplitude, echo delay (samples).
struct ChordChannel {
    float detune, amplitude;
    size_t echo_delay;
};
constexpr ChordChannel CHORD_CHANNELS[2] = {{-0.003f, 0.05124f, 16317}, {0.003f, 0.061f, 21609}};
constexpr float CHORD_ECHO_GAIN = 0.34f;

using Chords = std::array<std::array<float, 3>, 4>;  // four chords, notes lowest first (Hz)
using ArpeggioOrder = std::array<int, 8>;           // chord note 0..2 for each step

int64_t chord_loop_samples(float x) { return int64_t(SAMPLE_RATE_F * x * 8.0f * 4.0f); }

StereoBuffer render_chord_progression_track(float x, const Chords& chords, const ArpeggioOrder& order, int style) {
    const size_t loop = size_t(chord_loop_samples(x));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        MonoBuffer& buf = *channels[ch];
        buf.assign(loop + SCORE_TAIL, 0.0f);
        const ChordChannel& cc = CHORD_CHANNELS[ch];
        const float a = cc.amplitude;
        for (int c = 0; c < 4; ++c) {
            const std::array<float, 3>& q = chords[size_t(c)];
            const float t = 8.0f * x * float(c);
            synth_pad_note(buf, t, 1.1f * 8.0f * x, q[0] / 2.0f, 0.077f, cc.detune);
            for (float n : q) synth_pad_note(buf, t, 8.0f * x, n, style == 2 ? 0.038f : 0.026f, cc.detune);
            for (int j = 0; j < 8; ++j) {
                const float e = t + float(j) * x + (j % 2 == 1 ? 0.1f * x : 0.0f);
                const float n = q[size_t(order[size_t(j)])];
                if (style == 0) {
                    synth_pluck_note(buf, e, j % 3 == 0 ? 4.0f * n : 2.0f * n, a, 2.4f, 0.58f);
                } else if (style == 1) {
                    if (j % 3 != 1) synth_pluck_note(buf, e, j % 2 == 0 ? n : 2.0f * n, a, 4.7f, 0.34f);
                    if (j % 4 == 0) synth_pluck_note(buf, e, 47.0f + 1.6f * float(j), 0.1f, 5.2f, 0.4f);
                } else {
                    synth_pluck_note(buf, e, 2.0f * n, a, 4.7f, 0.58f);
                    if (j == 0 || j == 3 || j == 4 || j == 6) {
                        synth_pluck_note(buf, e, q[0] / 4.0f, 0.17f, 6.8f, 0.65f);
                        synth_pluck_note(buf, e + 0.48f * x, q[2] / 2.0f, 0.055f, 5.5f, 0.3f);
                    }
                }
            }
        }
        apply_echo(buf, cc.echo_delay, CHORD_ECHO_GAIN);
        fold_tail(buf, loop);
    }
    return out;
}

// Tracks 6, 7 and 8: speed factor x (a chord lasts 8x s, a step x s),
// chords, arpeggio order, arpeggio style.
struct ChordTrack {
    float x;
    Chords chords;
    ArpeggioOrder order;
    int style;
};
const ChordTrack CHORD_TRACKS[3] = {
    {1.05f,  // "Pines at Dusk": Cm Ab Bb G
     {{{130.81f, 155.56f, 196.0f}, {103.83f, 130.81f, 155.56f}, {116.54f, 146.83f, 174.61f}, {98.0f, 123.47f, 146.83f}}},
     {0, 2, 1, 2, 0, 1, 2, 1},
     0},
    {1.24f,  // "Mire Procession": Am Bb F E
     {{{110.0f, 130.81f, 164.81f}, {116.54f, 146.83f, 174.61f}, {87.31f, 110.0f, 130.81f}, {82.41f, 103.83f, 123.47f}}},
     {0, 1, 0, 2, 1, 0, 2, 1},
     1},
    {0.58f,  // "Crown of Cinders": Dm Cm Bb A
     {{{146.83f, 174.61f, 220.0f}, {130.81f, 155.56f, 196.0f}, {116.54f, 146.83f, 174.61f}, {110.0f, 138.59f, 164.81f}}},
     {0, 0, 2, 1, 0, 2, 2, 1},
     2},
};

StereoBuffer render_chord_track(int i) {
    const ChordTrack& t = CHORD_TRACKS[i];
    return render_chord_progression_track(t.x, t.chords, t.order, t.style);
}

}  // namespace

int64_t chord_track_loop_samples(int i) { return i >= 0 && i < 3 ? chord_loop_samples(CHORD_TRACKS[i].x) : 0; }

StereoBuffer render_dusk_track() { return render_chord_track(0); }
StereoBuffer render_mire_track() { return render_chord_track(1); }
StereoBuffer render_track8_chords() { return render_chord_track(2); }
