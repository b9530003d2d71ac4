// Steady frames of the combat steps allocate nothing: bolts flying and
// striking walls, particles bursting and dying, rings coming and going,
// torch embers; counted by this binary's operator new.
#include <gtest/gtest.h>

#include <cmath>

#include "game/particles.h"
#include "game/projectiles.h"
#include "tests/game/combat_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

void combat_frame(WorldState& w, int frame) {
    const float dt = 1.0f / 60.0f;
    if (frame % 4 == 0) {
        const float a = TAU * draw_random_unit(w.rng);
        spawn_soul_bolt(w, 10.0f, 12.0f, 14.0f * std::cos(a), 14.0f * std::sin(a), 8.0f);
    }
    if (frame % 9 == 0) push_spell_effect(w, 10.0f, 10.0f, 3.0f, 0.4f, 9);
    if (frame % 3 == 0) spawn_particles(w, 12.0f, 14.0f, 30, colour_from_bytes(200, 100, 50), 4.0f, 1);
    step_projectiles(w, dt);
    step_particles(w.particles, dt);
    age_effect_rings(w.rings, dt);
    remove_finished_rings(w.rings);
    spawn_torch_embers(w, dt);
}

TEST(CombatFrames, SteadyFramesAllocateNothing) {
    WorldState w = combat_hall(12);
    w.map.torches = {Vec2{6.0f, 2.2f}, Vec2{20.0f, 2.2f}};
    w.particles.reserve(PARTICLE_LIMIT + 64);
    w.projectiles.reserve(64);
    w.rings.reserve(64);
    for (int frame = 0; frame < 600; ++frame) combat_frame(w, frame);
    const size_t before = heap_allocations();
    for (int frame = 600; frame < 1200; ++frame) combat_frame(w, frame);
    EXPECT_EQ(heap_allocations() - before, 0u);
    EXPECT_FALSE(w.particles.empty());
    EXPECT_FALSE(w.projectiles.empty());
}

}  // namespace
