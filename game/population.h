// Filling a freshly generated place: the player at the start, the boss and
// the arena's furniture on boss depths, and elsewhere reliquaries, the weeping
// saint, the gnome trader, containers, braziers and the creature packs.
#pragma once
#include <cstdint>

#include "game/depth_map.h"

struct WorldState;

// Fills the current place from the world's random generator, then builds the
// distance field and the field of view from the player's new position.
void populate_depth(WorldState& world);

// The one way to add a creature: the kind's values scaled by the depth (and
// by the elite multipliers), appended to the creature list with the next
// serial. Ordinary kinds draw twice (cooldown, then clock); bosses once (clock).
void spawn_creature(WorldState& world, uint8_t kind, float x, float y, bool elite);

// A free cell centre inside a room, `margin` cells in from its walls: up to 40
// random tries checked with box_is_free (half-size 0.45), else the centre.
Vec2 random_spot_in_room(const DepthMap& map, const Room& room, uint64_t& rng, int32_t margin);
