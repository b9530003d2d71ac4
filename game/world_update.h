// One frame of the current place: the player, the creatures, the blasts and
// slam zones, projectiles, deaths and their drops, pickups, particles, texts,
// rings and corpses, in a fixed order. Its outputs for the game loop are the
// sound queue and at most one request in `action`.
#pragma once
#include <cstdint>

#include "game/effects.h"
#include "game/player_command.h"

struct WorldState;

// Death decals kept at most; the oldest goes first.
inline constexpr size_t DECAL_LIMIT = 260;

// Advances the place by dt seconds. `voice_spell` is the spell voice casting
// heard this frame (255 for none), handed to the player step unchanged.
void update_world(WorldState& world, const PlayerCommand& command, float dt, uint8_t voice_spell);

// The ring and particle colour of a kind's death.
Colour death_colour(uint8_t kind);

// The steps of update_world that the tests drive on their own.
void land_slam_zones(WorldState& world, float dt);
void run_death_step(WorldState& world);
void run_loot_step(WorldState& world, float dt);
void age_corpses(WorldState& world, float dt);
