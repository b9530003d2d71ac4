// Places for the level geometry tests and benchmark: the village, the tavern
// interior, any depth of a seeded run, and hand-made indoor maps.
#pragma once
#include <cstdint>

#include "game/world.h"

// The village as layout_village leaves it, depth 0.
WorldState village_world();

// The tavern interior: the Grinning Goblin's room, blocking furniture cells,
// five torch points, one room and its fourteen level objects, depth 0.
WorldState tavern_world();

// A run of `seed` just after it descended to `depth`.
WorldState depth_world(uint64_t seed, uint32_t depth);

// An indoor map (no flags) of `width` by `height` active cells, all rock, at
// depth 2; open cells are added by the caller.
WorldState rock_world(int32_t seed, uint64_t width, uint64_t height);
void open_cell(WorldState& world, int32_t x, int32_t y);
