// Test helper: small scripted worlds for the creature, boss and world-update
// tests, the frame step and sound check they share, and a checksum of
// everything a frame changes.
#pragma once
#include <cstdint>
#include <string>

#include "game/sound_event.h"
#include "game/world.h"

// One frame of the world update at 60 frames a second, in seconds.
inline constexpr float DT = 1.0f / 60.0f;

// Whether the frame queued sound `id` at exactly `volume`.
inline bool has_sound(const WorldState& w, uint8_t id, float volume) {
    for (const SoundEvent& s : w.sounds)
        if (s.id == id && s.volume == volume) return true;
    return false;
}

// A depth-1 world with one open room: floor on cells 1..w-2 by 1..h-2 of a
// w by h active area (the room is rooms[0], the exit room), no wall pillars,
// the player at `player`, nothing else in it.
WorldState open_room_world(int32_t w, int32_t h, Vec2 player, uint64_t seed = 7);

// Rock on the cells of the rectangle [x0, x1] × [y0, y1].
void fill_rock(WorldState& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Spawns a creature and returns it (the last in the list); `alert` makes it
// alerted and chasing with its cooldowns at 0.
Creature& add_creature(WorldState& world, uint8_t kind, Vec2 at, bool alert = true);

// A 64-bit hash of the simulation: the player, the run counters, the random
// state and every list of the place with their numbers.
uint64_t world_checksum(const WorldState& world);

// What holds the first number of the world that is not finite (the player,
// the world's timers and every list of the place), or "" when all are.
std::string non_finite_in(const WorldState& world);
