// Moving a creature through the map: the one move every creature step,
// knockback and separation uses.
#pragma once

struct Creature;
struct WorldState;

// Moves the creature by (dx, dy) and tells whether a wall stopped any part of
// the move. Wraiths, the Hollow King and Spirit Wolves pass walls and only
// stay strictly inside the active map (a move that would leave it is not
// made, and is not reported as blocked). Others slide in sub-steps of at
// most 0.2 units, x first then y, with a circle of min(radius, 0.45).
// A displacement that is not finite moves nothing and counts as blocked.
bool move_with_collision(const WorldState& world, Creature& creature, float dx, float dy);

// Creatures of these kinds pass through walls.
bool creature_passes_walls(unsigned kind);
