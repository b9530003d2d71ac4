// The connectivity check of generated caves: every tunnel cell lies on open
// floor and every room centre is reached from the start.
#pragma once
#include <cstdint>

#include "game/depth_map.h"

// A map is broken when a path cell is not floor, or a room's centre cell was
// not reached by the distance field.
bool is_map_broken(const DepthMap& map);

// Generates the cave of one seed (biome seed mod 4) and checks it.
bool seed_map_broken(uint64_t seed);

// True when no seed of first..last (inclusive) gives a broken cave; stops at
// the first broken one. An empty range is true.
bool all_seeds_connected(uint64_t first, uint64_t last);
