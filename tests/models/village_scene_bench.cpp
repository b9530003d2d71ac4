// Prints what the village scene costs a frame at the plaza and inside the
// tavern: vertices and triangles of the opaque and glow batches, the time to
// build them, and the allocations of a steady frame (this binary counts every
// operator new).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_scene.h"
#include "village/village_layout.h"
#include "village/village_tables.h"
#include "tests/mesh/level_fixtures.h"
#include "tests/support/allocation_counter.h"


namespace {

using Clock = std::chrono::steady_clock;

struct Count {
    size_t vertices = 0, triangles = 0, meshes = 0;
};

Count count(const MeshBatch& b) {
    Count c;
    for (const FinishedMesh& m : b.meshes) {
        c.vertices += m.vertices.size();
        c.triangles += m.indices.size() / 3;
        ++c.meshes;
    }
    return c;
}

// Builds the scene 300 times after 10 warm-up frames and prints its figures.
void measure(const char* name, const WorldState& world, const LevelMeshCache& level, float camera_x,
             float camera_z) {
    const Vec3 right{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    const FrustumPlanes everything{};  // no walker culled by the view: the dearest case
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);

    constexpr int WARM_UP = 10, FRAMES = 300;
    std::vector<double> ms;
    ms.reserve(FRAMES);
    size_t steady_allocations = 0;
    float time = 0.0f;
    for (int frame = 0; frame < WARM_UP + FRAMES; ++frame) {
        reset_batch(opaque);
        reset_batch(glow);
        const size_t before = heap_allocations();
        const auto t0 = Clock::now();
        draw_village(world, level, opaque, glow, camera_x, camera_z, right, up, time, everything);
        finish_batch(opaque);
        finish_batch(glow);
        const auto t1 = Clock::now();
        const size_t allocated = heap_allocations() - before;
        if (frame >= WARM_UP) {
            steady_allocations += allocated;
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        time += 1.0f / 60.0f;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0.0;
    for (double v : ms) sum += v;
    const Count o = count(opaque), g = count(glow);
    std::printf("village scene %s: %zu level objects, %zu walkers\n", name, world.objects.size(),
                world.village.villagers.size());
    std::printf("  opaque: %zu vertices, %zu triangles in %zu meshes\n", o.vertices, o.triangles, o.meshes);
    std::printf("  glow:   %zu vertices, %zu triangles in %zu meshes\n", g.vertices, g.triangles, g.meshes);
    std::printf("  build: mean %.3f ms, median %.3f ms, max %.3f ms a frame over %d frames\n", sum / double(ms.size()),
                ms[ms.size() / 2], ms.back(), FRAMES);
    std::printf("  allocations in %d steady frames: %zu\n", FRAMES, steady_allocations);
}

}  // namespace

int main() {
    WorldState world = new_game_state(4106);
    world.depth = 0;
    world.in_village = 1;
    layout_village(world);
    // A home half built on the plot, so that the plot pass has pieces to draw.
    auto cell = [&](int c, int r) -> BuildCell& { return world.village.cells[size_t(r) * BUILD_GRID_WIDTH + size_t(c)]; };
    for (int c = 79; c <= 84; ++c) cell(c, 53) = {PIECE_LOG_WALL, uint8_t(c <= 81 ? 4 : 2), uint8_t(c <= 81 ? 4 : 1)};
    cell(80, 55) = {PIECE_CAMPFIRE, 5, 0};
    cell(82, 55) = {PIECE_STORAGE_CHEST, 3, 0};
    cell(84, 55) = {PIECE_BED, 5, 0};
    LevelMeshCache level;
    level.lights = level_fixed_lights(world.map, world.objects, false);
    measure("at the plaza", world, level, 60.0f, 57.0f);  // south of the plaza, as a player stands there

    // Inside the tavern: its furniture, folk and the tavern pass with the room's candles.
    const WorldState tavern = tavern_world();
    const LevelMeshCache room = build_level_geometry(tavern, tavern.objects, 0, true);
    measure("in the tavern", tavern, room, tavern.map.start.x, tavern.map.start.y);
    return 0;
}
