// The 23 sound effects, each a formula per sample at 44,100 Hz, computed at
// start-up. Every sample is its recipe's value times the effect envelope.
#pragma once
#include <cstdint>
#include <vector>
#include "audio/synthesis.h"

inline constexpr int SOUND_EFFECT_COUNT = 23;

// Nominal duration of effect `id` in seconds (0 for an unknown id).
float effect_duration(uint32_t id);

// The mono buffer of effect `id` (0..22): exactly sample_count_of(duration)
// samples. An unknown id gives an empty buffer. Pure: the noise seed depends
// only on the id, so every call and every thread gives the same samples.
MonoBuffer synth_effect(uint32_t id);

// All 23 effects in id order, synthesised on up to `threads` threads (at
// least one; each effect on one thread, so the result never depends on it).
std::vector<MonoBuffer> synth_all_effects(unsigned threads);
