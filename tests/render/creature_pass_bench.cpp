// Cost of the creature and corpse steps of a frame on the CPU: 40 creatures
// of all twelve kinds around the eye of a depth plus 10 corpses, culled, lit,
// built and ringed; and the allocations of a steady frame.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mesh/primitives.h"
#include "render/creature_pass.h"
#include "render/frame_camera.h"
#include "tests/render/scene_worlds.h"
#include "tests/support/allocation_counter.h"


int main() {
    WorldState world = make_scene_world("crypt");
    world.creatures.clear();
    world.corpses.clear();
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
    const FrustumPlanes planes = frustum_planes_of(cam.view_proj);
    // The length of the forward vector on the ground plane. Dividing by it gives a unit step, so
    // the distances below do not shrink when the camera looks down.
    const float fx = cam.forward.x, fz = cam.forward.z, n = std::hypot(fx, fz);
    for (int i = 0; i < 50; ++i) {
        Creature c;
        c.kind = uint8_t(i % CREATURE_KIND_COUNT);
        // Each figure stands 0.5 farther ahead than the last, from 2 to 26.5, while the sideways
        // offset cycles through seven lanes from -4.5 to 4.5. Figure 10 stands 7 ahead and, as 10
        // % 7 is 3, 0 aside.
        const float ahead = 2.0f + 0.5f * float(i), aside = 1.5f * float(i % 7 - 3);
        // Positions are two-dimensional, and their second member holds the world z.
        c.pos = {cam.eye.x + ahead * fx / n + aside * cam.right.x, cam.eye.z + ahead * fz / n + aside * cam.right.z};
        c.look = {-fx / n, -fz / n};
        c.radius = creature_kind_row(c.kind).radius;
        // The inner assignment fills max_health from the kind's row, and health becomes half of
        // that.
        c.health = 0.5f * (c.max_health = creature_kind_row(c.kind).health);
        c.walk_blend = 0.7f;
        c.walk_vel = {1.0f, 0.5f};
        // Elite, wind-up and burn repeat every 6, 5 and 9 figures, so they mix: figure 12 is elite
        // and winding up, figure 18 elite and burning.
        c.elite = i % 6 == 0;
        c.state = uint8_t(i % 5 == 2 ? CREATURE_WINDUP : CREATURE_CHASE);
        c.windup_pose = c.state == CREATURE_WINDUP ? 0.7f : 0.0f;
        c.burn = i % 9 == 0 ? 1.0f : 0.0f;
        c.serial = uint32_t(i);
        if (i < 40) world.creatures.push_back(c);
        else world.corpses.push_back(Corpse{c, 0.2f * float(i - 40)});
    }
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    std::vector<HealthBarAnchor> bars;
    const CreaturePassView view{cam.eye, cam.right, cam.camera_up, 40.0f, 0.0f, &planes, {}};
    auto frame = [&](float t) {
        CreaturePassView v = view;
        v.time = t;
        reset_batch(opaque);
        reset_batch(glow);
        draw_creature_pass(world, v, opaque, glow, bars);
        draw_corpse_pass(world, v, opaque, glow);
        finish_batch(opaque);
        finish_batch(glow);
    };
    // Untimed frames first, so that storage growing on first use is not counted as a cost of the
    // steady frames.
    for (int i = 0; i < 5; ++i) frame(0.1f * float(i));
    constexpr int FRAMES = 200;
    const size_t before = heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) frame(1.0f + 0.016f * float(i));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / FRAMES;
    const size_t allocations = heap_allocations() - before;
    size_t vertices = 0, triangles = 0, glow_vertices = 0;
    for (const FinishedMesh& m : opaque.meshes) vertices += m.vertices.size(), triangles += m.indices.size() / 3;
    for (const FinishedMesh& m : glow.meshes) glow_vertices += m.vertices.size();
    std::printf("creature pass, 40 creatures and 10 corpses (crypt): %.3f ms a frame, %zu vertices, %zu triangles, "
                "%zu glow vertices, %zu health bars\n",
                ms, vertices, triangles, glow_vertices, bars.size());
    std::printf("allocations in %d steady frames: %zu\n", FRAMES, allocations);

    // The same creatures and corpses 20 units farther off, in thick fog:
    // every one but the bosses drawn as its stand-in (its model built for
    // its glows and dropped), against their full models.
    for (Creature& c : world.creatures) c.pos = {c.pos.x + 20.0f * fx / n, c.pos.y + 20.0f * fz / n};
    for (Corpse& c : world.corpses) c.body.pos = {c.body.pos.x + 20.0f * fx / n, c.body.pos.y + 20.0f * fz / n};
    MeshBatch scratch = make_mesh_batch(10);
    for (int stand_ins = 0; stand_ins < 2; ++stand_ins) {
        CreaturePassView v = view;
        v.reach = 60.0f;
        if (stand_ins) {
            v.stand_in_beyond = 20.0f;
            v.fog_density = 0.2f;
            v.forward = cam.forward;
            v.eye_ground = cam.ground;
            v.scratch = &scratch;
        }
        FiguresBuilt built;
        auto far_frame = [&](float t) {
            v.time = t;
            reset_batch(opaque);
            reset_batch(glow);
            // Assigned anew each frame before the corpses are added, so the printed counts are
            // those of the last frame and not a sum over the run.
            built = draw_creature_pass(world, v, opaque, glow, bars);
            const FiguresBuilt corpses = draw_corpse_pass(world, v, opaque, glow);
            built.drawn += corpses.drawn, built.stand_ins += corpses.stand_ins;
            finish_batch(opaque);
            finish_batch(glow);
        };
        for (int i = 0; i < 5; ++i) far_frame(0.1f * float(i));
        const size_t far_before = heap_allocations();
        const auto far_start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i) far_frame(1.0f + 0.016f * float(i));
        const double far_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - far_start).count() / FRAMES;
        size_t far_triangles = 0;
        for (const FinishedMesh& m : opaque.meshes) far_triangles += m.indices.size() / 3;
        // The allocation count is read while the arguments are evaluated, before printf runs, so
        // printing cannot add to it.
        std::printf("20 units farther, %s: %.3f ms a frame, %u drawn, %u stand-ins, %zu triangles, "
                    "%zu allocations in %d steady frames\n",
                    stand_ins ? "stand-ins in thick fog" : "full models", far_ms, built.drawn, built.stand_ins,
                    far_triangles, heap_allocations() - far_before, FRAMES);
    }
    return 0;
}
