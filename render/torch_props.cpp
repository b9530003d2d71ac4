// Torch posts outdoors, wall torches and their smoke indoors.
#include "render/torch_props.h"

#include <cmath>

#include "game/terrain.h"
#include "game/world.h"
#include "mesh/frustum.h"
#include "mesh/primitives.h"

namespace {

constexpr float WALL_OFFSET = 0.22f;    // world units towards −z from the point
constexpr float SMOKE_NEAR = 144.0f;    // squared world units: smoke within 12
constexpr uint64_t TORCH_LATHE_DETAIL = 12;
// Far posts: the rounded boxes plain.
constexpr uint64_t SIMPLE_PROP_DETAIL = 5;

Colour bytes(int r, int g, int b) { return Colour{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The post stands 1.5 units above ground g. Its arm spans x - 0.02 to x + 0.26 and carries the
// head at x + 0.24; the flame starts inside the head, at g + 1.26, so the two must move together.
void draw_post(float x, float z, float g, uint32_t i, const FlameContext& flames, MeshBatch& opaque, MeshBatch& glow) {
    const Colour wood = bytes(60, 44, 32);
    add_rounded_box(opaque, {x, g + 0.75f, z}, {0.04f, 0, 0}, {0, 0.75f, 0}, {0, 0, 0.04f}, wood, 0.6f, 0.0f);
    add_rounded_box(opaque, {x + 0.12f, g + 1.45f, z}, {0.14f, 0, 0}, {0, 0.03f, 0}, {0, 0, 0.03f}, wood, 0.6f, 0.0f);
    add_rounded_box(opaque, {x + 0.24f, g + 1.28f, z}, {0.07f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.07f}, bytes(255, 190, 90),
                    1.0f, 0.9f);
    draw_flames(flames, glow, {x + 0.24f, g + 1.26f, z}, 0.09f, torch_flame_phase(i));
}

void draw_wall_torch(float x, float z, uint32_t i, const FlameContext& flames, MeshBatch& opaque, MeshBatch& glow) {
    const float zw = z - WALL_OFFSET;
    const Colour iron = bytes(91, 73, 61), rim = bytes(161, 112, 64);
    // Kept so that the lathe detail set below doesn't leak into whatever the caller adds next.
    const uint64_t detail = opaque.detail;
    opaque.material = SURFACE_METAL;
    add_rounded_box(opaque, {x, 1.3f, zw}, {0.059f, 0, 0}, {0, 0.16f, 0}, {0, 0, 0.042f}, iron, 0.7f, 0.0f);
    opaque.detail = TORCH_LATHE_DETAIL;
    const LathePoint cup[2] = {{0.065f, 0}, {0.133f, 0.105f}};
    // Running in to a radius of 0.001 closes the cup with an almost flat lid.
    const LathePoint cup_top[2] = {{0.133f, 0.105f}, {0.001f, 0.106f}};
    const LathePoint ring[2] = {{0.135f, 0}, {0.135f, 0.02f}};
    const LathePoint ring_top[2] = {{0.135f, 0.02f}, {0.001f, 0.021f}};
    add_lathe(opaque, {x, 1.38f, zw}, WORLD_UP, cup, iron, 0.85f, 0.02f);
    add_lathe(opaque, {x, 1.38f, zw}, WORLD_UP, cup_top, iron, 0.85f, 0.02f);
    opaque.material = SURFACE_PLAIN;  // the rim is plain
    add_lathe(opaque, {x, 1.485f, zw}, WORLD_UP, ring, rim, 0.9f, 0.06f);
    add_lathe(opaque, {x, 1.485f, zw}, WORLD_UP, ring_top, rim, 0.9f, 0.06f);
    opaque.detail = detail;
    draw_flames(flames, glow, {x, 1.52f, zw}, 0.11f, torch_flame_phase(i));
}

}  // namespace

// Puffs need no stored state, as time alone gives their phase p, from 0 up to 1. Torch 2, puff 1
// at time 10 gives e = 0.74 + 5.1 + 0.5 = 6.34, so p = 0.34, height 1.807 and alpha 0.0792. Alpha
// falls to 0 as p nears 1, which hides the jump back to the start. Two puffs of one torch are half
// a cycle apart.
SmokePuff torch_smoke(uint32_t torch, uint32_t puff, float time) {
    const float e = 0.37f * float(torch) + 0.51f * time + 0.5f * float(puff);
    const float p = e - std::floor(e);
    const float sway = 0.075f * p * std::sin(float(torch) + 4.0f * p);
    return {p, sway, 1.62f + 0.55f * p, 0.1f + 0.18f * p, 0.12f * (1.0f - p)};
}

void draw_torch_props(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow) {
    const bool outdoor = is_outdoor(world.map);
    const FlameContext flames{view.time, view.right, view.up};
    const Colour smoke = bytes(151, 114, 88);
    for (size_t n = 0; n < world.map.torches.size(); ++n) {
        const uint32_t i = uint32_t(n);
        const float x = world.map.torches[n].x, z = world.map.torches[n].y;
        const float dx = x - view.eye.x, dz = z - view.eye.z;
        // Written as a negated test so that a NaN distance is skipped too.
        if (!(std::sqrt(dx * dx + dz * dz) < view.reach)) continue;
        if (outdoor) {
            const float g = ground_height(world.map, x, z);
            // Without planes no post is culled by view.
            if (view.planes && !sphere_in_frustum({x + POST_CULL_OFFSET, g + POST_CULL_LIFT, z}, POST_CULL_RADIUS,
                                                  *view.planes))
                continue;
            const uint64_t detail = opaque.detail;
            // POST_REACH is taken off so that the post's nearest part, not its centre, decides the
            // detail.
            if (std::sqrt(dx * dx + dz * dz) - POST_REACH > view.far_detail) opaque.detail = SIMPLE_PROP_DETAIL;
            draw_post(x, z, g, i, flames, opaque, glow);
            opaque.detail = detail;
            continue;
        }
        draw_wall_torch(x, z, i, flames, opaque, glow);
        if (!(dx * dx + dz * dz < SMOKE_NEAR)) continue;
        for (uint32_t k = 0; k < 2; ++k) {
            const SmokePuff s = torch_smoke(i, k, view.time);
            // Sway follows the view's right vector, so the smoke drifts sideways on screen from
            // any angle.
            add_billboard(glow, Vec3{x, s.height, z - WALL_OFFSET} + s.sway * view.right, s.half_size,
                          Colour{smoke.r, smoke.g, smoke.b, s.alpha}, view.right, view.up, false);
        }
    }
}
