/*
 * Checks the cave connectivity test from both sides: a run of seeds must pass, and a good map
 * damaged in one place must be reported.
 */
#include <gtest/gtest.h>

#include "game/cave.h"
#include "game/rng.h"
#include "game/trails.h"

namespace {

TEST(Trails, TheFirstSixtyFourSeedsAreConnected) {
    EXPECT_TRUE(all_seeds_connected(1, 64));
}

TEST(Trails, AnEmptyRangeIsConnected) {
    EXPECT_TRUE(all_seeds_connected(5, 4));
    // A first seed above the last means no seeds, even at the top of the 64-bit range.
    EXPECT_TRUE(all_seeds_connected(UINT64_MAX, UINT64_MAX - 1));
}

TEST(Trails, BrokenMapsAreReported) {
    uint64_t rng = seed_random_state(9);
    const DepthMap good = generate_cave_layout(rng, BIOME_MARSH);
    // The undamaged map must pass first, or the reports below would prove nothing about the
    // damage.
    ASSERT_FALSE(is_map_broken(good));

    // A path cell on solid rock.
    DepthMap rock_path = good;
    size_t rock = 0;
    while (good.floor[rock] != 0) ++rock;
    rock_path.path[rock] = 1;
    EXPECT_TRUE(is_map_broken(rock_path));

    // A room whose centre the distance field never reached.
    DepthMap cut_off = good;
    const Room& last = good.rooms.back();
    size_t centre = static_cast<size_t>(last.x + last.w / 2) + 192u * static_cast<size_t>(last.y + last.h / 2);
    cut_off.distance[centre] = 65535;
    EXPECT_TRUE(is_map_broken(cut_off));
}

}  // namespace
