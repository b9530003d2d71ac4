// How the renderer reads the kind of place from the depth map: the same
// flags the level geometry reads.
#pragma once
#include <cstdint>
#include "mesh/level_geometry.h"

// The boss arena (its own atmosphere, palette, sky and haze).
inline bool place_is_arena(const DepthMap& map) { return map_is_arena(map); }
inline uint64_t place_arena_variant(const DepthMap& map) { return map_arena_variant(map); }
// Open sky: the village and the cave depths.
inline bool place_is_open_sky(const DepthMap& map) { return map_is_outdoor(map); }
// Rolling valley terrain of the cave depths.
inline bool place_is_valley(const DepthMap& map) { return map_is_valley(map); }
