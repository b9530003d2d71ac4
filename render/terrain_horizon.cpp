#include "render/terrain_horizon.h"

#include <algorithm>
#include <cmath>

#include "game/depth_map.h"
#include "game/terrain.h"

namespace {

// A direction's angle as a number from 0 to 4 that grows with the angle (one
// per quarter turn, starting along −x), cheaper than atan2; the bins divide
// this number evenly.
float direction_of(float dx, float dz) {
    const float p = dx / (std::fabs(dx) + std::fabs(dz));
    return dz < 0.0f ? 3.0f - p : 1.0f + p;
}

// The directions, the least and the greatest horizontal distance from the
// eye of a rectangle (x0, z0)–(x1, z1); false when the eye lies in it. The
// span may run past 4 (for a rectangle across the −x direction).
struct Footprint {
    float first = 0, last = 0;  // direction numbers
    float nearest = 0, farthest = 0;
};
bool footprint_of(float x0, float z0, float x1, float z1, Vec3 eye, Footprint& f) {
    if (!(eye.x < x0 || eye.x > x1 || eye.z < z0 || eye.z > z1)) return false;
    const float xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1};
    float a[4];
    float far2 = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float dx = xs[k] - eye.x, dz = zs[k] - eye.z;
        a[k] = direction_of(dx, dz);
        far2 = std::max(far2, dx * dx + dz * dz);
    }
    f.first = *std::min_element(a, a + 4);
    f.last = *std::max_element(a, a + 4);
    if (f.last - f.first > 2.0f) {  // across the −x direction: a rectangle spans less than half a turn
        for (float& v : a)
            if (v < 2.0f) v += 4.0f;
        f.first = *std::min_element(a, a + 4);
        f.last = *std::max_element(a, a + 4);
    }
    const float dx = std::max({x0 - eye.x, 0.0f, eye.x - x1});
    const float dz = std::max({z0 - eye.z, 0.0f, eye.z - z1});
    f.nearest = std::sqrt(dx * dx + dz * dz);
    f.farthest = std::sqrt(far2);
    return std::isfinite(f.first) && std::isfinite(f.last) && std::isfinite(f.farthest);
}

constexpr float BINS_PER_UNIT = float(HORIZON_BINS) / 4.0f;  // bins per direction number

}  // namespace

void set_ground_floor(TerrainHorizon& horizon, int32_t columns, int32_t rows, const std::vector<float>& corners) {
    horizon.columns = std::max(columns, 0);
    horizon.rows = std::max(rows, 0);
    horizon.ground_floor.assign(size_t(horizon.columns) * size_t(horizon.rows), -1e30f);
    const size_t stride = size_t(horizon.columns) + 1;
    if (corners.size() < stride * (size_t(horizon.rows) + 1)) return;  // no ground known: hides nothing
    for (int32_t y = 0; y < horizon.rows; ++y)
        for (int32_t x = 0; x < horizon.columns; ++x) {
            // The corners of the cell's 2 × 2 block (fewer at an odd edge).
            const int32_t bx = x - x % 2, by = y - y % 2;
            float least = 1e30f;
            for (int32_t j = by; j <= std::min(by + 2, horizon.rows); ++j)
                for (int32_t i = bx; i <= std::min(bx + 2, horizon.columns); ++i)
                    least = std::min(least, corners[size_t(i) + stride * size_t(j)]);
            horizon.ground_floor[size_t(x) + size_t(horizon.columns) * size_t(y)] =
                std::isfinite(least) ? least : -1e30f;  // a NaN corner hides nothing
        }
}

void refresh_ground_floor(TerrainHorizon& horizon, const DepthMap& map) {
    if (horizon.seed == map.seed && horizon.revision == map.revision && !horizon.ground_floor.empty()) return;
    const int32_t columns = int32_t(std::min<uint64_t>(map.width, MAP_WIDTH));
    const int32_t rows = int32_t(std::min<uint64_t>(map.height, MAP_HEIGHT));
    std::vector<float> corners((size_t(columns) + 1) * (size_t(rows) + 1));
    for (int32_t j = 0; j <= rows; ++j)
        for (int32_t i = 0; i <= columns; ++i)
            corners[size_t(i) + (size_t(columns) + 1) * size_t(j)] = ground_height(map, float(i), float(j));
    set_ground_floor(horizon, columns, rows, corners);
    horizon.seed = map.seed;
    horizon.revision = map.revision;
}

void find_horizon(TerrainHorizon& horizon, Vec3 eye, float reach) {
    horizon.eye = eye;
    horizon.rings = std::clamp(int32_t(reach / HORIZON_RING) + 2, 1, 512);
    const size_t rings = size_t(horizon.rings);
    horizon.rise.assign(size_t(HORIZON_BINS) * rings, -1e30f);
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) return;
    const int32_t x_first = std::max(0, int32_t(std::floor(eye.x - reach)));
    const int32_t x_last = std::min(horizon.columns - 1, int32_t(std::ceil(eye.x + reach)));
    const int32_t z_first = std::max(0, int32_t(std::floor(eye.z - reach)));
    const int32_t z_last = std::min(horizon.rows - 1, int32_t(std::ceil(eye.z + reach)));
    for (int32_t y = z_first; y <= z_last; ++y)
        for (int32_t x = x_first; x <= x_last; ++x) {
            Footprint f;
            if (!footprint_of(float(x), float(y), float(x + 1), float(y + 1), eye, f)) continue;
            if (f.farthest > reach) continue;
            const float floor = horizon.ground_floor[size_t(x) + size_t(horizon.columns) * size_t(y)];
            // Every sight line through the cell passes over ground at least
            // this high somewhere between its nearest and farthest distance.
            const float rise = (floor - eye.y) / (floor > eye.y ? f.farthest : f.nearest);
            if (!(rise > -1e29f)) continue;
            // Directions whose every sight line crosses the cell; rings wholly beyond it.
            const int32_t first = int32_t(std::ceil(f.first * BINS_PER_UNIT));
            const int32_t last = int32_t(std::floor(f.last * BINS_PER_UNIT)) - 1;
            const size_t ring = size_t(f.farthest / HORIZON_RING) + 1;
            if (ring >= rings) continue;
            for (int32_t b = first; b <= last; ++b) {
                float& r = horizon.rise[size_t(b % HORIZON_BINS) * rings + ring];
                r = std::max(r, rise);
            }
        }
    for (size_t b = 0; b < size_t(HORIZON_BINS); ++b)
        for (size_t r = 1; r < rings; ++r)
            horizon.rise[b * rings + r] = std::max(horizon.rise[b * rings + r], horizon.rise[b * rings + r - 1]);
}

bool box_behind_ground(const TerrainHorizon& horizon, Vec3 c, Vec3 e) {
    if (horizon.rings <= 0 || horizon.rise.size() != size_t(HORIZON_BINS) * size_t(horizon.rings)) return false;
    Footprint f;
    if (!footprint_of(c.x - e.x, c.z - e.z, c.x + e.x, c.z + e.z, horizon.eye, f)) return false;
    const float top = c.y + e.y;
    if (!std::isfinite(top)) return false;
    // The steepest rise from the eye to any point of the box.
    const float rise = (top - horizon.eye.y) / (top > horizon.eye.y ? f.nearest : f.farthest) + HORIZON_MARGIN;
    if (!std::isfinite(rise)) return false;
    const size_t ring = size_t(f.nearest / HORIZON_RING);
    if (ring >= size_t(horizon.rings)) return false;
    const int32_t first = int32_t(std::floor(f.first * BINS_PER_UNIT));
    const int32_t last = int32_t(std::floor(f.last * BINS_PER_UNIT));
    for (int32_t b = first; b <= last; ++b)
        if (!(rise < horizon.rise[size_t(b % HORIZON_BINS) * size_t(horizon.rings) + ring])) return false;
    return true;
}
