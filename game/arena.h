// The boss arena: an entry room, a winding mountain road climbing to the boss
// hall, and the road's centre line shared by the terrain and the summit check.
#pragma once
#include <cstdint>

#include "game/depth_map.h"

inline constexpr int32_t ARENA_WIDTH = 144;   // cells
inline constexpr int32_t ARENA_HEIGHT = 132;  // cells
inline constexpr Room ARENA_ENTRY_ROOM{32, 107, 9, 8};
inline constexpr Room ARENA_BOSS_HALL{20, 12, 32, 19};
inline constexpr Vec2 ARENA_START{36.5f, 111.5f};
inline constexpr Vec2 ARENA_EXIT{36.5f, 21.5f};

// The road's swing of one arena variant: sin(frequency · t) scaled by the
// amplitude (world units, the sign says to which side it swings).
struct ArenaRoadShape {
    float frequency;
    float amplitude;
};

// Variants 0, 1, 2; anything above 2 takes variant 2's shape.
ArenaRoadShape arena_road_shape(uint64_t variant);

// x of the road's centre line at map row coordinate y (continuous). The road
// leaves the hall (y 30) and reaches the entry room (y 112) at x 36.
float arena_road_centre(uint64_t variant, float y);

// Builds the arena of one variant; steps the generator once for the map seed.
DepthMap generate_arena_layout(uint64_t& rng, uint64_t variant);
