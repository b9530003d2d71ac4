/*
 * Fills the opaque and glow batches with the parts of the village that change from frame to frame.
 * draw_village packs its arguments into one SceneCall, then runs the level objects, the walkers,
 * the particles and last either the build plot or the tavern's own pass. draw_object_model serves
 * both the object pass and draw_village_object, so a model is built the same way through either.
 * The opaque batch's detail and material are shared state: the object and walker steps put the
 * detail back, and draw_village resets the material at its end.
 */
#include "models/village_scene.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_fixtures.h"
#include "models/village_models.h"
#include "models/village_parts.h"
#include "models/village_plot.h"
#include "models/village_reach.h"
#include "models/village_tavern_pass.h"

namespace {

// Holds references to the caller's world and batches, so it must not outlive the draw_village call
// that fills it. The fields are filled by position, so their order matters there. A null `counts`
// turns all counting off.
struct SceneCall {
    const WorldState& world;
    const LevelMeshCache& level;
    MeshBatch& opaque;
    MeshBatch& glow;
    float camera_x, camera_z;
    Vec3 right, up;
    float time;
    const FrustumPlanes& frustum;
    float simple_beyond;  // world units
    float far_detail;     // world units
    VillagePassCounts* counts;
};

// Triangles in both batches so far (finished meshes and the current one).
uint64_t batch_triangles(const MeshBatch& opaque, const MeshBatch& glow) {
    // A mesh that moves from the current index list to the finished ones between two readings
    // leaves the total unchanged, so a difference still shows just the triangles added.
    uint64_t n = (opaque.indices.size() + glow.indices.size()) / 3;
    for (const MeshBatch* b : {&opaque, &glow})
        for (const FinishedMesh& m : b->meshes) n += m.indices.size() / 3;
    return n;
}

// Adds what the batches gained since `before` to `into`, when counting.
void count_since(const SceneCall& c, uint64_t before, uint64_t& into) {
    if (c.counts) into += batch_triangles(c.opaque, c.glow) - before;
}
// Without counts the 0 is never used, because count_since then does nothing, and the walk over the
// finished meshes is spared.
uint64_t count_start(const SceneCall& c) { return c.counts ? batch_triangles(c.opaque, c.glow) : 0; }

float ground_distance(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

// Builds object i at the batch's detail as it stands (a far model at
// SIMPLE_MODEL_DETAIL).
void draw_object_model(const WorldState& world, const LevelMeshCache& level, size_t i, MeshBatch& opaque,
                       MeshBatch& glow, float camera_x, float camera_z, Vec3 right, Vec3 up, float time, bool far) {
    const LevelObject& o = world.objects[i];
    // The object's second map coordinate is the scene's z.
    const float x = o.x, z = o.y;
    const uint64_t saved_detail = opaque.detail;
    if (far) opaque.detail = SIMPLE_MODEL_DETAIL;
    VillageObjectCall call{world.map, opaque, glow, {}, uint32_t(i), o.variant, 0.0f, camera_x, camera_z, time, far};
    // The 0.2 lifts the model above the bare light of its place. draw_walkers adds the same
    // amount, so figures and models match.
    call.frame.light = light_at(world.map, level.lights, x, z) + 0.2f;
    // Set before face_object, which gets only the frame and the tavern flag to work out the facing
    // from.
    call.frame.position = {x, ground_height(world.map, x, z), z};
    call.frame.camera_right = right;
    call.frame.camera_up = up;
    // Measured from +x towards +z: a camera straight along +z from the foot gives a quarter turn,
    // about 1.57.
    call.viewer_angle = std::atan2(camera_z - z, camera_x - x);
    face_object(call.frame, world.village.in_tavern != 0);
    switch (o.kind) {
    case OBJECT_ELDER: draw_elder_tree(call); break;
    case OBJECT_FORGE: draw_forge_station(call); break;
    case OBJECT_OVEN: draw_oven_station(call); break;
    case OBJECT_POST: draw_post_station(call); break;
    case OBJECT_YARD_PIECE: draw_mushroom_house(call); break;
    case OBJECT_VILLAGE_FOLK: draw_village_folk(call); break;
    case OBJECT_FIXTURE: draw_village_fixture(call); break;
    default: break;
    }
    opaque.detail = saved_detail;
}

void draw_objects(const SceneCall& c) {
    const auto& objects = c.world.objects;
    for (size_t i = 0; i < objects.size(); ++i) {
        const LevelObject& o = objects[i];
        if (o.kind < OBJECT_ELDER || o.kind > OBJECT_FIXTURE) continue;
        // The object's second map coordinate is the scene's z.
        const float x = o.x, z = o.y;
        if (!village_point_in_reach(x - c.camera_x, z - c.camera_z)) continue;
        const VillageModelReach reach = village_model_reach(o.kind, o.variant);
        const float foot = ground_height(c.world.map, x, z);
        // For the Elder's tree (lift 6.3, radius 7.9) the sphere runs from 1.6 below the foot to
        // 14.2 above it.
        if (!sphere_in_frustum({x, foot + reach.lift, z}, reach.radius, c.frustum)) continue;
        const uint64_t before = count_start(c);
        const float d = ground_distance(x - c.camera_x, z - c.camera_z);
        // The second test asks whether even the nearest edge of the model is beyond far_detail.
        // With far_detail 20 and the Elder's tree (ground 3.6), a foot at 23 stays detailed (19.4)
        // and one at 24 turns simple (20.4).
        const bool far = d > c.simple_beyond || d - reach.ground > c.far_detail;
        draw_object_model(c.world, c.level, i, c.opaque, c.glow, c.camera_x, c.camera_z, c.right, c.up, c.time, far);
        if (c.counts && i < c.counts->objects.size()) count_since(c, before, c.counts->objects[i]);
    }
}

void draw_walkers(const SceneCall& c) {
    const uint64_t saved_detail = c.opaque.detail;
    const auto& walkers = c.world.village.villagers;
    for (size_t i = 0; i < walkers.size(); ++i) {
        const Villager& w = walkers[i];
        const float d = ground_distance(w.x - c.camera_x, w.z - c.camera_z);
        // The negated less-than also skips a walker whose distance is NaN.
        if (!(d < VILLAGE_DRAW_DISTANCE)) continue;
        const float y = ground_height(c.world.map, w.x, w.z);
        if (!sphere_in_frustum({w.x, y + WALKER_CULL_LIFT, w.z}, WALKER_CULL_RADIUS, c.frustum)) continue;
        c.opaque.detail = walker_detail(d);
        const float light = light_at(c.world.map, c.level.lights, w.x, w.z) + 0.2f;
        const bool far = d - WALKER_FIGURE_REACH > c.far_detail;
        // `far` adds 0 or 1, so walkers_far is always a part of walkers_drawn.
        if (c.counts) ++c.counts->walkers_drawn, c.counts->walkers_far += far;
        draw_walker(c.opaque, c.glow, w, uint32_t(i), y, light, c.time, c.right, c.up, far);
    }
    c.opaque.detail = saved_detail;
}

// Particles get no distance or view test. Kind 0 is a small pale core in a wider tinted halo;
// other kinds shrink and fade with k, the share of life left.
void draw_particles(const SceneCall& c) {
    for (const VillageParticle& p : c.world.village.village_particles) {
        const Vec3 at{p.x, p.y, p.z};
        if (p.kind == 0) {
            add_billboard(c.glow, at, 0.12f, rgb(1.0f, 0.961f, 0.824f), c.right, c.up, true);
            add_billboard(c.glow, at, 0.55f, rgb(p.red, p.green, p.blue, 0.35f), c.right, c.up, true);
            continue;
        }
        // A spark with no life span at all counts as burnt out.
        const float k = p.max_life > 0.0f ? std::clamp(p.life / p.max_life, 0.0f, 1.0f) : 0.0f;
        const float s = p.size;
        // Swings between 0.3 and 1.0. The position in the phase keeps neighbouring sparks out of
        // step, and sizes of 1 or more stay steady.
        const float flicker = s < 1.0f ? 0.65f + 0.35f * std::sin(13.0f * p.x + 7.0f * p.z + 31.0f * c.time) : 1.0f;
        // Opacity holds until k falls below about 0.71, then fades. At k = 0.5 the sprite has
        // 0.775 of its size and, before flicker, 0.7 opacity.
        add_billboard(c.glow, at, (0.55f + 0.45f * k) * s,
                      rgb(0.45f + 0.55f * p.red, 0.45f + 0.55f * p.green, 0.45f + 0.55f * p.blue,
                          flicker * std::min(1.4f * k, 1.0f)),
                      c.right, c.up, true);
        if (s > 0.08f && s < 1.0f)
            add_billboard(c.glow, at, 4.0f * s, rgb(p.red, p.green, p.blue, 0.3f * k), c.right, c.up, true);
    }
}

}  // namespace

void draw_village_object(const WorldState& world, const LevelMeshCache& level, size_t index, MeshBatch& opaque,
                         MeshBatch& glow, float camera_x, float camera_z, Vec3 camera_right, Vec3 camera_up,
                         float time, bool far) {
    if (index < world.objects.size())
        draw_object_model(world, level, index, opaque, glow, camera_x, camera_z, camera_right, camera_up, time, far);
}

// The bounds belong to the coarser step: exactly 6 gives 7 and exactly 12 gives 5.
uint64_t walker_detail(float distance) {
    if (distance < 6.0f) return 10;
    if (distance < 12.0f) return 7;
    return 5;
}

bool village_point_in_reach(float dx, float dz) { return ground_distance(dx, dz) < VILLAGE_DRAW_DISTANCE; }

void draw_village(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                  float camera_x, float camera_z, Vec3 camera_right, Vec3 camera_up, float time,
                  const FrustumPlanes& frustum, float simple_beyond, float far_detail,
                  VillagePassCounts* counts) {
    const SceneCall call{world, level, opaque, glow, camera_x, camera_z, camera_right, camera_up, time, frustum,
                         simple_beyond, far_detail, counts};
    // Objects are counted one by one inside the pass, so no total is taken here as for the later
    // steps.
    draw_objects(call);
    uint64_t before = count_start(call);
    draw_walkers(call);
    if (counts) count_since(call, before, counts->walkers);
    before = count_start(call);
    draw_particles(call);
    if (counts) count_since(call, before, counts->particles);
    before = count_start(call);
    // Just one of the two runs, and `plot` receives the triangles of whichever it was.
    if (!world.village.in_tavern) draw_build_plot(world, level, opaque, glow, camera_x, camera_z, time, camera_right, camera_up);
    else draw_tavern_pass(world.map, level.lights, level.flame_points, opaque, glow, time, camera_right, camera_up);
    if (counts) count_since(call, before, counts->plot);
    opaque.material = SURFACE_PLAIN;
}
