/*
 * Covers the tavern from two sides: going in and out, and drinking at the bar. The room tests
 * start from a fixture village, enter, and read the map, objects and goblins that entering put
 * into the same world state. The drink tests need no village: they buy in a bare WorldState and
 * check the player's souls, health and brew bits along with tipsiness and the toast. The mystery
 * mug is tried with many seeds, because its result is drawn at random.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <string_view>

#include "game/rng.h"
#include "game/world.h"
#include "village_fixture.h"
#include "village/village_tables.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"

TEST(Tavern, EnteringBuildsTheRoomItsFolkAndGoblins) {
    WorldState world = village_world();
    // Leftover particles from outdoors, so that the empty list checked below proves entering
    // cleared them.
    world.village.village_particles.resize(5);
    enter_tavern(world);
    EXPECT_EQ(world.village.in_tavern, 1);
    EXPECT_TRUE(is_tavern_interior(world.map));
    EXPECT_FALSE(is_outdoor(world.map));
    EXPECT_EQ(world.map.seed, TAVERN_MAP_SEED);
    ASSERT_EQ(world.objects.size(), 14u);
    EXPECT_EQ(world.objects[0].variant, 7);
    EXPECT_EQ(world.objects[10].kind, OBJECT_VILLAGE_FOLK);
    EXPECT_EQ(world.objects[10].variant, 11);
    EXPECT_EQ(world.objects[13].variant, 14);
    ASSERT_EQ(world.village.villagers.size(), 10u);
    for (const Villager& g : world.village.villagers) {
        EXPECT_EQ(g.goblin, 1);
        EXPECT_TRUE(box_is_free(world.map, g.x, g.z, 0.3f));
    }
    EXPECT_TRUE(world.village.village_particles.empty());
    EXPECT_EQ(world.player.player_pos, (Vec2{49.5f, 50.8f}));
    EXPECT_FLOAT_EQ(world.player.yaw, -1.5707963f);
    EXPECT_EQ(world.toast, "The Grinning Goblin. Smoke, song, and something bubbling behind the bar.");
    // The bar, a table and the stairs block; the floor between is open.
    EXPECT_FALSE(cell_is_open(world.map, 49, 40));
    EXPECT_FALSE(cell_is_open(world.map, 46, 44));
    EXPECT_FALSE(cell_is_open(world.map, 59, 45));
    EXPECT_TRUE(cell_is_open(world.map, 49, 50));
    // The distance field must already belong to the new room: this floor cell has been reached by
    // it.
    EXPECT_NE(world.map.distance[cell_index(49, 46)], DISTANCE_UNREACHED);

    // Goblins light sparklers, not rockets, in here.
    for (int i = 0; i < 60 * 30; ++i) village_tick(world, 1.0f / 60.0f, false);
    // Whatever still burns after 1,800 ticks, thirty seconds, must be kind 1.
    for (const VillageParticle& p : world.village.village_particles) EXPECT_EQ(p.kind, 1);

    leave_tavern(world);
    EXPECT_EQ(world.village.in_tavern, 0);
    EXPECT_FALSE(is_tavern_interior(world.map));
    EXPECT_EQ(world.objects.size(), 35u);
    EXPECT_EQ(world.player.player_pos, (Vec2{25.0f, 64.6f}));
    EXPECT_FLOAT_EQ(world.player.yaw, -0.49f);
}

TEST(Brews, PricesEffectsAndTipsiness) {
    struct Case {
        uint8_t brew;
        uint32_t souls;
        bool bought;
        uint32_t souls_after;
        float health_after, max_health_after;
        float tipsiness;
        const char* toast;
    };
    const Case cases[] = {
        {0, 45, true, 0, 100.0f, 100.0f, 10.0f, "Swamp Grog goes down warm."},  // the exact price
        {0, 44, false, 44, 100.0f, 100.0f, 0.0f, ""},                           // one short
        {1, 60, true, 10, 140.0f, 140.0f, 10.0f, "Troll-Blood Tonic goes down warm."},
        {3, 55, true, 0, 100.0f, 100.0f, 10.0f, "Lucky Stout goes down warm."},
        {5, 999, false, 999, 100.0f, 100.0f, 0.0f, ""},                         // no such brew
    };
    for (const Case& c : cases) {
        // A default player has 100 health of 100, which is why the 20 healed by Swamp Grog does
        // not show in its row, while the tonic's row reaches 140.
        WorldState world;
        world.player.souls = c.souls;
        EXPECT_EQ(buy_brew(world, c.brew), c.bought) << int(c.brew);
        EXPECT_EQ(world.player.souls, c.souls_after);
        EXPECT_EQ(world.player.health, c.health_after);
        EXPECT_EQ(world.player.max_health, c.max_health_after);
        EXPECT_EQ(world.village.tipsiness, c.tipsiness);
        EXPECT_EQ(world.toast, c.toast);
        // Brews are kept as bits, so Lucky Stout, number 3, gives 8; a refused purchase must leave
        // the set empty.
        EXPECT_EQ(world.player.brew, c.bought ? 1 << c.brew : 0);
    }
}

TEST(Brews, TheDrinkHealsTwentyAndTheSameBrewTwiceCostsTwice) {
    WorldState world;
    world.player.souls = 100;
    world.player.health = 50.0f;
    ASSERT_TRUE(buy_brew(world, 2));
    ASSERT_TRUE(buy_brew(world, 2));
    EXPECT_EQ(world.player.souls, 20u);
    // Brew 2 sets bit 2, value 4, and setting it again changes nothing. The price of 40, the 20
    // health and the 10 tipsiness still count twice.
    EXPECT_EQ(world.player.brew, 4);
    EXPECT_EQ(world.player.health, 90.0f);
    EXPECT_EQ(world.village.tipsiness, 20.0f);
}

TEST(Brews, TheMysteryMugTurnsOutToBeOneOfTheFour) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        WorldState world;
        world.rng = seed * 7919;
        world.player.souls = 25;
        ASSERT_TRUE(buy_brew(world, 4));
        EXPECT_EQ(world.player.souls, 0u);
        EXPECT_EQ(std::bitset<8>(world.player.brew).count(), 1u);
        // One bit, and below 16: the mug resolves to brew 0, 1, 2 or 3 and leaves no bit of its
        // own.
        EXPECT_LT(world.player.brew, 16);
        EXPECT_EQ(world.village.tipsiness, 30.0f);
        // Finds the number of the single set bit, so 4 gives 2, to look up the name the toast must
        // mention.
        int d = 0;
        while (!(world.player.brew & (1 << d))) ++d;
        EXPECT_EQ(world.toast, "The Mystery Mug was... " + std::string(BREWS[d].name) + "! The room tilts.");
    }
}

// The Mystery Mug is each of the four brews a quarter of the time, the Lucky
// Stout (the last) included: 4,000 mugs over 40 seeded worlds, each bought
// afresh. Measured: Swamp Grog 0.2477, Troll-Blood Tonic 0.2525, Quickfoot
// Fizz 0.2420, Lucky Stout 0.2577; a draw over three brews would give the
// Stout none and the others a third each, outside 0.25 ± 0.05.
TEST(Brews, TheMysteryMugIsEachBrewAQuarterOfTheTime) {
    std::array<int, 4> drunk{};
    int mugs = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        WorldState world;
        // Seeded once per world; the hundred mugs then draw on from the same state.
        world.rng = seed_random_state(seed);
        for (int i = 0; i < 100; ++i) {
            // Without this reset the bits of earlier mugs would pile up and the one-bit check
            // would fail; the souls are refilled to the exact price.
            world.player.brew = 0;
            world.player.souls = 25;
            ASSERT_TRUE(buy_brew(world, 4));
            ASSERT_EQ(std::bitset<8>(world.player.brew).count(), 1u) << "seed " << seed;
            ASSERT_LT(world.player.brew, 16) << "seed " << seed;
            int d = 0;
            while (!(world.player.brew & (1 << d))) ++d;
            drunk[d] += 1;
            ++mugs;
        }
    }
    for (int d = 0; d < 4; ++d) {
        const double share = static_cast<double>(drunk[d]) / mugs;
        const std::string_view name = BREWS[d].name;
        std::printf("%.*s: %.4f of %d mugs\n", static_cast<int>(name.size()), name.data(), share, mugs);
        // With 4,000 draws the standard deviation of a share is about 0.007, so the band of 0.05
        // is some seven times wider than chance.
        EXPECT_NEAR(share, 0.25, 0.05) << name;
    }
}

TEST(Brews, TrollBloodGrowsHealthByTheNewMaximumThenHealsTwenty) {
    struct Case {
        uint8_t brew;
        float health;           // before, the maximum being 100 − 15 a Glass Blade stack, at least 30
        uint8_t glass_blades;
        float health_after, max_after;
    };
    const Case cases[] = {
        {1, 100.0f, 0, 140.0f, 140.0f},  // full: +40 with the maximum, the 20 capped
        {1, 50.0f, 0, 110.0f, 140.0f},   // 50 + 40 + 20
        {1, 10.0f, 5, 65.0f, 65.0f},     // from 30 (held up) to 100 − 75 + 40: +35, +20 capped at 65
        {0, 10.0f, 6, 30.0f, 30.0f},     // Swamp Grog: 100 − 90 is held at 30; 10 + 20
    };
    for (const Case& c : cases) {
        WorldState world;
        world.player.souls = 100;
        world.player.boons[14] = c.glass_blades;  // Glass Blade
        // The maximum must match the blades beforehand, since the growth is measured from it: five
        // stacks give 25, held at 30, and the tonic's new maximum of 65 is then a gain of 35.
        world.player.max_health = std::max(30.0f, 100.0f - 15.0f * float(c.glass_blades));
        world.player.health = c.health;
        ASSERT_TRUE(buy_brew(world, c.brew));
        EXPECT_EQ(world.player.max_health, c.max_after) << c.health << " " << int(c.glass_blades);
        EXPECT_EQ(world.player.health, c.health_after) << c.health << " " << int(c.glass_blades);
    }
}

TEST(Tavern, TablesStandOnTheirCellsAndTheFolkOnTheFloor) {
    WorldState world = village_world();
    enter_tavern(world);
    size_t tables = 0;
    for (const LevelObject& o : world.objects) {
        // An object's y is its place on the ground's second axis, so it gives the row.
        const int32_t column = cell_of(o.x), row = cell_of(o.y);
        if (o.kind == 11 && o.variant == 8) {
            ++tables;
            EXPECT_FALSE(cell_is_open(world.map, column, row)) << o.x << "," << o.y;  // one on each table cell
        }
        if (o.kind == 10 && o.variant != 11) {
            EXPECT_TRUE(box_is_free(world.map, o.x, o.y, 0.3f)) << int(o.variant);
        }
        if (o.kind == 10 && o.variant == 11) {
            EXPECT_EQ(row, 39);  // behind the bar of row 40
            EXPECT_TRUE(cell_is_open(world.map, column, row));
        }
    }
    // The checks above would pass with no table present; the count rules that out.
    EXPECT_EQ(tables, 6u);
}
