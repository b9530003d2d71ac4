// Cost of the scene's own passes on the CPU (torch props, level objects,
// exit marker, effects, moon, stars, floating lights and weather) built into
// the frame's batches, for the harness scenes as the descent populates them
// and for a fight at the crypt (40 projectiles, 12 rings, 30 decals, 4
// telegraphs, 30 loot drops, 600 particles and the wisp): microseconds per
// frame, triangles and sprites added, and the allocations of a steady frame.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "mesh/primitives.h"
#include "render/frame_camera.h"
#include "render/scene_passes.h"
#include "tests/render/scene_worlds.h"
#include "tests/support/allocation_counter.h"

namespace {

// Adds the loose indices to those of every finished mesh, three to a triangle, so geometry counts
// whichever of the two places holds it.
size_t triangles(const MeshBatch& b) {
    size_t n = b.indices.size() / 3;
    for (const FinishedMesh& m : b.meshes) n += m.indices.size() / 3;
    return n;
}

// The arena and valley test comes first, so such a map gets 105 even if it also counts as outdoor.
float reach_of(const DepthMap& map) {
    if (is_arena(map) || is_valley(map)) return 105.0f;
    return is_outdoor(map) ? 56.0f : 34.0f;
}

// Places everything relative to the camera so that the load lies ahead of the eye. Dividing the
// forward vector's x and z by their length n keeps `ahead` a true ground distance when the camera
// is pitched; the view must not be vertical, or n would be 0. The y of each Vec2 holds world z.
void add_fight(WorldState& world, const FrameCamera& cam) {
    const float fx = cam.forward.x, fz = cam.forward.z, n = std::hypot(fx, fz);
    auto at = [&](float ahead, float aside) {
        return Vec2{cam.eye.x + ahead * fx / n + aside * cam.right.x, cam.eye.z + ahead * fz / n + aside * cam.right.z};
    };
    // Runs from 2.0 to 17.6 units ahead, with sideways offsets cycling from -1.2 to 1.2 and all
    // six looks from 0 to 5 in turn.
    for (int i = 0; i < 40; ++i) {
        Projectile p;
        const Vec2 q = at(2.0f + 0.4f * float(i), 0.3f * float(i % 9 - 4));
        p.x = q.x, p.y = q.y, p.vx = 4.0f, p.vy = 1.0f, p.radius = 0.2f, p.look = uint8_t(i % 6);
        world.projectiles.push_back(p);
    }
    // Ages run from 0 to 1.1, below the duration of 1.5, so no ring has run out. Even rings are
    // plain; odd ones take styles 7, 9 and 11 in turn, as i = 7 gives 6 + 7 % 6 = 7.
    for (int i = 0; i < 12; ++i) {
        EffectRing r;
        const Vec2 q = at(3.0f + float(i), 0.0f);
        r.x = q.x, r.y = q.y, r.start_radius = 0.2f, r.end_radius = 3.0f, r.age = 0.1f * float(i), r.duration = 1.5f;
        r.color = {1, 0.5f, 0.2f, 1};
        r.style = i % 2 ? uint8_t(6 + i % 6) : RING_STYLE_PLAIN;
        world.rings.push_back(r);
    }
    for (int i = 0; i < 30; ++i) {
        const Vec2 q = at(1.5f + 0.5f * float(i), float(i % 5 - 2));
        world.decals.push_back(GroundDecal{{0.5f, 0, 0, 1}, q.x, q.y, 0.4f});
        world.loot.push_back(LootDrop{q.x, q.y, 0, 0, 3, 0.0f, uint8_t(i % 2), uint8_t(i % 3 == 0)});
    }
    for (int i = 0; i < 4; ++i) {
        const Vec2 q = at(4.0f + 2.0f * float(i), 1.0f);
        world.slam_zones.push_back(SlamZone{q.x, q.y, 2.0f, 0.3f * float(i), 1.2f, 10.0f});
    }
    for (int i = 0; i < 600; ++i) {
        Particle p;
        const Vec2 q = at(2.0f + 0.02f * float(i), 0.01f * float(i % 100 - 50));
        p.x = q.x, p.y = q.y, p.life = 0.3f + 0.001f * float(i), p.full_life = 0.8f, p.size = 0.06f;
        p.color = {1, 0.6f, 0.2f, 1};
        p.glow = uint8_t(i % 2);
        world.particles.push_back(p);
    }
    world.player.wisp_time = 5.0f;
}

}  // namespace

int main() {
    const int frames = 400;
    std::printf("%-14s %9s %9s %9s %12s\n", "scene", "us/frame", "opaque", "glow", "allocations");
    for (const char* name : {"village", "dungeon", "crypt", "snow", "crypt fight"}) {
        const std::string scene = name;
        WorldState world = make_scene_world(scene == "crypt fight" ? "crypt" : scene);
        const FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
        const FrustumPlanes planes = frustum_planes_of(cam.view_proj);
        // Needs the finished camera, and leaves the view of the plain crypt scene unchanged, so
        // the two crypt rows differ only by the added load.
        if (scene == "crypt fight") add_fight(world, cam);
        // Keeps a pointer to `planes`, which must therefore live as long as the view and its
        // copies in `build`.
        const CreaturePassView view{cam.eye, cam.right, cam.camera_up, reach_of(world.map), 3.0f, &planes, {}};
        MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
        // Resets the batches at the start and not at the end, so the last frame's geometry is
        // still there to be counted after the timing.
        auto build = [&](float t) {
            reset_batch(opaque);
            reset_batch(glow);
            CreaturePassView v = view;
            v.time = t;
            draw_scene_before_village(world, v, opaque, glow);
            draw_scene_before_creatures(world, v, opaque, glow);
            draw_scene_after_corpses(world, v, opaque, glow);
            finish_batch(opaque);
            finish_batch(glow);
        };
        // Warm-up with the same five moments the timed loop repeats, so storage the batches keep
        // has already grown to the size these frames need.
        for (int i = 0; i < 5; ++i) build(3.0f + 0.016f * float(i));
        const size_t before = heap_allocations();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) build(3.0f + 0.016f * float(i % 5));
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const size_t allocations = heap_allocations() - before;
        // Time and allocations are averages over the 400 frames, but the triangle counts are those
        // of the last frame alone (t = 3.064).
        std::printf("%-14s %9.1f %9zu %9zu %12.2f\n", name, us / frames, triangles(opaque), triangles(glow),
                    double(allocations) / frames);
    }
    return 0;
}
