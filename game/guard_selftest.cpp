/*
 * Plays one scripted scenario on a fresh seeded world and judges it from recorded numbers. Three
 * blows meet the raised guard first, then a creature is steered in the same world, so the order of
 * the steps matters to the readings. Taking the readings and judging them are separate, so a
 * failed run can be examined value by value.
 */
#include "game/guard_selftest.h"

#include <array>

#include "game/creature_behaviour.h"
#include "game/creature_zoo.h"
#include "game/damage.h"
#include "game/world.h"

namespace {

// How much of its velocity a creature keeps each 1/60 s step while steering,
// by kind; kinds past the table keep the Hollow's value.
constexpr std::array<float, 12> VELOCITY_RETENTION{0.865022f, 0.79189f,  0.865022f, 0.932394f,
                                                   0.916983f, 0.865022f, 0.916983f, 0.932394f,
                                                   0.865022f, 0.79189f,  0.865022f, 0.916983f};
constexpr float STEP = 1.0f / 60.0f;  // seconds

float retention_of(uint8_t kind) {
    return kind < VELOCITY_RETENTION.size() ? VELOCITY_RETENTION[kind] : VELOCITY_RETENTION[0];
}

// One steered step towards the target velocity; a blocked move keeps only
// the velocity actually travelled.
void steer(WorldState& world, Creature& c, Vec2& v, Vec2 target) {
    // The gap to the target shrinks by the same factor each step: with a retention of 0.865022, a
    // creature at rest steered to 2 units per second reaches about 0.27 after one free step and
    // 1.65 after twelve.
    const float keep = retention_of(c.kind);
    v.x += (1.0f - keep) * (target.x - v.x);
    v.y += (1.0f - keep) * (target.y - v.y);
    const Vec2 before = c.pos;
    if (move_with_collision(world, c, v.x * STEP, v.y * STEP)) {
        v.x = (c.pos.x - before.x) / STEP;
        v.y = (c.pos.y - before.y) / STEP;
    }
}

}  // namespace

GuardReadings take_guard_readings() {
    GuardReadings r;
    WorldState world = new_game_state(71);
    PlayerState& p = world.player;
    p.yaw = 0.0f;
    p.guard_up = true;
    r.h0 = p.health;
    r.s0 = p.stamina;
    r.f0 = p.focus;

    const Vec2 at = p.player_pos;
    damage_player(world, 18.0f, at.x + 1.0f, at.y);
    r.h1 = p.health;
    r.s1 = p.stamina;
    r.f1 = p.focus;

    damage_player(world, 18.0f, at.x - 1.0f, at.y);
    r.h2 = p.health;

    // Clears any invulnerability left by the earlier blows, so that it cannot decide this one.
    p.invuln_timer = 0.0f;
    p.stamina = 1.0f;
    damage_player(world, 18.0f, at.x + 1.0f, at.y);
    r.s3 = p.stamina;
    r.g3 = p.guard_lock;
    r.guard_still_up = p.guard_up;

    setup_creature_preview(world, 0);
    // creature_found is still false here, so guard_readings_ok fails the run.
    if (world.creatures.empty()) return r;
    r.creature_found = true;
    Creature& c = world.creatures[0];
    const float x0 = c.pos.x;
    Vec2 v{};
    for (int i = 0; i < 12; ++i) {
        steer(world, c, v, Vec2{2.0f, 0.0f});
        if (i == 0) r.u1 = v.x;
    }
    r.u12 = v.x;
    r.moved_east = c.pos.x > x0;
    steer(world, c, v, Vec2{0.0f, 2.0f});
    r.last_v = v;
    return r;
}

// u1 must lie strictly between 0 and 2, which an instant jump to full speed would fail; likewise
// the velocity after the turn must still carry some x.
bool guard_readings_ok(const GuardReadings& r) {
    return r.creature_found && r.h1 == r.h0 && r.s1 < r.s0 && r.f1 > r.f0 && r.h2 < r.h0 && !r.guard_still_up &&
           r.s3 == 0.0f && r.g3 > 0.0f && 0.0f < r.u1 && r.u1 < 2.0f && r.u12 > r.u1 && r.moved_east &&
           r.last_v.x > 0.0f && r.last_v.y > 0.0f;
}

bool run_guard_selftest() { return guard_readings_ok(take_guard_readings()); }
