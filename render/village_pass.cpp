#include "render/village_pass.h"

#include "game/world.h"
#include "models/village_scene.h"
#include "render/detail_distances.h"
#include "render/frame_camera.h"
#include "render/render_cache.h"

void draw_village_pass(const WorldState& world, RenderCache& rc, const FrameCamera& camera,
                       const FrustumPlanes& planes, float fog_density) {
    if (!world.in_village || !rc.level) return;
    const float simple_beyond = fog_density > 0.0f ? village_simple_beyond(fog_density) : 1e30f;
    draw_village(world, *rc.level, rc.opaque, rc.glow, camera.eye.x, camera.eye.z, camera.right, camera.up,
                 world.clock, planes, simple_beyond);
}
