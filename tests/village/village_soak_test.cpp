// Half an hour of village life at 60 steps a second, a raid included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world.h"
#include "village_fixture.h"
#include "village_world_stand_in.h"
#include "village/village_raid.h"
#include "village/village_tick.h"

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr int STEPS_A_MINUTE = 60 * 60;

// Adds up capacity, not size: a vector keeps its storage when elements leave, so only capacity
// shows a list that once grew and never gave memory back.
size_t held_bytes(const WorldState& world) {
    size_t bytes = world.village.villagers.capacity() * sizeof(Villager) +
                   world.village.village_particles.capacity() * sizeof(VillageParticle) +
                   world.particles.capacity() * sizeof(Particle) +
                   world.floating_texts.capacity() * sizeof(FloatingText) +
                   world.projectiles.capacity() * sizeof(Projectile) + world.creatures.capacity() * sizeof(Creature) +
                   world.sounds.capacity() * sizeof(SoundEvent);
    // The characters of a string are not covered by sizeof(FloatingText) once they move to the
    // heap, so their capacity is added.
    for (const FloatingText& t : world.floating_texts) bytes += t.text.capacity();
    return bytes;
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

TEST(VillageSoak, ThirtyMinutesWithARaid) {
    WorldState world = village_world(21);
    stand_at(world, 60.5f, 50.5f, 0.0f);
    world.village.quest = 3;  // The Hollow Raid: three waves
    world.village.q_active = 1;
    const size_t figures = world.village.villagers.size();

    size_t bytes_at_ten = 0, peak_fireworks = 0, peak_texts = 0;
    // Latched, because the toast is lost once another message replaces it.
    bool raid_held = false;
    uint32_t creatures_met = 0;
    for (int step = 0; step < 30 * STEPS_A_MINUTE; ++step) {
        // Step 7,200, two minutes in, so the raid has eight minutes to finish and settle before
        // the memory baseline is taken.
        if (step == 2 * STEPS_A_MINUTE) start_raid(world);
        world.prompt.reset();
        village_tick(world, DT, false);
        creatures_met = std::max<uint32_t>(creatures_met, uint32_t(world.creatures.size()));
        if (world.toast == "Dadaziriv holds! Speak with the Elder.") raid_held = true;
        step_world_stand_in(world, DT);
        peak_fireworks = std::max(peak_fireworks, world.village.village_particles.size());
        peak_texts = std::max(peak_texts, world.floating_texts.size());
        // The baseline waits for step 36,000 so that the lists have had time to reach their
        // working capacity, the raid included.
        if (step == 10 * STEPS_A_MINUTE) bytes_at_ten = held_bytes(world);
        // The peaks above are sampled each step; the full scan below runs twice a simulated
        // second, 3,600 times in all.
        if (step % 30 != 0) continue;

        ASSERT_EQ(world.village.villagers.size(), figures);
        for (const Villager& v : world.village.villagers) {
            ASSERT_TRUE(finite(v.x) && finite(v.z) && finite(v.yaw) && finite(v.target_x) && finite(v.target_z) &&
                        finite(v.walk_phase))
                << "step " << step;
            // Open ground, or the rim of a tree's cell outside its trunk.
            ASSERT_FALSE(cell_blocks_sight(world.map, v.x, v.z)) << "in a wall at " << v.x << "," << v.z;
        }
        for (const VillageParticle& p : world.village.village_particles)
            ASSERT_TRUE(finite(p.x) && finite(p.y) && finite(p.z) && finite(p.vy)) << "step " << step;
        ASSERT_TRUE(finite(world.player.player_pos.x) && finite(world.player.player_pos.y));
    }

    EXPECT_TRUE(raid_held);
    EXPECT_GE(creatures_met, 5u);
    // No wave is left running, and the quest has counted the three waves it asked for.
    EXPECT_EQ(world.village.raid_wave, 0u);
    EXPECT_EQ(world.village.q_prog, 3u);
    EXPECT_GT(world.village.bonks, 0u);
    EXPECT_GT(peak_fireworks, 0u);
    // The speech bubble limit of three must hold over the whole run, not just at the end.
    EXPECT_LE(peak_texts, 3u);
    EXPECT_LE(peak_fireworks, 4000u);
    // Memory flat: what the lists hold after 30 minutes is no more than a
    // little above what they held after ten.
    EXPECT_LE(held_bytes(world), bytes_at_ten + 64 * 1024) << bytes_at_ten;
}
