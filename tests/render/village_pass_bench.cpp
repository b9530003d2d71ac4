// Where the village's objects pass spends its triangles: the village scene
// at its start, looked at in eight headings, with the frame-cost savings off
// and on, split by model kind (the Elder's tree, the stations, the mushroom
// houses, the folk, each building and fixture), the walkers, the plot and the
// scene's other things (torch posts, the trader, the exit, the effects).
// The same camera, view planes and passes as the frame; no window.
// Usage: village_pass_bench
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_fixtures.h"
#include "models/village_scene.h"
#include "render/detail_distances.h"
#include "render/frame_camera.h"
#include "render/scene_lighting.h"
#include "render/scene_passes.h"
#include "render/village_pass.h"
#include "tests/render/scene_worlds.h"

namespace {

enum Group : size_t {
    G_ELDER, G_FORGE, G_OVEN, G_POST, G_HOUSES, G_FOLK,
    G_FOUNTAIN, G_WINDMILL, G_POND, G_GARDEN, G_WORKSHOP, G_WATCHTOWER, G_TAVERN, G_BENCHES, G_OTHER_FIXTURE,
    G_WALKERS, G_PARTICLES, G_PLOT, G_BEFORE, G_EXIT, G_AFTER, G_COUNT
};
const std::array<const char*, G_COUNT> GROUP_NAMES{
    "elder tree", "forge", "oven", "post", "mushroom houses", "folk",
    "fountain", "windmill", "pond", "garden", "workshop", "watchtower", "tavern", "benches", "other fixtures",
    "walkers", "fireworks", "plot", "torch posts, trader", "portal", "effects, sky"};

size_t group_of(const LevelObject& o) {
    switch (o.kind) {
    case OBJECT_ELDER: return G_ELDER;
    case OBJECT_FORGE: return G_FORGE;
    case OBJECT_OVEN: return G_OVEN;
    case OBJECT_POST: return G_POST;
    case OBJECT_YARD_PIECE: return G_HOUSES;
    case OBJECT_VILLAGE_FOLK: return G_FOLK;
    default: break;
    }
    switch (o.variant) {
    case FIXTURE_FOUNTAIN: return G_FOUNTAIN;
    case FIXTURE_WINDMILL: return G_WINDMILL;
    case FIXTURE_POND: return G_POND;
    case FIXTURE_GARDEN: return G_GARDEN;
    case FIXTURE_WORKSHOP: return G_WORKSHOP;
    case FIXTURE_WATCHTOWER: return G_WATCHTOWER;
    case FIXTURE_TAVERN: return G_TAVERN;
    case FIXTURE_BENCH: return G_BENCHES;
    default: return G_OTHER_FIXTURE;
    }
}

uint64_t triangles(const MeshBatch& b) {
    uint64_t n = b.indices.size() / 3;
    for (const FinishedMesh& m : b.meshes) n += m.indices.size() / 3;
    return n;
}

// Triangles of a batch without area (two corners at one point): work handed
// to the GPU for no pixel.
uint64_t no_area_triangles(const MeshBatch& b) {
    uint64_t n = 0;
    auto count = [&](const std::vector<Vertex>& v, const std::vector<uint16_t>& ix) {
        for (size_t t = 0; t + 2 < ix.size(); t += 3) {
            const Vertex &a = v[ix[t]], &b2 = v[ix[t + 1]], &c = v[ix[t + 2]];
            auto same = [](const Vertex& p, const Vertex& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
            if (same(a, b2) || same(b2, c) || same(a, c)) ++n;
        }
    };
    count(b.vertices, b.indices);
    for (const FinishedMesh& m : b.meshes) count(m.vertices, m.indices);
    return n;
}

using Split = std::array<uint64_t, G_COUNT>;

// Walkers in view and how many of them are far figures, by heading.
struct WalkerTally {
    uint32_t drawn = 0, far = 0;
    uint64_t no_area = 0;  // the frame's triangles without area, both batches
    uint64_t closed = 0;   // of them in closed shapes the eye is outside of (culled on lean frames)
};

// The objects pass of one frame as the renderer builds it, split by group.
Split split_of(const WorldState& world, const LevelMeshCache& level, bool lean, WalkerTally& tally) {
    const FrameCamera cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
    const FrustumPlanes planes = frustum_planes_of(cam.view_proj);
    const Atmosphere atm = choose_atmosphere(world.map, world.depth);
    const float reach = 56.0f;  // the village's draw distance
    CreaturePassView view{cam.eye, cam.right, cam.camera_up, reach, world.clock, &planes, level.lights};
    if (lean) view.far_detail = far_detail_distance(atm.density);
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    Split s{};
    draw_scene_before_village(world, view, opaque, glow);
    s[G_BEFORE] = triangles(opaque) + triangles(glow);
    VillagePassCounts counts;
    counts.objects.assign(world.objects.size(), 0);
    draw_village_pass(world, level, opaque, glow, cam, planes, lean ? atm.density : 0.0f, &counts);
    const uint64_t village_end = triangles(opaque) + triangles(glow);
    for (size_t i = 0; i < world.objects.size(); ++i) s[group_of(world.objects[i])] += counts.objects[i];
    s[G_WALKERS] = counts.walkers;
    tally = {counts.walkers_drawn, counts.walkers_far};
    s[G_PARTICLES] = counts.particles;
    s[G_PLOT] = counts.plot;
    draw_scene_before_creatures(world, view, opaque, glow);
    const uint64_t exit_end = triangles(opaque) + triangles(glow);
    s[G_EXIT] = exit_end - village_end;
    draw_scene_after_corpses(world, view, opaque, glow);
    s[G_AFTER] = triangles(opaque) + triangles(glow) - exit_end;
    tally.no_area = no_area_triangles(opaque) + no_area_triangles(glow);
    if (lean) {
        // Again with the frame's closed shapes apart, as a lean frame draws
        // them with their far faces culled.
        MeshBatch open = make_mesh_batch(10), closed = make_mesh_batch(10), sprites = make_mesh_batch(10);
        open.closed_shapes = &closed;
        open.eye[0] = cam.eye.x, open.eye[1] = cam.eye.y, open.eye[2] = cam.eye.z;
        open.eye_reach = cam.near_reach;
        draw_scene_before_village(world, view, open, sprites);
        draw_village_pass(world, level, open, sprites, cam, planes, atm.density);
        draw_scene_before_creatures(world, view, open, sprites);
        draw_scene_after_corpses(world, view, open, sprites);
        tally.closed = triangles(closed);
    }
    return s;
}

uint64_t total(const Split& s) {
    uint64_t n = 0;
    for (uint64_t v : s) n += v;
    return n;
}

}  // namespace

int main() {
    WorldState world = make_scene_world("village");
    const LevelMeshCache level = build_level_geometry(world, world.objects, 0, false);
    const float yaw0 = world.player.yaw;
    constexpr int HEADINGS = 8;
    std::array<Split, HEADINGS> by_heading[2];
    std::array<WalkerTally, HEADINGS> tallies[2];
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < HEADINGS; ++k) {
            world.player.yaw = yaw0 + 0.785398f * float(k);
            by_heading[m][size_t(k)] = split_of(world, level, m == 1, tallies[m][size_t(k)]);
        }
    world.player.yaw = yaw0;
    std::printf("village objects pass, triangles by heading (0 = the start view), savings off / on\n");
    std::printf("%-20s", "group");
    for (int k = 0; k < HEADINGS; ++k) std::printf(" %13d", k);
    std::printf(" %13s\n", "mean");
    auto row = [&](const char* name, auto value) {
        std::printf("%-20s", name);
        uint64_t sum[2] = {0, 0};
        for (int k = 0; k < HEADINGS; ++k) {
            const uint64_t off = value(by_heading[0][size_t(k)]), on = value(by_heading[1][size_t(k)]);
            sum[0] += off, sum[1] += on;
            std::printf(" %6llu/%6llu", (unsigned long long)off, (unsigned long long)on);
        }
        std::printf(" %6llu/%6llu\n", (unsigned long long)(sum[0] / HEADINGS), (unsigned long long)(sum[1] / HEADINGS));
    };
    for (size_t g = 0; g < G_COUNT; ++g) row(GROUP_NAMES[g], [g](const Split& s) { return s[g]; });
    row("all", [](const Split& s) { return total(s); });
    std::printf("%-20s", "without area");
    for (int k = 0; k < HEADINGS; ++k)
        std::printf(" %6llu/%6llu", (unsigned long long)tallies[0][size_t(k)].no_area,
                    (unsigned long long)tallies[1][size_t(k)].no_area);
    std::printf("\n");
    std::printf("%-20s", "closed shapes");
    for (int k = 0; k < HEADINGS; ++k) std::printf(" %6s/%6llu", "", (unsigned long long)tallies[1][size_t(k)].closed);
    std::printf("\n");
    std::printf("%-20s", "walkers in view/far");
    for (int k = 0; k < HEADINGS; ++k)
        std::printf(" %6u/%6u", tallies[1][size_t(k)].drawn, tallies[1][size_t(k)].far);
    std::printf("\n");
    return 0;
}
