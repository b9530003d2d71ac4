// What every synthesised sound shares: the 44,100 Hz time base in 32-bit
// float, the effect envelope, the per-effect noise source and the one-pole
// smoother. The effect recipes and the instrument voices build on these.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>
#include "game/rng.h"

inline constexpr int SAMPLE_RATE = 44100;           // samples per second, every sound
inline constexpr float SAMPLE_RATE_F = 44100.0f;

// A full turn in radians, in double precision for the oscillators.
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;

// The rising saw wave at `phase` turns: 2·(phase − floor(phase)) − 1, in −1..1.
inline double saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }

// A mono buffer of samples at SAMPLE_RATE, nominally -1..1.
using MonoBuffer = std::vector<float>;

// Time of sample n in seconds, computed in 32-bit float.
inline float sample_time(int64_t n) { return float(n) / SAMPLE_RATE_F; }

// Samples in a sound of `seconds`: the integer part of seconds * 44100 in
// 32-bit float (1.3 s gives 57,329, not 57,330). Negative or NaN give 0;
// huge values saturate.
int64_t sample_count_of(float seconds);

// The effect envelope: a 2.5 ms linear rise from silence and a 5 ms linear
// fall that reaches 0 exactly at the duration d (seconds).
float effect_envelope(float t, float d);

// Seeds the noise of effect `id`: id * 0x9E3779B97F4A7C15 + 0x96AF9CCB49675251
// (wrapping), bit 0 set, then eight warm-up steps of the generator.
uint64_t effect_noise_seed(uint32_t id);

// One draw: steps the state, then gives r in [0, 1) with 24-bit resolution.
inline float draw_noise_unit(uint64_t& state) {
    state = step_random(state);
    return random_unit_of(state);
}

// One bipolar draw w = 2r - 1 in [-1, 1).
inline float draw_noise(uint64_t& state) { return 2.0f * draw_noise_unit(state) - 1.0f; }

// One-pole low-pass: y += (x - y) * k per sample, y starting at 0.
struct Smoother {
    double y = 0;
    double step(double x, double k) {
        y += (x - y) * k;
        return y;
    }
};
