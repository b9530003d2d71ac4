// Worlds for the village tests: Dadaziriv laid out with the player at a
// chosen spot, and the pillars (trees and boulders) one can stand before.
#pragma once
#include <cmath>
#include <optional>

#include "game/world.h"
#include "village/village_home.h"

// A world come home to the village, the player at (x, z) facing yaw.
inline WorldState village_world(uint64_t seed = 7) {
    WorldState world = new_game_state(seed);
    return_home(world, true);
    world.toast.clear();
    world.sounds.clear();
    return world;
}

inline void stand_at(WorldState& world, float x, float z, float yaw) {
    world.player.player_pos = {x, z};
    world.player.smooth_pos = {x, z};
    world.player.yaw = yaw;
}

// A pillar cell of the kind asked for (boulder or tree) with an open cell
// beside it, and the place to stand 0.1 from its edge facing its centre.
struct PillarSpot {
    int32_t column, row;
    float stand_x, stand_z, yaw;
};

inline std::optional<PillarSpot> find_pillar(const WorldState& world, bool boulder, int32_t min_column = 20) {
    const DepthMap& map = world.map;
    for (int32_t row = 20; row < 100; ++row)
        for (int32_t column = min_column; column < 100; ++column) {
            const WallPillar pillar = wall_pillar_at(map, column, row);
            if (!pillar.present || pillar_is_boulder(column, row, map.seed) != boulder) continue;
            const int32_t dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                if (!box_is_free(map, float(column + dx[k]) + 0.5f, float(row + dz[k]) + 0.5f, 0.45f)) continue;
                // Stand on the open side, just outside the trunk.
                const float ox = float(column + dx[k]) + 0.5f - pillar.x, oz = float(row + dz[k]) + 0.5f - pillar.y;
                const float len = std::hypot(ox, oz);
                if (len < 0.01f) continue;
                const float r = pillar.radius + 0.1f;
                const float sx = pillar.x + ox / len * r, sz = pillar.y + oz / len * r;
                if (!circle_is_free(map, sx, sz, 0.05f)) continue;
                return PillarSpot{column, row, sx, sz, std::atan2(pillar.y - sz, pillar.x - sx)};
            }
        }
    return std::nullopt;
}
