// Small helpers on numbers that the simulation, the geometry, the renderer
// and the menus share, each written once.
#pragma once
#include <algorithm>
#include <cstdint>

// A full turn and half a turn, radians.
inline constexpr float FULL_TURN = 6.28318530717958647692f;
inline constexpr float HALF_TURN = 3.14159265358979323846f;

// v limited to 0..1; a NaN stays NaN.
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// v, or 1 when it is larger.
inline float cap_at_one(float v) { return std::min(1.0f, v); }

// The smooth step u²·(3 − 2u) of u limited to 0..1.
inline float smooth01(float u) {
    u = clamp01(u);
    return u * u * (3.0f - 2.0f * u);
}

// The band of a depth: depths 1..3 are band 0, 4..6 band 1, and so on; the
// village (depth 0) counts as band 0. Caves take their biome from it (band
// mod 4), the lighting, sky, palette, names and music their rotation.
inline uint32_t depth_band(uint32_t depth) { return depth == 0 ? 0 : (depth - 1) / 3; }

// The finishing steps of the cell hashes (wrapping 32-bit arithmetic):
// u ^= u >> 13, u *= 0x4BF19F61, u ^= u >> 16.
inline constexpr uint32_t mix_hash(uint32_t u) {
    u = (u ^ (u >> 13)) * 0x4BF19F61u;
    return u ^ (u >> 16);
}

// The hash of cell (x, y) under a seed word (wrapping 32-bit arithmetic):
// mix_hash(x·0x165667B1 ^ y·0x27D4EB2F ^ seed·0x85EBCA77). The wall pillars,
// the cave noise, the ground mounds and the level geometry all draw from it,
// so a place always rebuilds the same.
inline constexpr uint32_t cell_hash(uint32_t x, uint32_t y, uint32_t seed) {
    return mix_hash(x * 0x165667B1u ^ y * 0x27D4EB2Fu ^ seed * 0x85EBCA77u);
}
