// The "guard" self-test: the shield's block, focus and guard break, and a
// creature's steered motion through move_with_collision.
#pragma once
#include "game/vec2.h"

// A fresh world from seed 71: a timed block costs stamina, not health, and
// gives focus; a blow from behind gets through; a block without stamina
// breaks the guard; the first bestiary creature, steered towards +x for
// twelve frames and then towards +y, speeds up smoothly and moves that way.
bool run_guard_selftest();

// What the self-test notes along the way: health, stamina and focus before
// the blows (h0, s0, f0), after a blocked blow (h1, s1, f1), after a blow
// from behind (h2) and after a block with no stamina left (s3, the guard
// lock g3 in seconds); the creature's x velocity after the first and the
// twelfth step (u1, u12, units per second) and its velocity after the turn.
struct GuardReadings {
    float h0 = 0, s0 = 0, f0 = 0;
    float h1 = 0, s1 = 0, f1 = 0;
    float h2 = 0;
    float s3 = 0, g3 = 0;
    bool guard_still_up = false;
    bool creature_found = false;
    float u1 = 0, u12 = 0;
    bool moved_east = false;
    Vec2 last_v;
};

GuardReadings take_guard_readings();

// True when every guard and motion rule holds in the readings.
bool guard_readings_ok(const GuardReadings& r);
