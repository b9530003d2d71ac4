/*
 * Flood-fills a depth from its start cell and reports the first broken rule as a short phrase. The
 * sweep carries one world down from depth to depth, so each check sees a place built on the state
 * the earlier ones left, and its message holds the seed and depth needed to repeat the run.
 */
#include "depth_check.h"

#include <deque>
#include <vector>

#include "game/descent.h"
#include "game/world.h"

namespace {

// Rows are 192 cells apart whatever the map's active width: (3, 2) is 387. A negative coordinate
// would wrap to a huge index.
size_t index_of(int32_t x, int32_t y) { return static_cast<size_t>(x) + 192u * static_cast<size_t>(y); }

bool open_at(const DepthMap& map, Vec2 p) { return cell_is_open(map, cell_of(p.x), cell_of(p.y)); }

}  // namespace

std::string find_depth_fault(const WorldState& world) {
    const DepthMap& map = world.map;
    if (!open_at(map, map.start)) return "start not open";
    if (!open_at(map, map.exit)) return "exit not open";

    std::vector<uint8_t> seen(static_cast<size_t>(MAP_CELLS), 0);
    std::deque<std::pair<int32_t, int32_t>> queue;
    queue.emplace_back(cell_of(map.start.x), cell_of(map.start.y));
    seen[index_of(queue.front().first, queue.front().second)] = 1;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
            const int32_t nx = x + s[0];
            const int32_t ny = y + s[1];
            // The order matters: seen is indexed only for cells that passed the open test.
            if (!cell_is_open(map, nx, ny) || seen[index_of(nx, ny)]) continue;
            // Marked when queued, not when taken out, so no cell is queued twice.
            seen[index_of(nx, ny)] = 1;
            queue.emplace_back(nx, ny);
        }
    }
    if (!seen[index_of(cell_of(map.exit.x), cell_of(map.exit.y))]) return "exit unreachable";
    for (const Creature& c : world.creatures)
        if (!open_at(map, c.pos)) return "creature in a wall";
    for (const LevelObject& o : world.objects)
        if (!open_at(map, Vec2{o.x, o.y})) return "object in a wall";
    return "";
}

std::string sweep_seeded_run(uint64_t seed, uint32_t last_depth) {
    WorldState world = new_game_state(seed);
    world.run_seed = seed;
    world.depth = 0;
    while (world.depth < last_depth) {
        enter_next_depth(world);
        std::string fault = find_depth_fault(world);
        if (!fault.empty()) return "seed " + std::to_string(seed) + " depth " + std::to_string(world.depth) + ": " + fault;
    }
    return "";
}
