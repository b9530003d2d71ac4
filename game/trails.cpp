/*
 * Checks generated caves by building each seed's layout from a fresh generator state and comparing
 * its tunnels and room centres with the floor and distance arrays, ending a range at the first
 * failure.
 */
#include "game/trails.h"

#include <algorithm>
#include <cmath>

#include "game/cave.h"
#include "game/rng.h"

bool is_map_broken(const DepthMap& map) {
    size_t cells = std::min(map.path.size(), map.floor.size());
    for (size_t i = 0; i < cells; ++i) {
        if (map.path[i] != 0 && map.floor[i] == 0) return true;
    }
    for (const Room& r : map.rooms) {
        int32_t cx = cell_of(static_cast<float>(r.x) + 0.5f * static_cast<float>(r.w));
        int32_t cy = cell_of(static_cast<float>(r.y) + 0.5f * static_cast<float>(r.h));
        if (!cell_in_range(cx, cy)) return true;
        size_t i = cell_index(cx, cy);
        // A distance array too short for the index counts as unreached, so a map with rooms but no
        // computed field is reported broken.
        if (i >= map.distance.size() || map.distance[i] == DISTANCE_UNREACHED) return true;
    }
    return false;
}

bool seed_map_broken(uint64_t seed) {
    uint64_t rng = seed_random_state(seed);
    DepthMap map = generate_cave_layout(rng, Biome(seed % BIOME_COUNT));
    return is_map_broken(map);
}

bool all_seeds_connected(uint64_t first, uint64_t last) {
    if (last < first) return true;
    for (uint64_t seed = first;; ++seed) {
        if (seed_map_broken(seed)) return false;
        if (seed == last) break;  // also ends a range that reaches the largest seed
    }
    return true;
}
