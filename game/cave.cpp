// The cave generator. Every choice comes from the world's random generator in
// a fixed order, so one generator state always gives the same cave.
#include "game/cave.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/rng.h"
#include "game/scalar.h"

namespace {

// Noise carving covers rows 21..146 and columns 21..170 (inclusive).
constexpr int32_t NOISE_MIN_X = 21;
constexpr int32_t NOISE_MAX_X = 170;
constexpr int32_t NOISE_MIN_Y = 21;
constexpr int32_t NOISE_MAX_Y = 146;
constexpr float NOISE_LATTICE = 4.5f;     // cells between lattice points
constexpr float NOISE_OPEN_LEVEL = 0.56f;  // noise at or below this opens the cell
constexpr uint32_t PEBBLE_PERCENT = 7;    // cells kept as rock whatever the noise

constexpr int32_t MAX_ROOMS = 30;
constexpr int32_t CAVE_ROOM_ATTEMPTS = 1500;
constexpr int32_t ROOM_MARGIN = 24;   // cells kept clear of the map edge
constexpr int32_t CAVE_ROOM_SPACING = 3;   // cells between rooms
constexpr float SECOND_TUNNEL_REACH = 35.0f;  // world units
constexpr float TORCH_CHANCE = 0.6f;

float lattice_value(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<float>(cell_hash(x, y, seed) % 1000) / 1000.0f;
}

// Value noise on a 4.5-cell lattice, interpolated linearly, at the cell corner.
float cave_noise(int32_t x, int32_t y, uint32_t seed) {
    float gx = static_cast<float>(x) / NOISE_LATTICE;
    float gy = static_cast<float>(y) / NOISE_LATTICE;
    float fgx = std::floor(gx);
    float fgy = std::floor(gy);
    int32_t lx = static_cast<int32_t>(fgx);
    int32_t ly = static_cast<int32_t>(fgy);
    float fx = gx - fgx;
    float fy = gy - fgy;
    float v00 = lattice_value(lx, ly, seed);
    float v10 = lattice_value(lx + 1, ly, seed);
    float v01 = lattice_value(lx, ly + 1, seed);
    float v11 = lattice_value(lx + 1, ly + 1, seed);
    float a0 = v00 + fx * (v10 - v00);
    float a1 = v01 + fx * (v11 - v01);
    return a0 + fy * (a1 - a0);
}

float centre_distance(const Vec2& a, const Vec2& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Places up to 30 rooms. The generator state is written back only when a room
// is accepted, so the draws of trailing rejected attempts leave no trace.
void place_rooms(DepthMap& map, uint64_t& rng) {
    const int32_t W = MAP_WIDTH;
    const int32_t H = MAP_HEIGHT;
    uint64_t x_state = rng;
    for (int32_t attempt = 0; attempt < CAVE_ROOM_ATTEMPTS; ++attempt) {
        x_state = step_random(x_state);
        int32_t w = 9 + static_cast<int32_t>(random_int_of(x_state) % 8);
        x_state = step_random(x_state);
        uint64_t height_state = x_state;
        int32_t x = ROOM_MARGIN;
        if (W - w - ROOM_MARGIN >= 25) {
            x_state = step_random(x_state);
            x = ROOM_MARGIN + static_cast<int32_t>(random_int_of(x_state) % static_cast<uint32_t>(W - w - 47));
        }
        int32_t h = 7 + static_cast<int32_t>(random_int_of(height_state) % 6);
        int32_t y = ROOM_MARGIN;
        if (H - h - ROOM_MARGIN >= 25) {
            x_state = step_random(x_state);
            y = ROOM_MARGIN + static_cast<int32_t>(random_int_of(x_state) % static_cast<uint32_t>(H - h - 47));
        }
        if (room_too_close(map.rooms, x, y, w, h, CAVE_ROOM_SPACING)) continue;  // attempt 1499 ends the loop anyway
        rng = x_state;
        map.rooms.push_back(Room{x, y, w, h});
        if (static_cast<int32_t>(map.rooms.size()) >= MAX_ROOMS) break;
    }
}

void carve_cave_room(DepthMap& map, const Room& r) {
    for (int32_t cy = r.y; cy < r.y + r.h; ++cy) {
        for (int32_t cx = r.x; cx < r.x + r.w; ++cx) {
            if (cx >= 1 && cx <= MAP_WIDTH - 2 && cy >= 1 && cy <= MAP_HEIGHT - 2) map.floor[cell_index(cx, cy)] = 1;
        }
    }
    const int32_t corners[4][2] = {
        {r.x, r.y}, {r.x + r.w - 1, r.y}, {r.x, r.y + r.h - 1}, {r.x + r.w - 1, r.y + r.h - 1}};
    for (const auto& c : corners) {
        if (cell_in_range(c[0], c[1])) map.floor[cell_index(c[0], c[1])] = 0;
    }
}

// Index of the room whose centre is nearest to `from` among rooms 0..limit-1,
// skipping `skip`; lower indices win ties. -1 when there is none.
int32_t nearest_room(const std::vector<Room>& rooms, int32_t limit, const Vec2& from, int32_t skip,
                     float& best_distance) {
    int32_t best = -1;
    best_distance = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < limit; ++i) {
        if (i == skip) continue;
        float d = centre_distance(from, room_centre(rooms[static_cast<size_t>(i)]));
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

void link_rooms(DepthMap& map) {
    const std::vector<Room> rooms = map.rooms;
    if (rooms.size() < 2) return;
    for (int32_t l = 1; l < static_cast<int32_t>(rooms.size()); ++l) {
        Vec2 c = room_centre(rooms[static_cast<size_t>(l)]);
        float d1 = 0.0f;
        int32_t first = nearest_room(rooms, l, c, -1, d1);
        Vec2 t1 = room_centre(rooms[static_cast<size_t>(first)]);
        carve_winding_tunnel(map, c.x, c.y, t1.x, t1.y);
        if (l % 2 == 0) {
            float d2 = 0.0f;
            int32_t second = nearest_room(rooms, l, c, first, d2);
            if (second >= 0 && d2 < SECOND_TUNNEL_REACH) {
                Vec2 t2 = room_centre(rooms[static_cast<size_t>(second)]);
                carve_winding_tunnel(map, c.x, c.y, t2.x, t2.y);
            }
        }
    }
}

void place_torches(DepthMap& map, uint64_t& rng) {
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        const Room& r = map.rooms[i];
        Vec2 torch{static_cast<float>(r.x) + 1.5f, static_cast<float>(r.y) + 1.5f};
        if (i == 0) {
            map.torches.push_back(torch);
            continue;
        }
        if (draw_random_unit(rng) < TORCH_CHANCE) map.torches.push_back(torch);
    }
}

}  // namespace

// The exit goes to the room whose centre cell lies farthest from the start
// along the distance field; unreached rooms never hold it.
void choose_exit_room(DepthMap& map) {
    size_t best = 0;
    uint16_t best_value = 0;
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        Vec2 c = room_centre(map.rooms[i]);
        int32_t cx = static_cast<int32_t>(c.x);  // truncation; centres are positive
        int32_t cy = static_cast<int32_t>(c.y);
        if (!cell_in_range(cx, cy)) continue;
        uint16_t v = map.distance[cell_index(cx, cy)];
        if (v != DISTANCE_UNREACHED && v > best_value) {
            best = i;
            best_value = v;
        }
    }
    map.exit_room = best;
    Vec2 c = room_centre(map.rooms[best]);
    map.exit = Vec2{std::floor(c.x) + 0.5f, std::floor(c.y) + 0.5f};
}

bool cell_opened_by_noise(int32_t seed, int32_t x, int32_t y) {
    if (x < NOISE_MIN_X || x > NOISE_MAX_X || y < NOISE_MIN_Y || y > NOISE_MAX_Y) return false;
    const uint32_t seed_word = static_cast<uint32_t>(seed);
    if (cell_hash(x, y, seed_word ^ 0x4Du) % 100 < PEBBLE_PERCENT) return false;  // a pebble
    return cave_noise(x, y, seed_word) <= NOISE_OPEN_LEVEL;
}

void carve_winding_tunnel(DepthMap& map, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length)) return;  // no tunnel to or from a point off every map
    float ceil_steps = std::ceil(4.0f * length);
    uint64_t n = 1;
    if (std::isfinite(ceil_steps) && ceil_steps > 1.0f) n = static_cast<uint64_t>(ceil_steps);
    float normal_x = -dy / length;
    float normal_y = dx / length;
    if (!std::isfinite(1.0f / length)) {
        normal_x = 0.0f;
        normal_y = 0.0f;
    }
    const float amplitude = std::min(0.18f * length, 4.0f);
    const float two_pi = 6.28318548f;
    const int64_t max_x = static_cast<int64_t>(std::min<uint64_t>(map.width, MAP_WIDTH)) - 3;
    const int64_t max_y = static_cast<int64_t>(std::min<uint64_t>(map.height, MAP_HEIGHT)) - 3;

    for (uint64_t i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float wobble = std::sin(two_pi * t) * amplitude;
        // The normal is (−dy/L, dx/L): the centre leaves the straight line along it.
        float px = x0 + dx * t + normal_x * wobble;
        float py = y0 + dy * t + normal_y * wobble;
        int64_t fx = cell_of(px);
        int64_t fy = cell_of(py);
        for (int64_t cy = std::max<int64_t>(fy - 2, 2); cy <= std::min<int64_t>(fy + 2, max_y); ++cy) {
            for (int64_t cx = std::max<int64_t>(fx - 2, 2); cx <= std::min<int64_t>(fx + 2, max_x); ++cx) {
                float ox = static_cast<float>(cx) + 0.5f - px;
                float oy = static_cast<float>(cy) + 0.5f - py;
                if (ox * ox + oy * oy <= 2.0f) {
                    size_t i_cell = cell_index(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
                    map.floor[i_cell] = 1;
                    map.path[i_cell] = 1;
                }
            }
        }
    }
}

DepthMap generate_cave_layout(uint64_t& rng, Biome biome) {
    int32_t seed = draw_map_seed(rng);
    DepthMap map = new_map_grid(seed);
    map.width = MAP_WIDTH;
    map.height = MAP_HEIGHT;
    map.place = PlaceKind::Valley;
    map.biome = biome;

    for (int32_t y = NOISE_MIN_Y; y <= NOISE_MAX_Y; ++y) {
        for (int32_t x = NOISE_MIN_X; x <= NOISE_MAX_X; ++x) {
            if (cell_opened_by_noise(seed, x, y)) map.floor[cell_index(x, y)] = 1;
        }
    }

    place_rooms(map, rng);
    for (const Room& r : map.rooms) carve_cave_room(map, r);
    link_rooms(map);

    map.start = room_centre(map.rooms[0]);
    build_distance_field(map, map.start.x, map.start.y);
    choose_exit_room(map);
    place_torches(map, rng);
    return map;
}
