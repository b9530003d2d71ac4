// Small helpers every village step shares: toasts, queued sounds, the raw
// random output, angle wrapping, saturating counts and the burst of sparks
// the village throws for chops, building work and refusals.
#pragma once
#include <cstdint>
#include <string>

#include "game/effects.h"
#include "game/sound_event.h"

struct WorldState;


// Replaces the world's toast.
void show_toast(WorldState& world, std::string text, float seconds);


// Steps the world's generator and returns the whole 64-bit output (the state
// times the output multiplier); `mod` and `>> 33` draws are taken from it.
uint64_t next_random_output(WorldState& world);

// Steps the world's generator and returns a float in [0, 1).
float next_random_unit(WorldState& world);

// An angle difference mapped into [−π, π].
float wrap_angle(float a);

// a + b without wrapping past the largest 32-bit count.
uint32_t add_saturating(uint32_t a, uint64_t b);

// n sparks flying out from (x, z) in random directions, at most `max_speed`
// world units a second (draws: direction, speed, life, size per spark).
void spawn_village_sparks(WorldState& world, float x, float z, uint32_t n, Colour colour, float max_speed);
