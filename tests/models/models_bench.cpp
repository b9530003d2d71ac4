// Creature model figures: vertices, triangles and build time of each model
// at each detail level, then a frame of 40 creatures at mixed distances, the
// allocations of a steady frame, and the weapons, shield and a sigil.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <cmath>

#include "models/creature_frame.h"
#include "models/item_models.h"
#include "tests/support/allocation_counter.h"


namespace {

using Clock = std::chrono::steady_clock;

// Apart from the kind, everything derives from i, so a pose repeats exactly from run to run. Elite
// falls on every fifth index, windup on every fourth and hurt on every seventh: i = 7 gives a hurt
// creature in windup (7 % 4 = 3) that is not elite.
Creature posed(uint8_t kind, int i) {
    Creature c;
    c.kind = kind;
    c.elite = i % 5 == 0;
    c.radius = creature_kind_row(kind).radius;
    const float a = 0.7f * float(i);
    // The cosine and sine make a unit vector, so the walk velocity below, along the same heading,
    // has speed 1.5.
    c.look = {std::cos(a), std::sin(a)};
    c.aim = c.look;
    c.walk_vel = {1.5f * std::cos(a), 1.5f * std::sin(a)};
    c.walk_blend = 0.8f;
    c.walk_phase = 0.9f * float(i);
    c.clock = 0.37f * float(i);
    c.state = uint8_t(i % 4 == 3 ? CREATURE_WINDUP : CREATURE_CHASE);
    c.windup_pose = c.state == CREATURE_WINDUP ? 0.8f : 0.0f;
    c.hurt = i % 7 == 0 ? 0.05f : 0.0f;
    return c;
}

// Adds the batch's own indices to those of its finished meshes, so geometry counts wherever it
// sits; three indices make a triangle.
size_t triangles(const MeshBatch& b) {
    size_t n = b.indices.size();
    for (const FinishedMesh& m : b.meshes) n += m.indices.size();
    return n / 3;
}
size_t vertices(const MeshBatch& b) {
    size_t n = b.vertices.size();
    for (const FinishedMesh& m : b.meshes) n += m.vertices.size();
    return n;
}

}  // namespace

int main() {
    const Vec3 right{1, 0, 0}, up{0, 1, 0};
    uint8_t kinds[CREATURE_KIND_COUNT];
    for (int k = 0; k < CREATURE_KIND_COUNT; ++k) kinds[k] = uint8_t(k);
    const float distances[] = {3.0f, 10.0f, 20.0f};  // details 10, 7, 5
    std::printf("model              detail  vertices  triangles  glow-verts  build-us\n");
    for (uint8_t kind : kinds) {
        for (float d : distances) {
            MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
            // Index 1 is neither elite, hurt nor in windup (1 % 5, 1 % 7 and 1 % 4 are all 1), so
            // the kinds are compared in one plain chasing pose.
            const Creature c = posed(kind, 1);
            // This untimed draw supplies the counts and lets the storage grow before the clock
            // starts.
            draw_creature(opaque, glow, c, {0, 0, 0}, 0.7f, 1.0f, right, up, d, 0.0f);
            const size_t v = vertices(opaque), t = triangles(opaque), g = vertices(glow);
            constexpr int REPEATS = 400;
            const auto start = Clock::now();
            for (int r = 0; r < REPEATS; ++r) {
                // Without the resets each repeat would add to the last one's geometry; their cost
                // is part of the time shown.
                reset_batch(opaque);
                reset_batch(glow);
                draw_creature(opaque, glow, c, {0, 0, 0}, 0.7f, 1.0f, right, up, d, 0.0f);
            }
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / REPEATS;
            std::printf("%-18s %6d  %8zu  %9zu  %10zu  %8.2f\n", std::string(creature_kind_row(kind).name).c_str(),
                        int(model_detail(d)), v, t, g, us);
        }
    }

    // A frame of 40 creatures of all twelve kinds, 2 to 30 units away.
    std::vector<Creature> crowd;
    std::vector<float> away;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(posed(kinds[i % CREATURE_KIND_COUNT], i));
        // 17 and 40 share no factor, so the 40 indices hit each step from 0 to 39 once, in
        // scattered order: i = 1 gives 2 + 28 × 17 / 40 = 13.9, i = 2 gives 25.8, and the farthest
        // is 29.3.
        away.push_back(2.0f + 28.0f * float((i * 17) % 40) / 40.0f);
    }
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    auto frame = [&](float time) {
        reset_batch(opaque);
        reset_batch(glow);
        for (size_t i = 0; i < crowd.size(); ++i)
            draw_creature(opaque, glow, crowd[i], {float(i), 0, away[i]}, 0.7f, time, right, up, away[i], 0.0f);
        finish_batch(opaque);
        finish_batch(glow);
    };
    for (int i = 0; i < 5; ++i) frame(0.1f * float(i));  // storage grows to its size
    constexpr int FRAMES = 300;
    const size_t before = heap_allocations();
    const auto start = Clock::now();
    for (int i = 0; i < FRAMES; ++i) frame(0.5f + 0.016f * float(i));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / FRAMES;
    // Read before anything is printed, so only the timed frames and the clock calls lie between
    // the two readings.
    const size_t allocations = heap_allocations() - before;
    // The counts describe the last frame drawn, while the time is the mean over all 300.
    std::printf("40 creatures, mixed distances: %.3f ms a frame, %zu vertices, %zu triangles, %zu glow vertices\n",
                ms, vertices(opaque), triangles(opaque), vertices(glow));
    std::printf("allocations in %d steady frames: %zu\n", FRAMES, allocations);

    // The held items: each weapon, the shield and a sigil, built 2000 times.
    auto item = [&](const char* name, auto build) {
        MeshBatch batch = make_mesh_batch(10);
        build(batch);
        const size_t v = vertices(batch), t = triangles(batch);
        constexpr int REPEATS = 2000;
        const auto begin = Clock::now();
        for (int r = 0; r < REPEATS; ++r) {
            reset_batch(batch);
            build(batch);
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / REPEATS;
        std::printf("%-18s %6d  %8zu  %9zu  %10s  %8.2f\n", name, 10, v, t, "-", us);
    };
    // The position in this list is the slot given to draw_weapon, so the order matters, and the
    // loop's bound of 5 must match its length.
    const char* weapon_names[] = {"Knight's Sword", "Reaver Greataxe", "Twin Fangs", "Pilgrim's Spear", "Moonblade"};
    for (uint64_t slot = 0; slot < 5; ++slot)
        item(weapon_names[slot], [&](MeshBatch& b) { draw_weapon(b, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, slot, 0.6f); });
    item("Shield", [](MeshBatch& b) { draw_shield(b, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5f); });
    // The sigil's geometry lands in the plain vertex column, since item builds into a single
    // batch.
    item("Sigil (Frost Nova)", [](MeshBatch& b) { draw_spell_sigil(b, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 9, 1.0f, 0.3f, 1.0f); });
    return 0;
}
