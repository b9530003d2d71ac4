// Terrain height and light level: two read-only queries on the current map.
#pragma once
#include <cstdint>
#include <span>

#include "game/depth_map.h"

// One light source of the light query (16 bytes, kept in contiguous lists).
struct PointLight {
    float x = 0.0f;          // map plane
    float y = 0.0f;
    float radius = 0.0f;     // world units; nothing is lit at or beyond it
    float intensity = 0.0f;  // contribution at the light's own position
};

// The village's map seed: its hillside rises behind row 89.
inline constexpr int32_t VILLAGE_MAP_SEED = 6951294;  // 0x6A117E

// Height of the terrain above the map plane at (x, y), world units: the
// arena's mountains, the caves' border mounds and rolling ground, the
// village hillside, a ripple where wall pillars stand, flat elsewhere.
float ground_height(const DepthMap& map, float x, float y);

// Height of the hashed mounds along one map border (edge 1..4) at a point
// `lateral` units in from that border and `along` units along it. Biomes
// above 3 take the profile of biome AND 3.
float band_mound_height(uint64_t biome, uint32_t seed, float phase, float lateral, float along, uint32_t edge);

// Light level 0..1.5 at (x, y): each light within reach and not shadowed by
// rock or a pillar on the straight line to the point adds
// intensity · smooth(1 − distance / radius).
float light_at(const DepthMap& map, std::span<const PointLight> lights, float x, float y);
