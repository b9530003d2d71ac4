#include "mesh/chunk_sight.h"

#include <algorithm>
#include <cmath>

#include "mesh/level_geometry.h"

namespace {

bool open_cell(const DepthMap& map, int32_t x, int32_t y) { return floor_at(map, x, y) != 0; }

// The chunk of (x, y) and, where the cell lies on a chunk's edge, the chunk
// beside it: the cell's eight neighbours are then covered.
void mark_around(ChunkSight& out, int32_t x, int32_t y) {
    if (x < -1 || y < -1) return;
    const int32_t cx = std::max(x, 0) / LEVEL_CHUNK, cy = std::max(y, 0) / LEVEL_CHUNK;
    const int32_t x0 = (x >= 0 && x % LEVEL_CHUNK == 0 && cx > 0) ? cx - 1 : cx;
    const int32_t x1 = (x % LEVEL_CHUNK == LEVEL_CHUNK - 1) ? cx + 1 : cx;
    const int32_t y0 = (y >= 0 && y % LEVEL_CHUNK == 0 && cy > 0) ? cy - 1 : cy;
    const int32_t y1 = (y % LEVEL_CHUNK == LEVEL_CHUNK - 1) ? cy + 1 : cy;
    for (int32_t j = y0; j <= std::min(y1, out.rows - 1); ++j)
        for (int32_t i = x0; i <= std::min(x1, out.columns - 1); ++i)
            out.seen[size_t(i) + size_t(out.columns) * size_t(j)] = 1;
}

// One ray by grid traversal: every cell the segment enters, in order, until
// it leaves the reach or enters rock (marked too: its wall faces the ray).
void cast_ray(const DepthMap& map, float ox, float oz, float dx, float dz, float reach, ChunkSight& out) {
    int32_t x = int32_t(std::floor(ox)), y = int32_t(std::floor(oz));
    const int32_t step_x = dx > 0 ? 1 : -1, step_y = dz > 0 ? 1 : -1;
    const float inf = 1e30f;
    const float delta_x = dx != 0 ? std::fabs(1.0f / dx) : inf;
    const float delta_y = dz != 0 ? std::fabs(1.0f / dz) : inf;
    float next_x = dx != 0 ? (dx > 0 ? (float(x) + 1.0f - ox) : (ox - float(x))) * delta_x : inf;
    float next_y = dz != 0 ? (dz > 0 ? (float(y) + 1.0f - oz) : (oz - float(y))) * delta_y : inf;
    mark_around(out, x, y);
    for (;;) {
        float t;
        if (next_x < next_y) {
            t = next_x;
            next_x += delta_x;
            x += step_x;
        } else {
            t = next_y;
            next_y += delta_y;
            y += step_y;
        }
        if (t > reach) return;
        mark_around(out, x, y);
        if (!open_cell(map, x, y)) return;
    }
}

// Every cell that the square of half-side `r` round (x, z) touches is open.
bool open_round(const DepthMap& map, float x, float z, float r) {
    r = std::clamp(r, 0.0f, 1.0f);  // cells; a near plane reaches a tenth of one
    for (int32_t cy = cell_of(z - r); cy <= cell_of(z + r); ++cy)
        for (int32_t cx = cell_of(x - r); cx <= cell_of(x + r); ++cx)
            if (!open_cell(map, cx, cy)) return false;
    return true;
}

}  // namespace

bool place_has_chunk_sight(const DepthMap& map) {
    return !is_outdoor(map) && !is_arena(map) && !is_tavern_interior(map);
}

bool find_seen_chunks(const DepthMap& map, float eye_x, float eye_z, float near_reach, float reach, int32_t columns,
                      int32_t rows, ChunkSight& out) {
    out.columns = std::max(columns, 0);
    out.rows = std::max(rows, 0);
    out.rays = 0;
    const size_t count = size_t(out.columns) * size_t(out.rows);
    if (!std::isfinite(eye_x) || !std::isfinite(eye_z) || !std::isfinite(reach) || !std::isfinite(near_reach) ||
        !open_round(map, eye_x, eye_z, near_reach)) {
        out.seen.assign(count, 1);
        return false;
    }
    out.seen.assign(count, 0);
    reach = std::clamp(reach, 0.0f, float(MAP_WIDTH + MAP_HEIGHT));
    const uint32_t rays = uint32_t(std::max<float>(float(SIGHT_MIN_RAYS),
                                                   std::ceil(6.2831853f * reach / SIGHT_RAY_SPACING)));
    for (uint32_t i = 0; i < rays; ++i) {
        const float a = 6.2831853f * (float(i) + 0.5f) / float(rays);
        cast_ray(map, eye_x, eye_z, std::cos(a), std::sin(a), reach, out);
    }
    out.rays = rays;
    return true;
}
