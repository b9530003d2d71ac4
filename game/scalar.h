// Small helpers on numbers that the simulation, the geometry, the renderer
// and the menus share, each written once.
#pragma once
#include <algorithm>
#include <cstdint>

// v limited to 0..1; a NaN stays NaN.
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The smooth step u²·(3 − 2u) of u limited to 0..1.
inline float smooth01(float u) {
    u = clamp01(u);
    return u * u * (3.0f - 2.0f * u);
}

// The band of a depth: depths 1..3 are band 0, 4..6 band 1, and so on; the
// village (depth 0) counts as band 0. Caves take their biome from it (band
// mod 4), the lighting, sky, palette, names and music their rotation.
inline uint32_t depth_band(uint32_t depth) { return depth == 0 ? 0 : (depth - 1) / 3; }
