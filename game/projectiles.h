// Projectiles in flight: the player's soul bolt and the per-frame projectile
// step (flight, trails, walls, hits on creatures, containers and the player).
#pragma once

struct WorldState;

// The player's soul bolt: friendly, radius 0.2, 1.6 s of life, look 2; it
// passes through up to 99 creatures when the player holds Piercing Grief.
// A bolt with a position, velocity or damage that is not finite is not made.
void spawn_soul_bolt(WorldState& world, float x, float y, float vx, float vy, float damage);

// One frame of every projectile: each that is not dying moves, expires,
// strikes a wall (five sparks where it came from), trails, and hits:
// friendly ones the creatures (damage_creature, pierce) and the containers
// they pass (open_container), hostile ones the player (damage_player).
// Dying projectiles are removed; those made during the step are appended.
// A projectile whose numbers are not finite dies without effect.
void step_projectiles(WorldState& world, float dt);
