// The world's one random generator: a 64-bit xorshift with a multiplying
// output. Every random number of the simulation (map generators, population,
// creatures, player, village, particles) comes from it, in a fixed order, so
// that a seed always replays the same run.
#pragma once
#include <cstdint>

inline constexpr uint64_t RANDOM_OUTPUT_MULTIPLIER = 0x2545F4914F6CDD1DULL;
inline constexpr uint64_t RANDOM_SEED_MULTIPLIER = 0x9E3779B97F4A7C15ULL;

// Advances the state once: shifts 12 right, 25 left, 27 right.
constexpr uint64_t step_random(uint64_t x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

// The integer a state gives, 0 .. 2^31 - 1 (no stepping).
constexpr uint32_t random_int_of(uint64_t state) {
    return static_cast<uint32_t>((state * RANDOM_OUTPUT_MULTIPLIER) >> 33);
}

// The unit float a state gives, [0, 1) in steps of 2^-24 (no stepping).
constexpr float random_unit_of(uint64_t state) {
    return static_cast<float>((state * RANDOM_OUTPUT_MULTIPLIER) >> 40) * 5.9604645e-8f;
}

// Steps the state, then takes an integer draw.
inline uint32_t draw_random_int(uint64_t& state) {
    state = step_random(state);
    return random_int_of(state);
}

// Steps the state, then takes a unit draw.
inline float draw_random_unit(uint64_t& state) {
    state = step_random(state);
    return random_unit_of(state);
}

// Steps the state, then takes the low 32 bits of the output as a signed map seed.
inline int32_t draw_map_seed(uint64_t& state) {
    state = step_random(state);
    return static_cast<int32_t>(static_cast<uint32_t>(state * RANDOM_OUTPUT_MULTIPLIER));
}

// The start state of a new world: (seed * golden ratio) OR 1, then eight steps.
// The OR keeps the state non-zero even for seed 0.
constexpr uint64_t seed_random_state(uint64_t seed) {
    uint64_t x = (seed * RANDOM_SEED_MULTIPLIER) | 1;
    for (int i = 0; i < 8; ++i) x = step_random(x);
    return x;
}

// The start state of one depth of a seeded run, derived from the run seed and
// the depth number.
constexpr uint64_t seed_depth_random_state(uint64_t run_seed, uint64_t depth) {
    uint64_t x = (((depth * RANDOM_SEED_MULTIPLIER) ^ run_seed) * RANDOM_SEED_MULTIPLIER) | 1;
    for (int i = 0; i < 8; ++i) x = step_random(x);
    return x;
}
