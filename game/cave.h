// The cave generator: noise-carved open ground, rectangular rooms, winding
// tunnels between them, the start, the exit and the wall torches.
#pragma once
#include <cstdint>

#include "game/depth_map.h"

// Builds a cave from the generator state (advanced in place) for a biome 0..3.
DepthMap generate_cave_layout(uint64_t& rng, Biome biome);

// Whether the noise pass opens cell (x, y) for a map seed: inside the noise
// band, not a pebble, and the value noise at the cell's corner at most 0.56.
bool cell_opened_by_noise(int32_t seed, int32_t x, int32_t y);

// Carves a wobbling tunnel of radius √2 between two points, marking its cells
// as floor and path.
void carve_winding_tunnel(DepthMap& map, float x0, float y0, float x1, float y1);

// Puts the exit in the room whose centre cell (truncated) has the largest
// reached distance, the first on ties (room 0 when none is reached), at the
// middle of that cell. Reads the distance layer built from the start.
void choose_exit_room(DepthMap& map);
