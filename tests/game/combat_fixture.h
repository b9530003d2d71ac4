// A small open hall for the combat tests: floor from (2, 2) to (40, 30)
// with a rock column at x = 30 from y = 2 to 20, the player at (10, 10)
// facing +x, nothing else in it.
#pragma once
#include "game/creature.h"
#include "game/depth_map.h"
#include "game/rng.h"
#include "game/world.h"

inline WorldState combat_hall(uint64_t seed = 5) {
    WorldState w;
    w.map = new_map_grid(1);
    w.map.width = 48;
    w.map.height = 40;
    for (int32_t y = 2; y < 30; ++y)
        for (int32_t x = 2; x < 40; ++x) w.map.floor[cell_index(x, y)] = (x == 30 && y < 20) ? 0 : 1;
    w.rng = seed_random_state(seed);
    w.player.player_pos = Vec2{10.0f, 10.0f};
    w.player.yaw = 0.0f;
    return w;
}

inline Creature test_creature(uint8_t kind, float x, float y, uint32_t serial) {
    Creature c;
    const CreatureKindRow& row = creature_kind_row(kind);
    c.kind = kind;
    c.pos = Vec2{x, y};
    c.serial = serial;
    c.health = row.health;
    c.max_health = row.health;
    c.radius = row.radius;
    c.speed = row.speed;
    c.damage = row.damage;
    return c;
}
