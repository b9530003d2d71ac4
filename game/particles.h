// Making and stepping the short-lived sights of a place: particles (sparks,
// blood, embers, dust), effect rings on the ground, and the torch embers.
// Every random number comes from the world's generator, in the order written.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "game/effects.h"

struct WorldState;

inline constexpr float TAU = 6.2831855f;  // 2π as a 32-bit float

// The trail colour a projectile of this look leaves; arrows (look 0) leave none.
std::optional<Colour> trail_colour(uint8_t look);

// The ring colour of a spell ring style 6..11 (the spell's own colour);
// other styles give white.
Colour spell_ring_colour(uint8_t style);

// Appends n particles at (x, y), each with its own direction, speed up to
// max_speed, life 0.3..0.8 s and size; four draws a particle. A position or
// speed that is not finite adds nothing.
void spawn_particles(std::vector<Particle>& particles, uint64_t& rng, float x, float y, uint32_t n,
                     Colour color, float max_speed, uint8_t glow);
void spawn_particles(WorldState& world, float x, float y, uint32_t n, Colour color, float max_speed,
                     uint8_t glow);

// A plain ring growing from 0.2 to 2.0 over 0.3 s.
void push_effect_ring(WorldState& world, float x, float y, Colour color);

// A ring of any colour and style growing from 0.2 to `end_radius` world
// units over `duration` seconds; none is made when a value is not finite or
// the duration is not above 0 (the renderer divides by it).
void push_ring(WorldState& world, float x, float y, float end_radius, float duration, Colour color,
               uint8_t style = RING_STYLE_PLAIN);

// A plain ring in `color` from 0.2 to end_radius over duration seconds;
// dropped, like a spell ring, when it has no duration or a value that is not
// finite.
void push_plain_ring(WorldState& world, float x, float y, float end_radius, float duration, Colour color);

// A spell ring of style 6..11 from 0.2 to end_radius over duration seconds.
// A ring of no duration (0 or less) or with a value that is not finite is
// dropped: the renderer divides by the duration.
void push_spell_effect(WorldState& world, float x, float y, float end_radius, float duration, uint8_t style);

// One frame of every particle: life, motion, drag; the dead ones go (order
// kept) and, above PARTICLE_LIMIT, the oldest. A particle whose numbers are
// not finite goes too.
void step_particles(std::vector<Particle>& particles, float dt);

// Rings grow older by dt.
void age_effect_rings(std::vector<EffectRing>& rings, float dt);

// Rings whose age has reached their duration go, order kept.
void remove_finished_rings(std::vector<EffectRing>& rings);

// The torch embers of one frame: one draw decides (probability 20·dt); a torch
// is picked and, within 16 units of the player, one ember rises from it.
void spawn_torch_embers(WorldState& world, float dt);
