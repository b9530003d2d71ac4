/*
 * Gates and configures the village draw: the shorter overload passes on the cache's level and
 * batches, and the longer one turns the fog density into detail distances before handing
 * everything to draw_village.
 */
#include "render/village_pass.h"

#include "game/world.h"
#include "models/village_scene.h"
#include "render/detail_distances.h"
#include "render/frame_camera.h"
#include "render/render_cache.h"

void draw_village_pass(const WorldState& world, RenderCache& rc, const FrameCamera& camera,
                       const FrustumPlanes& planes, float fog_density) {
    if (!rc.level) return;
    draw_village_pass(world, *rc.level, rc.opaque, rc.glow, camera, planes, fog_density);
}

void draw_village_pass(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                       const FrameCamera& camera, const FrustumPlanes& planes, float fog_density,
                       VillagePassCounts* counts) {
    if (!world.in_village) return;
    const bool lean = fog_density > 0.0f;
    // Without fog density both distances become 1e30, far beyond the scene, so distance simplifies
    // nothing.
    const float simple_beyond = lean ? village_simple_beyond(fog_density) : 1e30f;
    const float far_detail = lean ? far_detail_distance(fog_density) : 1e30f;
    draw_village(world, level, opaque, glow, camera.eye.x, camera.eye.z, camera.right, camera.up, world.clock,
                 planes, simple_beyond, far_detail, counts);
}
