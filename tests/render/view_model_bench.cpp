// Cost of the first-person view model on the CPU, for each weapon: the build
// time of a frame and the triangles it adds, at rest, in the middle of a
// swing (with its trail), casting, and with the book raised; and the
// allocations of steady frames.
#include <chrono>
#include <cstdio>

#include "mesh/primitives.h"
#include "render/frame_camera.h"
#include "render/view_model.h"
#include "tests/render/scene_worlds.h"
#include "tests/support/allocation_counter.h"

namespace {

// Covers both the loose indices and the finished meshes; leaving either out would understate the
// count.
uint64_t triangles(const MeshBatch& b) {
    uint64_t n = b.indices.size() / 3;
    for (const FinishedMesh& m : b.meshes) n += m.indices.size() / 3;
    return n;
}

}  // namespace

int main() {
    WorldState world = make_scene_world("dungeon");
    MeshBatch solid = make_mesh_batch(10), glow = make_mesh_batch(10), world_glow = make_mesh_batch(10);
    solid.moving = MOVING_SURFACE;
    ViewModelFrame out;
    struct Pose {
        const char* name;
        float swing, cooldown, book;
    };
    // With swing_time fixed at 1.0 below, a swing value of 0.5 stands exactly midway through the
    // stroke. A book value of 1 is fully raised.
    const Pose poses[] = {{"rest", 0, 0, 0}, {"swing", 0.5f, 0, 0}, {"cast", 0, 0.3f, 0}, {"book", 0, 0, 1}};
    static const char* NAMES[5] = {"Knight's Sword", "Reaver Greataxe", "Twin Fangs", "Pilgrim's Spear", "Moonblade"};
    std::printf("view model build (CPU), 400 frames each after 5 warm-up frames\n");
    std::printf("%-16s %-6s %10s %10s %8s %8s\n", "weapon", "pose", "us/frame", "triangles", "glow", "allocs");
    for (uint8_t weapon = 0; weapon < 5; ++weapon)
        for (const Pose& pose : poses) {
            // Every pose writes all of these fields, so nothing of the previous pose or weapon
            // carries over.
            PlayerState& p = world.player;
            p.weapon = weapon;
            p.swing_time = 1.0f;
            p.swing_timer = pose.swing;
            p.spell_cooldown = pose.cooldown;
            p.book_ease = pose.book;
            // The clock is set before the camera is built from the world. The camera is rebuilt
            // inside the timed frame, so its cost is part of the result. The loop itself advances
            // no timers: only the clock moves from frame to frame.
            auto frame = [&](float t) {
                world.clock = t;
                const FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
                reset_batch(solid);
                reset_batch(glow);
                reset_batch(world_glow);
                draw_view_model(world, cam, 1280, 720, solid, glow, world_glow, out);
                finish_batch(solid);
                finish_batch(glow);
                finish_batch(world_glow);
            };
            // Lets the batches and `out`, which are shared by all rows, grow before allocations
            // are counted.
            for (int i = 0; i < 5; ++i) frame(0.1f * float(i));
            constexpr int FRAMES = 400;
            const size_t before = heap_allocations();
            const auto start = std::chrono::steady_clock::now();
            // Clock times run from 1.0 to about 7.38 s, so the average covers many phases of
            // whatever moves with the clock.
            for (int i = 0; i < FRAMES; ++i) frame(1.0f + 0.016f * float(i));
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / FRAMES;
            const size_t allocations = heap_allocations() - before;
            // A raised book adds 4 triangles that are not in the solid batch. The glow column
            // joins both glow batches, and allocations are the total of all 400 frames, while the
            // time is per frame.
            std::printf("%-16s %-6s %10.1f %10llu %8llu %8zu\n", NAMES[weapon], pose.name, us,
                        (unsigned long long)(triangles(solid) + (out.book ? 4 : 0)),
                        (unsigned long long)(triangles(glow) + triangles(world_glow)), allocations);
        }
    return 0;
}
