// A small walled room for the player's tests: open floor from (10, 10) to
// (29, 29), the player in its middle facing +x, no creatures or objects.
#pragma once
#include <cmath>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/player.h"
#include "game/world.h"
#include "platform/input.h"

inline constexpr float TEST_DT = 1.0f / 64.0f;  // exact in binary

inline WorldState open_room_world() {
    WorldState w;
    w.map = new_map_grid(1);
    w.map.width = 40;
    w.map.height = 40;
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 10; x < 30; ++x) w.map.floor[cell_index(x, y)] = 1;
    w.map.start = Vec2{20.5f, 20.5f};
    w.map.exit = Vec2{12.5f, 12.5f};
    w.rng = 0x1234567ULL;
    w.player.player_pos = w.map.start;
    w.player.yaw = 0.0f;
    w.player.facing = 0.0f;
    return w;
}

// Rock on a whole column of the room.
inline void wall_column(WorldState& w, int32_t x) {
    for (int32_t y = 0; y < MAP_HEIGHT; ++y) w.map.floor[cell_index(x, y)] = 0;
}

inline Creature test_creature(WorldState& w, uint8_t kind, float x, float y) {
    Creature c;
    c.pos = Vec2{x, y};
    c.kind = kind;
    c.health = c.max_health = 1000.0f;
    c.radius = creature_kind_row(kind).radius;
    c.speed = creature_kind_row(kind).speed;
    c.serial = w.next_serial++;
    return c;
}

inline bool has_sound(const WorldState& w, uint8_t id) {
    for (const SoundEvent& s : w.sounds)
        if (s.id == id) return true;
    return false;
}

// One whole frame of the player: the prologue, then the update.
inline void player_frame(WorldState& w, const PlayerCommand& c, float dt = TEST_DT,
                         uint8_t voice = NO_VOICE_SPELL) {
    if (run_player_prologue(w, c, dt)) update_player(w, c, dt, voice);
}
