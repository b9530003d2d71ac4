// Choosing a frame's lights touches no heap, however many lights and glowing
// projectiles the place holds (this binary counts every operator new).
#include <gtest/gtest.h>

#include <vector>

#include "game/depth_map.h"
#include "game/world.h"
#include "render/scene_lighting.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(LightAllocations, GatheringTheFramesLightsAllocatesNothing) {
    WorldState world;
    world.map = new_map_grid(1);
    std::vector<PointLight> lights;
    for (int i = 0; i < 60; ++i) lights.push_back({float(40 + i % 10), float(40 + i / 10), 6, 1});
    for (int i = 0; i < 12; ++i) {
        Projectile p;
        p.x = 40.0f + float(i);
        p.y = 45.0f;
        p.look = uint8_t(1 + i % 4);  // all glowing
        world.projectiles.push_back(p);
    }
    const size_t before = heap_allocations();
    LightUniforms u{};
    for (int frame = 0; frame < 30; ++frame)
        u = gather_light_uniforms(world, lights, Vec3{44.5f, 1, 44.0f}, 0.1f * float(frame));
    EXPECT_EQ(heap_allocations() - before, 0u);
    // The eight fixed and four moving slots are all filled, so the work was done.
    EXPECT_GT(u.fixed_pos[4 * FIXED_LIGHT_SLOTS - 1], 0.0f);
    EXPECT_GT(u.moving_pos[4 * MOVING_LIGHT_SLOTS - 1], 0.0f);
}

}  // namespace
