// Raids on Dadaziriv, wave after wave out of the trees, and the goblins'
// fireworks: rockets that burst outdoors, sparklers in the tavern.
#pragma once
#include <cstddef>
#include <cstdint>

struct WorldState;

// Most firework particles at which a goblin still lights another.
inline constexpr size_t FIREWORK_PARTICLE_LIMIT = 1200;

// Creature kinds of a raid wave's creatures, i from 0 to 2w + 2.
uint8_t raid_creature_kind(uint32_t wave, uint32_t i);

// Waves of a raid under the current quest: its goal, at least 3.
uint32_t raid_wave_count(uint64_t quest);

// Sounds the horn: the first wave comes in 3 s.
void start_raid(WorldState& world);

// The raid's part of the village tick (not run in the tavern).
void step_raid(WorldState& world, float dt);

// One rocket at (x, z) outdoors, 36 sparkler sparks indoors.
void spawn_firework(WorldState& world, float x, float z);

// Ages and moves the firework particles, bursts the rockets whose fuse ran out.
void step_village_particles(WorldState& world, float dt);
