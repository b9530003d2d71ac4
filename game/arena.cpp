// The boss arena generator: two fixed rooms joined by a road that swings once
// to the side, with obstacles in the hall depending on the variant.
#include "game/arena.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/rng.h"
#include "game/scalar.h"

namespace {

// Both ends overlap a room: the hall covers rows 12 to 30 and the entry room 107 to 114, so the
// road joins them without a gap.
constexpr int32_t ROAD_FIRST_ROW = 30;
constexpr int32_t ROAD_LAST_ROW = 111;
constexpr float ROAD_PATH_HALF_WIDTH = 1.55f;  // centre strip, world units

// 3u² − 2u³ with u clamped to 0..1, the road's easing.
float road_smooth(float u) {
    u = clamp01(u);
    return 3.0f * u * u - 2.0f * u * u * u;
}

float road_half_width(int32_t row) {
    if (row <= 32) return 2.3f;
    if (row <= 36) return 3.4f;
    return 4.15f;
}

void carve_whole_room(DepthMap& map, const Room& r) {
    for (int32_t cy = r.y; cy < r.y + r.h; ++cy)
        for (int32_t cx = r.x; cx < r.x + r.w; ++cx) map.floor[cell_index(cx, cy)] = 1;
}

struct Obstacle {
    int32_t x, y;  // left cell of a two-cell block
};

}  // namespace

ArenaRoadShape arena_road_shape(uint64_t variant) {
    switch (variant) {
        case 0: return ArenaRoadShape{9.6f, 12.0f};
        case 1: return ArenaRoadShape{8.4f, -14.0f};
        default: return ArenaRoadShape{11.5f, 11.0f};
    }
}

float arena_road_centre(uint64_t variant, float y) {
    const ArenaRoadShape shape = arena_road_shape(variant);
    const float t = clamp01((y - 30.0f) / 82.0f);
    // 0.22000003 is 0.99 − 0.77 as a float, the width of the road's last bend.
    return 36.0f + shape.amplitude * std::sin(shape.frequency * t) * road_smooth((t - 0.07f) / 0.16f) *
                       (1.0f - road_smooth((t - 0.77f) / 0.22000003f));
}

DepthMap generate_arena_layout(uint64_t& rng, uint64_t variant) {
    DepthMap map = new_map_grid(draw_map_seed(rng));
    map.width = ARENA_WIDTH;
    map.height = ARENA_HEIGHT;
    map.place = PlaceKind::Arena;
    map.arena_variant = uint8_t(variant);

    // The order matters: exit_room below is index 1, the hall, and the Hollow King's arena clamp
    // finds its room through that index.
    map.rooms = {ARENA_ENTRY_ROOM, ARENA_BOSS_HALL};
    for (const Room& r : map.rooms) carve_whole_room(map, r);

    for (int32_t row = ROAD_FIRST_ROW; row <= ROAD_LAST_ROW; ++row) {
        const float y = static_cast<float>(row);
        const float c1 = arena_road_centre(variant, y + 0.5f);
        const float c2 = arena_road_centre(variant, y);
        const float c3 = arena_road_centre(variant, y + 1.0f);
        const float hw = road_half_width(row);
        // Using the extremes of the row's top, middle and bottom keeps the floor wide enough where
        // the road slants. With the centre at 36 and a half width of 2.3 this gives 33 and 39, so
        // cells 33 to 38.
        const int32_t first = static_cast<int32_t>(std::floor(std::min({c1, c2, c3}) - hw));
        const int32_t end = static_cast<int32_t>(std::ceil(std::max({c1, c2, c3}) + hw));
        for (int32_t cx = first; cx < end; ++cx) {
            // Keeps the outermost map columns solid and the cell index in range.
            if (cx < 1 || cx > MAP_WIDTH - 2) continue;
            const size_t i = cell_index(cx, row);
            map.floor[i] = 1;
            map.path[i] = std::fabs(static_cast<float>(cx) + 0.5f - c1) <= ROAD_PATH_HALF_WIDTH ? 1 : 0;
        }
    }

    static constexpr std::array<Obstacle, 4> OBSTACLES_0{{{28, 18}, {43, 18}, {28, 24}, {43, 24}}};
    static constexpr std::array<Obstacle, 2> OBSTACLES_1{{{30, 23}, {41, 23}}};
    static constexpr std::array<Obstacle, 4> OBSTACLES_2{{{32, 17}, {39, 17}, {26, 23}, {45, 23}}};
    // Must run after the hall is carved, since carving would set these cells back to floor. The
    // blocks mirror each other about x 36.5, the line of start and exit, which stays clear.
    auto set_rock = [&map](const Obstacle& o) {
        map.floor[cell_index(o.x, o.y)] = 0;
        map.floor[cell_index(o.x + 1, o.y)] = 0;
    };
    switch (variant) {
        case 0: for (const Obstacle& o : OBSTACLES_0) set_rock(o); break;
        case 1: for (const Obstacle& o : OBSTACLES_1) set_rock(o); break;
        default: for (const Obstacle& o : OBSTACLES_2) set_rock(o); break;
    }

    map.exit_room = 1;
    map.start = ARENA_START;
    map.exit = ARENA_EXIT;
    map.torches = {Vec2{25.5f, 12.25f}, Vec2{31.5f, 12.25f}, Vec2{40.5f, 12.25f}, Vec2{46.5f, 12.25f}};
    return map;
}
