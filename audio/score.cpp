// The generic arranger of the score tracks: six chords, each a pad of four
// notes under an arpeggio whose instrument the row's style picks, then a
// feedback echo and the tail folded back onto the start.
#include <cmath>
#include "audio/music_render.h"
#include "audio/score.h"

namespace {

constexpr int SEVEN_CHORD_TRACK = 18;   // every chord of this track is major
constexpr int EXTRA_DRUM_TRACK = 17;    // this track adds a drum every two beats

// Per-channel constants: pad detune, arpeggio level, echo delay in beats.
struct ScoreChannel {
    float detune, level, echo_beats;
};
// Opposite detunes, unequal levels and different echo delays make the two channels differ, which
// gives the track its width.
constexpr ScoreChannel SCORE_CHANNELS[2] = {{-0.002f, 1.0f, 0.78f}, {0.002f, 0.82f, 0.93f}};

constexpr float SCORE_ECHO_GAIN = 0.3f;

// Adds one channel of all six chords into a zeroed buffer that must include the tail, then echoes
// the whole of it. Nothing here is random, so a row gives the same samples each time.
void render_channel(const ScoreRow& row, int track, int channel, MonoBuffer& buf) {
    const ScoreChannel& ch = SCORE_CHANNELS[channel];
    const float m = row.seconds_per_beat;
    const float x = float(row.beats_per_chord) * m;  // chord length, s
    const float lam = ch.level;
    // Arpeggio steps are half a beat long, hence two per beat.
    const int steps = int(2 * row.beats_per_chord);
    for (int c = 0; c < 6; ++c) {
        const float t0 = float(c) * x;
        const int r = row.base_note + row.chord_roots[size_t(c)];
        // Chords 2 and 4 are major and the others minor, except on the all-major track. In row 0,
        // chord 0 has root 50 and third 53, while chord 2 has root 48 and third 52.
        const bool major = c == 2 || c == 4 || track == SEVEN_CHORD_TRACK;
        const int third = r + (major ? 4 : 3);
        // The pads outlast the chord by a fifth and a tenth of its length, so neighbouring chords
        // overlap.
        synth_pad_note(buf, t0, 1.2f * x, midi_frequency(r - 12), 0.08f, ch.detune);
        for (int note : {r, third, r + 7}) synth_pad_note(buf, t0, 1.1f * x, midi_frequency(note), 0.027f, ch.detune);

        for (int k = 0; k < steps; ++k) {
            const float p = t0 + float(k) * m / 2.0f;
            // Each chord enters the eight-note pattern two places later than the one before. In
            // row 0, chord 1 starts at entry 2, giving 12 + 50 + 12 = 74.
            const int note = row.arpeggio[size_t((2 * c + k) % 8)] + row.base_note + (c == 3 ? 17 : 12);
            const float f = midi_frequency(note);
            switch (row.style) {
                case 0:
                    synth_pluck_note(buf, p, f, k % 2 == 0 ? 0.066f * lam : 0.57f * 0.066f * lam, 5.6f, 0.48f);
                    break;
                case 1:
                    // Every third half-beat step, so the notes fall 1.5 beats apart and cut across
                    // the beat.
                    if (k % 3 == 0) {
                        synth_pluck_note(buf, p, 2.0f * f, 0.055f * lam, 2.6f, 0.82f);
                        synth_pluck_note(buf, p, 2.82f * f, 0.009f, 3.4f, 0.2f);
                    }
                    break;
                case 2:
                    if (k % 4 == 0) synth_tonal_voice(buf, p, 2.65f * m, f / 2.0f, 0.063f * lam, 0);
                    break;
                case 3:
                    if (k % 2 == 0) synth_tonal_voice(buf, p, 1.24f * m, f, 0.063f * lam, 1);
                    break;
                case 4:
                    // The drum falls every two beats; from chord 3 on, an extra hit comes on steps
                    // 3, 7 and so on. Those steps are odd, so they take the softer 0.1254 level.
                    if (k % 4 == 0 || (c >= 3 && k % 4 == 3))
                        synth_percussive_voice(buf, p, k % 2 == 0 ? 0.22f : 0.1254f, channel);
                    if (k % 3 == 0) synth_pluck_note(buf, p, f / 2.0f, 0.067f * lam, 4.5f, 0.42f);
                    break;
                default:
                    break;
            }
            if (track == EXTRA_DRUM_TRACK && k % 4 == 0) synth_percussive_voice(buf, p, 0.13f, channel);
        }
        if (row.style == 1 || row.style == 2)
            synth_pluck_note(buf, t0 + 1.5f * m, midi_frequency(r + 19), 0.024f, 2.2f, 0.45f);
    }
    // Must follow all the notes, since it echoes only what is already in the buffer. Row 0 is
    // delayed by about 0.62 s on the left and 0.73 s on the right.
    apply_echo(buf, size_t(ch.echo_beats * m * SAMPLE_RATE_F), SCORE_ECHO_GAIN);
}

}  // namespace

int64_t score_loop_samples(int row) {
    if (row < 0 || row >= SCORE_ROWS) return 0;
    const ScoreRow& r = SCORE[size_t(row)];
    float x = float(r.beats_per_chord) * r.seconds_per_beat;
    // Row 0 has chords of 6 * 0.79 = 4.74 s, so six of them last 28.44 s, or 1,254,204 samples.
    return int64_t(std::lround(6.0f * x * SAMPLE_RATE_F));
}

StereoBuffer render_score_track(int row) {
    if (row < 0 || row >= SCORE_ROWS) return {};
    const size_t loop = size_t(score_loop_samples(row));
    StereoBuffer out;
    MonoBuffer* channels[2] = {&out.left, &out.right};
    for (int ch = 0; ch < 2; ++ch) {
        MonoBuffer& buf = *channels[ch];
        // The extra room catches the last chord's overhang and the echoes until fold_tail moves
        // them to the start.
        buf.assign(loop + SCORE_TAIL, 0.0f);
        render_channel(SCORE[size_t(row)], FIRST_SCORE_TRACK + row, ch, buf);
        fold_tail(buf, loop);
    }
    return out;
}
