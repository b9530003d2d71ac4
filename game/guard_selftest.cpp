#include "game/guard_selftest.h"

#include <array>

#include "game/creature_motion.h"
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
void steer(const WorldState& world, Creature& c, Vec2& v, Vec2 target) {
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

bool run_guard_selftest() {
    WorldState world = new_game_state(71);
    PlayerState& p = world.player;
    p.yaw = 0.0f;
    p.guard_up = true;
    const float h0 = p.health, s0 = p.stamina, f0 = p.focus;

    const Vec2 at = p.player_pos;
    damage_player(world, 18.0f, at.x + 1.0f, at.y);
    const float h1 = p.health, s1 = p.stamina, f1 = p.focus;

    damage_player(world, 18.0f, at.x - 1.0f, at.y);
    const float h2 = p.health;

    p.invuln_timer = 0.0f;
    p.stamina = 1.0f;
    damage_player(world, 18.0f, at.x + 1.0f, at.y);
    const float s3 = p.stamina, g3 = p.guard_lock;
    const bool guard_still_up = p.guard_up;

    setup_creature_preview(world, 0);
    if (world.creatures.empty()) return false;
    Creature& c = world.creatures[0];
    const float x0 = c.pos.x;
    Vec2 v{};
    float u1 = 0.0f;
    for (int i = 0; i < 12; ++i) {
        steer(world, c, v, Vec2{2.0f, 0.0f});
        if (i == 0) u1 = v.x;
    }
    const float u12 = v.x;
    const bool moved_east = c.pos.x > x0;
    steer(world, c, v, Vec2{0.0f, 2.0f});

    return h1 == h0 && s1 < s0 && f1 > f0 && h2 < h0 && !guard_still_up && s3 == 0.0f && g3 > 0.0f &&
           0.0f < u1 && u1 < 2.0f && u12 > u1 && moved_east && v.x > 0.0f && v.y > 0.0f;
}
