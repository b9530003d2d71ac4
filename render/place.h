// How the renderer reads the kind of place from the depth map.
#pragma once
#include <cstdint>
#include "game/depth_map.h"

// The boss arena (its own atmosphere, palette and sky).
inline bool place_is_arena(const DepthMap& map) { return map.arena_flag != 0 || map.arena.has_value(); }
inline uint64_t place_arena_variant(const DepthMap& map) { return map.arena.value_or(0); }
// Open sky: the village and the cave depths (whose rock edges stand as pillars).
inline bool place_is_open_sky(const DepthMap& map) { return map.wall_pillars != 0 && !place_is_arena(map); }
// Rolling valley terrain of the cave depths.
inline bool place_is_valley(const DepthMap& map) { return map.rough_ground != 0; }
