// The room-and-corridor generator. Every choice comes from the world's random
// generator in a fixed order, so one generator state always gives the same map.
#include "game/rooms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/cave.h"
#include "game/rng.h"

namespace {

constexpr int32_t ROOM_ATTEMPTS = 800;
constexpr int32_t ROOM_SPACING = 2;          // cells kept between rooms
constexpr int32_t EXTRA_LINKS = 6;
constexpr float EXTRA_LINK_REACH = 32.0f;    // world units between centres
constexpr float PILLAR_CHANCE = 0.7f;
constexpr float CORNER_CHANCE = 0.5f;
constexpr float CENTRE_PILLAR_CHANCE = 0.35f;
constexpr float TORCH_SKIP_CHANCE = 0.28f;   // a later room has no torch below this draw

// The lowest and highest column and row a generator may open.
constexpr int32_t FIRST_CELL = 1;
constexpr int32_t LAST_COLUMN = MAP_WIDTH - 2;  // 190
constexpr int32_t LAST_ROW = MAP_HEIGHT - 2;    // 166

float centre_distance(const Room& a, const Room& b) {
    const Vec2 ca = room_centre(a);
    const Vec2 cb = room_centre(b);
    const float dx = ca.x - cb.x;
    const float dy = ca.y - cb.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Truncation towards zero, saturated to 32 bits; NaN gives 0.
int32_t truncate_to_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t sign_of(int32_t v) { return (v > 0) - (v < 0); }

void set_rock(DepthMap& map, int32_t x, int32_t y) {
    if (cell_in_range(x, y)) map.floor[cell_index(x, y)] = 0;
}

void set_corners_rock(DepthMap& map, const Room& r) {
    set_rock(map, r.x, r.y);
    set_rock(map, r.x + r.w - 1, r.y);
    set_rock(map, r.x, r.y + r.h - 1);
    set_rock(map, r.x + r.w - 1, r.y + r.h - 1);
}

// Room placement works on a copy of the state that is written back only when
// a room is accepted, like the cave generator's.
void place_rooms(DepthMap& map, uint64_t& rng, uint32_t depth) {
    const int32_t W = ROOMS_WIDTH;
    const int32_t H = ROOMS_HEIGHT;
    const size_t limit = static_cast<size_t>(std::min<uint32_t>(depth, 5)) + 34;
    uint64_t x_state = rng;
    for (int32_t attempt = 0; attempt < ROOM_ATTEMPTS; ++attempt) {
        x_state = step_random(x_state);
        const int32_t w = 8 + static_cast<int32_t>(random_int_of(x_state) % 10);
        x_state = step_random(x_state);
        const uint64_t height_state = x_state;
        int32_t x = 2;
        if (W - w - 3 >= 3) {
            x_state = step_random(x_state);
            x = 2 + static_cast<int32_t>(random_int_of(x_state) % static_cast<uint32_t>(W - w - 4));
        }
        const int32_t h = 7 + static_cast<int32_t>(random_int_of(height_state) % 6);
        int32_t y = 3;
        if (H - h - 3 >= 4) {
            x_state = step_random(x_state);
            y = 3 + static_cast<int32_t>(random_int_of(x_state) % static_cast<uint32_t>(H - h - 5));
        }
        if (room_too_close(map.rooms, x, y, w, h, ROOM_SPACING)) continue;
        rng = x_state;
        map.rooms.push_back(Room{x, y, w, h});
        if (map.rooms.size() >= limit) break;
    }
}

void carve_room(DepthMap& map, const Room& r) {
    for (int32_t cy = std::max(r.y, FIRST_CELL); cy < r.y + r.h && cy <= LAST_ROW; ++cy)
        for (int32_t cx = std::max(r.x, FIRST_CELL); cx < r.x + r.w && cx <= LAST_COLUMN; ++cx)
            map.floor[cell_index(cx, cy)] = 1;
}

void carve_between(DepthMap& map, const Room& a, const Room& b, bool horizontal_first) {
    const Vec2 ca = room_centre(a);
    const Vec2 cb = room_centre(b);
    carve_l_corridor(map.floor, ca.x, ca.y, cb.x, cb.y, horizontal_first);
}

// Each room joins its nearest earlier room (lower index on ties).
void link_nearest(DepthMap& map, uint64_t& rng) {
    const std::vector<Room>& rooms = map.rooms;
    for (size_t l = 1; l < rooms.size(); ++l) {
        size_t best = 0;
        float best_distance = centre_distance(rooms[l], rooms[0]);
        for (size_t i = 1; i < l; ++i) {
            const float d = centre_distance(rooms[l], rooms[i]);
            if (d < best_distance) {
                best = i;
                best_distance = d;
            }
        }
        const bool horizontal_first = draw_random_unit(rng) < 0.5f;
        carve_between(map, rooms[l], rooms[best], horizontal_first);
    }
}

// Six chances of a loop between two random rooms that lie close together.
void link_extra(DepthMap& map, uint64_t& rng) {
    const std::vector<Room>& rooms = map.rooms;
    const uint32_t n = static_cast<uint32_t>(rooms.size());
    if (n < 2) return;
    for (int32_t k = 0; k < EXTRA_LINKS; ++k) {
        const uint32_t a = draw_random_int(rng) % n;
        const uint32_t b = draw_random_int(rng) % n;
        if (a == b) continue;
        if (centre_distance(rooms[a], rooms[b]) < EXTRA_LINK_REACH) {
            const bool horizontal_first = draw_random_unit(rng) < 0.5f;
            carve_between(map, rooms[a], rooms[b], horizontal_first);
        }
    }
}

void place_pillars(DepthMap& map, uint64_t& rng) {
    for (size_t i = 1; i < map.rooms.size(); ++i) {
        const Room r = map.rooms[i];
        if (r.w < 10 || r.h < 8) continue;
        if (draw_random_unit(rng) < PILLAR_CHANCE) {
            set_rock(map, r.x + 2, r.y + 2);
            set_rock(map, r.x + r.w - 3, r.y + 2);
            set_rock(map, r.x + 2, r.y + r.h - 3);
            set_rock(map, r.x + r.w - 3, r.y + r.h - 3);
        }
    }
}

void round_corners_and_add_centre_pillars(DepthMap& map, uint64_t& rng) {
    const Room r0 = map.rooms[0];
    if (r0.w >= 8 && r0.h >= 7 && draw_random_unit(rng) < CORNER_CHANCE) set_corners_rock(map, r0);
    for (size_t i = 1; i < map.rooms.size(); ++i) {
        const Room r = map.rooms[i];
        if (r.w < 8) continue;
        if (r.h >= 7 && draw_random_unit(rng) < CORNER_CHANCE) set_corners_rock(map, r);
        if (i != map.exit_room && r.w >= 11 && r.h >= 8 && draw_random_unit(rng) < CENTRE_PILLAR_CHANCE) {
            const Vec2 c = room_centre(r);
            const int32_t cx = static_cast<int32_t>(c.x);
            const int32_t cy = static_cast<int32_t>(c.y);
            set_rock(map, cx, cy);
            set_rock(map, cx + 1, cy);
            set_rock(map, cx, cy + 1);
            set_rock(map, cx + 1, cy + 1);
        }
    }
}

bool some_room_cut_off(const DepthMap& map) {
    auto unreached = [&map](int32_t x, int32_t y) {
        return !cell_in_range(x, y) || map.distance[cell_index(x, y)] == DISTANCE_UNREACHED;
    };
    if (unreached(cell_of(map.exit.x), cell_of(map.exit.y))) return true;
    for (const Room& r : map.rooms)
        if (unreached(r.x + 1, r.y + 1)) return true;
    return false;
}

}  // namespace

void carve_l_corridor(std::vector<uint8_t>& layer, float x0, float y0, float x1, float y1,
                      bool horizontal_first) {
    // Positions beyond one cell outside the writable band write nothing, so
    // clamping the walk there leaves the carved cells unchanged and keeps the
    // walk short for far-off points.
    auto clamp_column = [](int32_t v) { return std::clamp(v, FIRST_CELL - 2, LAST_COLUMN + 1); };
    auto clamp_row = [](int32_t v) { return std::clamp(v, FIRST_CELL - 2, LAST_ROW + 1); };
    const int32_t ax = clamp_column(truncate_to_i32(x0));
    const int32_t ay = clamp_row(truncate_to_i32(y0));
    const int32_t bx = clamp_column(truncate_to_i32(x1));
    const int32_t by = clamp_row(truncate_to_i32(y1));
    const int32_t mx = horizontal_first ? bx : ax;
    const int32_t my = horizontal_first ? ay : by;

    auto stamp = [&layer](int32_t cx, int32_t cy) {
        for (int32_t oy = 0; oy <= 1; ++oy) {
            for (int32_t ox = 0; ox <= 1; ++ox) {
                const int32_t x = cx + ox;
                const int32_t y = cy + oy;
                if (x < FIRST_CELL || x > LAST_COLUMN || y < FIRST_CELL || y > LAST_ROW) continue;
                const size_t i = cell_index(x, y);
                if (i < layer.size()) layer[i] = 1;
            }
        }
    };
    auto walk = [&stamp](int32_t& x, int32_t& y, int32_t tx, int32_t ty) {
        stamp(x, y);
        while (x != tx || y != ty) {
            x += sign_of(tx - x);
            y += sign_of(ty - y);
            stamp(x, y);
        }
    };
    int32_t x = ax;
    int32_t y = ay;
    walk(x, y, mx, my);
    walk(x, y, bx, by);
}

void place_room_torches(DepthMap& map, uint64_t& rng) {
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        const Room r = map.rooms[i];
        if (i > 0 && draw_random_unit(rng) < TORCH_SKIP_CHANCE) continue;
        int32_t columns[2] = {r.x + r.w / 2, 0};
        int32_t count = 1;
        if (r.w >= 10) {
            columns[0] = r.x + r.w / 4;
            columns[1] = r.x + 3 * r.w / 4;
            count = 2;
        }
        for (int32_t k = 0; k < count; ++k) {
            const int32_t cx = columns[k];
            if (!cell_is_open(map, cx, r.y - 1) && cell_is_open(map, cx, r.y))
                map.torches.push_back(Vec2{static_cast<float>(cx) + 0.5f, static_cast<float>(r.y) + 0.25f});
        }
    }
}

DepthMap generate_room_layout(uint64_t& rng, uint32_t depth) {
    DepthMap map = new_map_grid(draw_map_seed(rng));
    map.width = ROOMS_WIDTH;
    map.height = ROOMS_HEIGHT;

    place_rooms(map, rng, depth);
    for (const Room& r : map.rooms) carve_room(map, r);
    link_nearest(map, rng);
    link_extra(map, rng);
    place_pillars(map, rng);

    map.start = room_centre(map.rooms[0]);
    build_distance_field(map, map.start.x, map.start.y);
    choose_exit_room(map);

    const std::vector<uint8_t> connected_floor = map.floor;
    round_corners_and_add_centre_pillars(map, rng);
    build_distance_field(map, map.start.x, map.start.y);
    // Rounding and centre pillars are undone together when any of them cut a
    // room or the exit off; the distance layer is left as computed.
    if (some_room_cut_off(map)) map.floor = connected_floor;

    place_room_torches(map, rng);
    return map;
}
