// The shared sine wavetable and the five instrument voices of the music.
// Every voice adds one note into a mono buffer and only touches samples that
// exist: a note running past the end is cut, one starting beyond it adds
// nothing. Note-local time is tau = k / 44100 in 32-bit float for the note's
// k-th sample; the first sample written is at floor(max(start, 0) * 44100).
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include "audio/synthesis.h"

inline constexpr int SINE_TABLE_SIZE = 8192;  // entries per cycle; the table holds one more

// Builds the table once (thread-safe; concurrent first users wait for it).
void init_sine_table();

// The table's 8,193 entries: sin(2*pi*i/8192) in 64-bit, stored as 32-bit.
const float* sine_table();

namespace sine_detail {
extern std::atomic<bool> ready;
extern float table[];
}  // namespace sine_detail

// Sine of phase p in cycles, linearly interpolated from the table. Inline:
// the voices call it several times a sample.
inline float sine_lookup(double p) {
    if (!sine_detail::ready.load(std::memory_order_acquire)) init_sine_table();
    // floor(p) without a library call where the phase fits an integer
    double whole;
    if (p > -4.0e18 && p < 4.0e18) {
        whole = double(int64_t(p));
        if (whole > p) whole -= 1.0;
    } else {
        whole = std::floor(p);  // huge, infinite or NaN
    }
    double x = (p - whole) * SINE_TABLE_SIZE;
    int i = x > 0.0 ? int(x) : 0;
    if (i > SINE_TABLE_SIZE - 2) i = SINE_TABLE_SIZE - 1;
    const float* t = sine_detail::table;
    return t[i] + (t[i + 1] - t[i]) * float(x - i);
}

// A slow-swelling organ pad with a drifting second partial: one half-sine
// swell over `length` seconds, frequency f detuned by (1 + detune).
void synth_pad_note(MonoBuffer& buf, float start, float length, float f, float amp, float detune);

// A bright three-partial pluck whose upper partials die faster; lasts
// min(6 / decay, 6) seconds. decay is per second, brightness scales partials 2 and 3.
void synth_pluck_note(MonoBuffer& buf, float start, float f, float amp, float decay, float brightness);

// A plucked string: a delay line of smoothed noise (drawn from `noise`),
// averaged each pass and resampled to exactly f. `smoothing` is the fill's
// one-pole coefficient.
void synth_noisy_pluck_voice(MonoBuffer& buf, float start, float f, float amp, float length, float smoothing,
                             uint64_t& noise);

// Samples in one percussive hit (0.52 s).
inline constexpr int PERCUSSIVE_SAMPLES = 22932;

// A drum hit with a metallic ring; channel 0 is left, 1 right (the ring's
// carrier is 997 Hz on the left, 1026 Hz on the right).
void synth_percussive_voice(MonoBuffer& buf, float start, float level, int channel);

// A soft lead with a slight vibrato; form 1 and form 0 are its two timbres.
void synth_tonal_voice(MonoBuffer& buf, float start, float length, float f, float amp, int form);

// The string voice's delay-line length in samples for frequency f: the
// 32-bit value 44100 / f + 0.5 rounded half away from zero, at least 2.
int noisy_pluck_period(float f);
