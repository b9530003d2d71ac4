// The depth map's grid queries: sight, free space, sliding movement, wall
// pillars, the breadth-first distance field and the field of view.
#include "game/depth_map.h"
#include "game/scalar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Longest sub-step of a collision walk, world units.
constexpr float WALK_STEP = 0.2f;
// Radius of the point that walk_with_collision moves, world units.
constexpr float WALK_RADIUS = 0.12f;
// Breadth-first expansion stops below cells farther than this many steps.
constexpr uint16_t DISTANCE_LIMIT = 400;
// Field-of-view reach, cells.
constexpr int32_t SIGHT_RADIUS = 17;
// A walk longer than this many sub-steps (about 410 units, past the grid's
// diagonal) is cut short: the point cannot travel farther inside the grid.
constexpr int32_t WALK_SUBSTEP_LIMIT = 2048;

// Casting a float outside the 32-bit range is undefined, so NaN, infinities and far coordinates
// are settled before the cast.
int32_t saturate_to_i32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Takes 64 bits so that callers can add an offset to a saturated cell and still learn that it is
// outside.
bool cell_in_range64(int64_t cx, int64_t cy) {
    return cx >= 0 && cy >= 0 && cx < MAP_WIDTH && cy < MAP_HEIGHT;
}

// Expects a cell inside the grid; where a layer is shorter than the grid, the cells past its end
// read as 0.
uint8_t layer_at(const std::vector<uint8_t>& layer, int32_t cx, int32_t cy) {
    size_t i = cell_index(cx, cy);
    return i < layer.size() ? layer[i] : 0;
}

float distance_between(float ax, float ay, float bx, float by) {
    float dx = ax - bx;
    float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// A fresh grid is solid: floor is 0 throughout, so no cell is open until floor is written.
DepthMap new_map_grid(int32_t seed) {
    DepthMap map;
    map.blocked.assign(MAP_CELLS, 0);
    map.floor.assign(MAP_CELLS, 0);
    map.path.assign(MAP_CELLS, 0);
    map.explored.assign(MAP_CELLS, 0);
    map.visible.assign(MAP_CELLS, 0);
    map.distance.assign(MAP_CELLS, DISTANCE_UNREACHED);
    map.seed = seed;
    return map;
}

// Rounding down first puts −0.5 in cell −1; a bare cast would put it in cell 0, inside the map.
int32_t cell_of(float coordinate) { return saturate_to_i32(std::floor(coordinate)); }

bool cell_in_range(int32_t cx, int32_t cy) { return cell_in_range64(cx, cy); }

// Cells out of range count as closed, which lets callers probe neighbours at the edge without a
// test of their own.
bool cell_is_open(const DepthMap& map, int32_t cx, int32_t cy) {
    if (!cell_in_range(cx, cy)) return false;
    return layer_at(map.floor, cx, cy) == 1 && layer_at(map.blocked, cx, cy) == 0;
}

// Outdoors, rock beside an open cell is a round pillar instead of a full square. Nothing is
// stored: centre and radius come from a hash of cell and seed, so movement and sight agree on the
// same pillar at each call. Cells on the map's edge, blocked cells and rock with no open side
// neighbour have no pillar and stay solid.
WallPillar wall_pillar_at(const DepthMap& map, int32_t cx, int32_t cy) {
    WallPillar none;
    if (!is_outdoor(map)) return none;
    if (!(cx > 0 && static_cast<int64_t>(cx) < static_cast<int64_t>(map.width) - 1)) return none;
    if (!(cy > 0 && static_cast<int64_t>(cy) < static_cast<int64_t>(map.height) - 1)) return none;
    if (!cell_in_range(cx, cy)) return none;
    if (layer_at(map.floor, cx, cy) != 0 || layer_at(map.blocked, cx, cy) != 0) return none;
    if (!cell_is_open(map, cx + 1, cy) && !cell_is_open(map, cx - 1, cy) &&
        !cell_is_open(map, cx, cy + 1) && !cell_is_open(map, cx, cy - 1))
        return none;

    uint32_t e = cell_hash(cx, cy, map.seed);
    WallPillar pillar;
    pillar.present = 1;
    // The remainder, 0 to 59, puts the centre between 0.2 and 0.79 of the cell on this axis.
    pillar.x = static_cast<float>(cx) + 0.5f + static_cast<float>(e % 60) / 100.0f - 0.3f;
    pillar.y = static_cast<float>(cy) + 0.5f + static_cast<float>((e >> 6) % 60) / 100.0f - 0.3f;
    float s = static_cast<float>((e >> 12) % 70) / 100.0f + 0.85f;
    // With s from 0.85 to 1.54, the wide kind has a radius of about 0.31 to 0.55 and the other
    // about 0.21 to 0.32. A centre at 0.2 with radius 0.55 reaches about 0.35 past the cell's
    // side.
    pillar.radius = ((e >> 3) % 7 == 0) ? s * 0.36f : s * 0.16f + 0.07f;
    return pillar;
}

// Looser than cell_is_open: floor whose blocked value is neither 0 nor 1 stops movement but not
// sight. In a pillar's cell only points inside its circle block, so sight passes beside it.
bool cell_blocks_sight(const DepthMap& map, float x, float y) {
    int32_t cx = cell_of(x);
    int32_t cy = cell_of(y);
    if (cell_in_range(cx, cy) && layer_at(map.floor, cx, cy) == 1 && layer_at(map.blocked, cx, cy) != 1)
        return false;
    WallPillar pillar = wall_pillar_at(map, cx, cy);
    if (!pillar.present) return true;
    return pillar.radius > distance_between(x, y, pillar.x, pillar.y);
}

// Samples the segment between its two ends, which are not tested themselves. Points no farther
// apart than SIGHT_STEP give n of at most 1, hence no samples, and count as clear.
bool line_is_clear(const DepthMap& map, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0;
    float dy = y1 - y0;
    int32_t n = saturate_to_i32(std::ceil(std::sqrt(dx * dx + dy * dy) / SIGHT_STEP));
    int32_t end_x = cell_of(x1);
    int32_t end_y = cell_of(y1);
    for (int32_t i = 1; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float sx = x0 + t * dx;
        float sy = y0 + t * dy;
        // Samples in the target's own cell are skipped, so a target standing in a closed cell can
        // still be seen.
        if (cell_of(sx) == end_x && cell_of(sy) == end_y) continue;
        if (cell_blocks_sight(map, sx, sy)) return false;
    }
    return true;
}

// Testing the corners alone covers the box as long as its side, 2r, is no longer than one cell; a
// wider box could straddle a closed cell unnoticed.
bool box_is_free(const DepthMap& map, float x, float y, float r) {
    return cell_is_open(map, cell_of(x - r), cell_of(y - r)) &&
           cell_is_open(map, cell_of(x + r), cell_of(y - r)) &&
           cell_is_open(map, cell_of(x - r), cell_of(y + r)) &&
           cell_is_open(map, cell_of(x + r), cell_of(y + r));
}

bool circle_is_free(const DepthMap& map, float x, float y, float r) {
    // A circle at a non-finite point is nowhere: it never fits.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) return false;
    if (!is_outdoor(map)) return box_is_free(map, x, y, r);
    // The extra ring of cells is needed because a pillar can overhang its own cell by about 0.35.
    // The sums are made in 64 bits so that ±1 cannot overflow a saturated cell.
    int64_t min_x = static_cast<int64_t>(cell_of(x - r)) - 1;
    int64_t max_x = static_cast<int64_t>(cell_of(x + r)) + 1;
    int64_t min_y = static_cast<int64_t>(cell_of(y - r)) - 1;
    int64_t max_y = static_cast<int64_t>(cell_of(y + r)) + 1;
    for (int64_t cy = min_y; cy <= max_y; ++cy) {
        for (int64_t cx = min_x; cx <= max_x; ++cx) {
            bool in_range = cell_in_range64(cx, cy);
            if (in_range && cell_is_open(map, static_cast<int32_t>(cx), static_cast<int32_t>(cy)))
                continue;
            WallPillar pillar;
            if (in_range) pillar = wall_pillar_at(map, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
            if (pillar.present) {
                if (pillar.radius + r > distance_between(x, y, pillar.x, pillar.y)) return false;
            } else {
                float fx = static_cast<float>(cx);
                float fy = static_cast<float>(cy);
                // Cells outside the grid arrive here too, without a pillar, which makes the border
                // solid. The circle's bounding box is compared, and merely touching the square is
                // allowed.
                if (fx < x + r && x - r < fx + 1.0f && fy < y + r && y - r < fy + 1.0f) return false;
            }
        }
    }
    return true;
}

void walk_with_collision(const DepthMap& map, Vec2& position, float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    int32_t n = saturate_to_i32(std::ceil(std::sqrt(dx * dx + dy * dy) / WALK_STEP));
    // A zero move gives n = 0; raising it to 1 avoids dividing by zero below.
    n = std::clamp(n, 1, WALK_SUBSTEP_LIMIT);
    float step_x = dx / static_cast<float>(n);
    float step_y = dy / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i) {
        // Each axis is tried alone, y from the x just reached, so a step refused on one axis still
        // slides along the other.
        if (circle_is_free(map, position.x + step_x, position.y, WALK_RADIUS)) position.x += step_x;
        if (circle_is_free(map, position.x, position.y + step_y, WALK_RADIUS)) position.y += step_y;
    }
}

// Writes step counts from the start, spreading over open cells in four directions. If the start
// has no open cell to use or the layer is too small, the field is left unreached throughout.
void build_distance_field(DepthMap& map, float x, float y) {
    std::fill(map.distance.begin(), map.distance.end(), DISTANCE_UNREACHED);
    if (map.distance.size() < static_cast<size_t>(MAP_CELLS)) return;

    int32_t cx = cell_of(x);
    int32_t cy = cell_of(y);
    // A start inside rock or an obstacle moves to the first open neighbour, tried in the order +x,
    // −x, +y, −y.
    if (!cell_is_open(map, cx, cy)) {
        const int32_t offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        bool found = false;
        for (const auto& o : offsets) {
            // Saturated cells plus an offset stay within 64 bits; out of range reads as rock.
            int64_t nx = static_cast<int64_t>(cx) + o[0];
            int64_t ny = static_cast<int64_t>(cy) + o[1];
            if (cell_in_range64(nx, ny) && cell_is_open(map, static_cast<int32_t>(nx), static_cast<int32_t>(ny))) {
                cx = static_cast<int32_t>(nx);
                cy = static_cast<int32_t>(ny);
                found = true;
                break;
            }
        }
        if (!found) return;
    }

    // The queue keeps its room between calls: the field is rebuilt several
    // times a second in play, and steady frames allocate nothing.
    static thread_local std::vector<int32_t> queue;
    // A cell's distance is set when it is pushed, so each cell enters at most once and the room
    // reserved below is never exceeded.
    queue.clear();
    queue.reserve(MAP_CELLS);
    map.distance[cell_index(cx, cy)] = 0;
    queue.push_back(static_cast<int32_t>(cell_index(cx, cy)));
    for (size_t head = 0; head < queue.size(); ++head) {
        int32_t index = queue[head];
        uint16_t d = map.distance[static_cast<size_t>(index)];
        // A cell at 400 still expands and writes 401, but one at 401 does not, so 401 is the
        // largest distance stored and the 16-bit cast holds it.
        if (d > DISTANCE_LIMIT) continue;
        int32_t qx = index % MAP_WIDTH;
        int32_t qy = index / MAP_WIDTH;
        const int32_t neighbours[4][2] = {{qx + 1, qy}, {qx - 1, qy}, {qx, qy + 1}, {qx, qy - 1}};
        for (const auto& nb : neighbours) {
            // Has to come before the index is computed: qx + 1 past the right edge would otherwise
            // name the first cell of the next row.
            if (!cell_is_open(map, nb[0], nb[1])) continue;
            size_t ni = cell_index(nb[0], nb[1]);
            if (map.distance[ni] != DISTANCE_UNREACHED) continue;
            map.distance[ni] = static_cast<uint16_t>(d + 1);
            queue.push_back(static_cast<int32_t>(ni));
        }
    }
}

// Rebuilds visible from nothing on each call, while explored is only set here and so keeps what
// was seen before. Rays light the floor first and rock is then lit from that floor, so the second
// pass needs the first to be complete.
void update_field_of_view(DepthMap& map, float px, float py) {
    std::fill(map.visible.begin(), map.visible.end(), 0);
    if (map.visible.size() < static_cast<size_t>(MAP_CELLS) ||
        map.explored.size() < static_cast<size_t>(MAP_CELLS))
        return;
    int64_t fx = cell_of(px);
    int64_t fy = cell_of(py);

    for (int64_t cy64 = fy - SIGHT_RADIUS; cy64 <= fy + SIGHT_RADIUS; ++cy64) {
        for (int64_t cx64 = fx - SIGHT_RADIUS; cx64 <= fx + SIGHT_RADIUS; ++cx64) {
            if (!cell_in_range64(cx64, cy64)) continue;
            int32_t cx = static_cast<int32_t>(cx64);
            int32_t cy = static_cast<int32_t>(cy64);
            float tx = static_cast<float>(cx) + 0.5f;
            float ty = static_cast<float>(cy) + 0.5f;
            float w = distance_between(tx, ty, px, py);
            if (w > static_cast<float>(SIGHT_RADIUS)) continue;
            if (layer_at(map.floor, cx, cy) == 0) continue;
            int32_t n = saturate_to_i32(std::ceil(w / SIGHT_STEP));
            bool seen = true;
            for (int32_t l = 1; l < n; ++l) {
                float t = static_cast<float>(l) / static_cast<float>(n);
                float sx = px + t * (tx - px);
                float sy = py + t * (ty - py);
                // Without this skip a blocked cell would hide itself from the viewer.
                if (cell_of(sx) == cx && cell_of(sy) == cy) continue;
                // Open cells pass; rock stops the ray unless it is a pillar the
                // sample misses.
                if (cell_blocks_sight(map, sx, sy)) {
                    seen = false;
                    break;
                }
            }
            if (seen) {
                map.visible[cell_index(cx, cy)] = 1;
                map.explored[cell_index(cx, cy)] = 1;
            }
        }
    }

    // Walls light up behind the floor that is seen.
    for (int64_t cy64 = fy - SIGHT_RADIUS - 1; cy64 <= fy + SIGHT_RADIUS + 1; ++cy64) {
        // Reaches one cell farther than the first pass, since rock can border floor at the very
        // edge of sight.
        for (int64_t cx64 = fx - SIGHT_RADIUS - 1; cx64 <= fx + SIGHT_RADIUS + 1; ++cx64) {
            if (!cell_in_range64(cx64, cy64)) continue;
            int32_t cx = static_cast<int32_t>(cx64);
            int32_t cy = static_cast<int32_t>(cy64);
            if (layer_at(map.floor, cx, cy) != 0) continue;
            bool lit = false;
            for (int32_t oy = -1; oy <= 1 && !lit; ++oy) {
                for (int32_t ox = -1; ox <= 1; ++ox) {
                    if (ox == 0 && oy == 0) continue;
                    int32_t nx = cx + ox;
                    int32_t ny = cy + oy;
                    if (!cell_in_range(nx, ny)) continue;
                    // Requires floor, so rock lit earlier in this pass cannot light its neighbours
                    // and the scan order does not matter.
                    if (layer_at(map.floor, nx, ny) == 1 && layer_at(map.visible, nx, ny) == 1) {
                        lit = true;
                        break;
                    }
                }
            }
            if (lit) {
                map.visible[cell_index(cx, cy)] = 1;
                map.explored[cell_index(cx, cy)] = 1;
            }
        }
    }
}
