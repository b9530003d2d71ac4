// The room-and-corridor generator: rectangular halls joined by two-cell
// corridors with one bend, pillars, rounded corners and wall torches.
#pragma once
#include <cstdint>
#include <vector>

#include "game/depth_map.h"

inline constexpr int32_t ROOMS_WIDTH = 188;   // cells
inline constexpr int32_t ROOMS_HEIGHT = 164;  // cells

// Builds the rooms of depth `depth` (the depth sets the room limit) from the
// generator state, which it advances.
DepthMap generate_room_layout(uint64_t& rng, uint32_t depth);

// Sets a corridor two cells wide to 1 in a byte layer, from (x0, y0) to
// (x1, y1) with one bend: along x first when horizontal_first, else along y.
// Writes stay within columns 1..190 and rows 1..166.
void carve_l_corridor(std::vector<uint8_t>& layer, float x0, float y0, float x1, float y1,
                      bool horizontal_first);

// Adds wall torches on the top walls of the rooms: room 0 always, every later
// room with a chance of 72 % (one unit draw each).
void place_room_torches(DepthMap& map, uint64_t& rng);
