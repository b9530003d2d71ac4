/*
 * Exercises felling trees and splitting boulders, the naming of weapons, and what the player keeps
 * on coming home. Felling tests start from a freshly laid out village, aim at a pillar (a tree or
 * boulder standing in a closed cell) and call fell_or_split as a swing would. They then read the
 * results from the world: floor cells, the running hit count, the list of felled spots, materials,
 * sparks and toasts. The homecoming test dirties a world by hand before return_home and checks
 * what is restored, cleared or kept. Tests share no state, since each case builds its own world or
 * player.
 */
#include <gtest/gtest.h>

#include "game/world.h"
#include "village_fixture.h"
#include "village/village_home.h"
#include "village/village_tables.h"

namespace {

constexpr float REACH = 2.2f;   // world units
constexpr float ARC = 1.6f;     // radians

// Swings from the spot's own standing place and yaw, not from the player's position. The weapon is
// still taken from the world's player, so a test must set it before calling this.
void strike(WorldState& world, const PillarSpot& spot) {
    fell_or_split(world, spot.stand_x, spot.stand_z, spot.yaw, REACH, ARC);
}

}  // namespace

TEST(Felling, TheGreataxeFellsTreesAndSplitsBoulders) {
    struct Case {
        bool boulder;
        int strikes;
        int item;
        uint32_t gain;
        const char* text;
    };
    // A tree gives way on the third strike and yields 3 Wood; a boulder takes four and yields 2
    // Stone.
    const Case cases[] = {{false, 3, ITEM_WOOD, 3, "+3 Wood"}, {true, 4, ITEM_STONE, 2, "+2 Stone"}};
    for (const Case& c : cases) {
        WorldState world = village_world();
        world.player.weapon = FELLING_WEAPON;
        const std::optional<PillarSpot> spot = find_pillar(world, c.boulder);
        ASSERT_TRUE(spot);
        stand_at(world, spot->stand_x, spot->stand_z, spot->yaw);
        // Taken before the first strike, so the later check shows that the whole series raised the
        // revision once, not once per strike.
        const int32_t revision = world.map.revision;
        const size_t index = cell_index(spot->column, spot->row);
        // Runs all strikes but the last: two on a tree, three on a boulder. The felling strike is
        // checked apart because it opens the cell and resets the hit count that this loop watches
        // growing.
        for (int i = 1; i < c.strikes; ++i) {
            strike(world, *spot);
            EXPECT_EQ(world.village.last_hit.column, spot->column);
            EXPECT_EQ(world.village.last_hit.row, spot->row);
            EXPECT_EQ(world.village.last_hit.hits, i);
            EXPECT_EQ(world.map.floor[index], 0);
            EXPECT_GE(world.shake, 0.12f);
        }
        strike(world, *spot);
        EXPECT_EQ(world.village.inv[c.item], c.gain);
        EXPECT_EQ(world.map.revision, revision + 1);
        EXPECT_EQ(world.map.floor[index], 1);
        ASSERT_EQ(world.village.felled.size(), 1u);
        EXPECT_EQ(world.village.felled[0].x, spot->column);
        EXPECT_EQ(world.village.felled[0].y, spot->row);
        // Felling clears the running count, so the next pillar struck starts from nothing.
        EXPECT_EQ(world.village.last_hit.column, -1);
        EXPECT_EQ(world.village.last_hit.hits, 0);
        ASSERT_FALSE(world.floating_texts.empty());
        EXPECT_EQ(world.floating_texts.back().text, c.text);
        EXPECT_EQ(world.floating_texts.back().emphasis, 1);
        // The gain is told by floating text alone; the toast stays as the fixture left it, empty.
        EXPECT_TRUE(world.toast.empty());
        // The stump stays open after the village is laid out again.
        return_home(world, true);
        // Laying the village out again rebuilds the map from its seed, so the cell can be open
        // here only because the felled list outlives return_home and is applied to the new map.
        EXPECT_EQ(world.map.floor[index], 1);
    }
}

TEST(Felling, OtherWeaponsOnlyHintAndAlternatingStrikesNeverFell) {
    WorldState world = village_world();
    const std::optional<PillarSpot> spot = find_pillar(world, false);
    ASSERT_TRUE(spot);
    stand_at(world, spot->stand_x, spot->stand_z, spot->yaw);
    world.player.weapon = 0;  // the Knight's Sword
    // Four swings are more than the three a tree needs, so the tree would be down by now if this
    // weapon counted at all.
    for (int i = 0; i < 4; ++i) strike(world, *spot);
    EXPECT_EQ(world.toast, "Only the Reaver Greataxe can fell trees or split stone. [2] to wield it.");
    EXPECT_EQ(world.village.last_hit.column, -1);
    EXPECT_EQ(world.village.inv[ITEM_WOOD], 0u);
    EXPECT_EQ(world.map.floor[cell_index(spot->column, spot->row)], 0);
    EXPECT_EQ(world.particles.size(), 16u);  // four sparks a swing

    // Two trees struck in turn: each strike starts the count again.
    world.player.weapon = FELLING_WEAPON;
    // Searching from three columns further east guarantees a different tree from the first.
    const std::optional<PillarSpot> other = find_pillar(world, false, spot->column + 3);
    ASSERT_TRUE(other);
    // Each tree gets three strikes, enough to fell it if hits were kept per pillar. Only the last
    // pillar struck is remembered, so every change of target restarts at 1, and the sixth strike
    // leaves the count there.
    for (int i = 0; i < 6; ++i) strike(world, i % 2 ? *other : *spot);
    EXPECT_EQ(world.village.last_hit.hits, 1);
    EXPECT_TRUE(world.village.felled.empty());

    // Nothing in reach: nothing happens.
    world.toast.clear();
    // Sparks of the earlier swings are still in the list, so the miss is judged by the size not
    // changing rather than by an empty list.
    const size_t sparks = world.particles.size();
    // The middle of the plaza is open ground with no pillar within reach.
    fell_or_split(world, 60.0f, 46.0f, 0.0f, REACH, ARC);
    EXPECT_EQ(world.particles.size(), sparks);
    EXPECT_TRUE(world.toast.empty());
}

TEST(Felling, TheOuterRingOfTheWoodsIsNeverFelled) {
    struct Case {
        int32_t column;  // the pillar's column, its open neighbour one east
        bool felled;
    };
    // Columns 0 and 1 form the western ring, so column 2 is the first that can fall.
    const Case cases[] = {{1, false}, {2, true}};
    for (const Case& c : cases) {
        WorldState world = village_world();
        world.player.weapon = FELLING_WEAPON;
        const int32_t row = 46;
        // The row is first closed entirely and then reopened east of the pillar; the order matters
        // because the ranges overlap. For column 1 this leaves cells 0 and 1 as rock and 2 to 5
        // open.
        for (int32_t x = 0; x < 6; ++x) world.map.floor[cell_index(x, row)] = 0;
        for (int32_t x = c.column + 1; x < 6; ++x) world.map.floor[cell_index(x, row)] = 1;
        const WallPillar pillar = wall_pillar_at(world.map, c.column, row);
        ASSERT_TRUE(pillar.present) << c.column;
        // Stands in the middle of the open cell to the east, level with the pillar, so that facing
        // west (yaw of pi) points straight at it.
        const float sx = float(c.column) + 1.5f, sz = pillar.y;
        // Whether a cell holds a tree or a boulder follows from its position and the map seed, so
        // the number of strikes has to be looked up instead of fixed.
        const int strikes = pillar_is_boulder(c.column, row, world.map.seed) ? 4 : 3;
        for (int i = 0; i < strikes; ++i) fell_or_split(world, sx, sz, 3.14159265f, REACH, ARC);
        EXPECT_EQ(world.map.floor[cell_index(c.column, row)], c.felled ? 1 : 0) << c.column;
        EXPECT_EQ(world.village.felled.size(), c.felled ? 1u : 0u);
        EXPECT_TRUE(world.toast.empty());
        EXPECT_FALSE(world.particles.empty());  // the axe glances off in sparks
        if (!c.felled) {
            // Strikes on the ring are not even counted, so no number of them adds up to a felling.
            EXPECT_EQ(world.village.last_hit.column, -1);
        }
    }
}

TEST(WeaponNames, ForgeMetalBeforeImbueSuffixAfter) {
    struct Case {
        uint32_t slot;
        uint8_t forge, imbue;
        const char* name;
    };
    // Level 0 leaves its part of the name out. Slot 1 with forge 2 and imbue 1 reads metal,
    // weapon, suffix: "Gnomesteel", "Reaver Greataxe", "of Embers".
    const Case cases[] = {
        {0, 0, 0, "Knight's Sword"},
        {1, 2, 1, "Gnomesteel Reaver Greataxe of Embers"},
        {2, 1, 0, "Steel Twin Fangs"},
        {3, 0, 2, "Pilgrim's Spear of Hunger"},
        {4, 3, 3, "Starmetal Moonblade of Storms"},
        {4, 9, 7, "Starmetal Moonblade of Storms"},  // levels past 3 name as 3
    };
    for (const Case& c : cases) {
        PlayerState p;
        // Levels are stored per weapon slot, so only the slot being named is raised.
        p.forge[c.slot] = c.forge;
        p.imbue[c.slot] = c.imbue;
        EXPECT_EQ(weapon_display_name(p, c.slot), c.name);
    }
}

TEST(Homecoming, DeathCostsWhatWasGatheredSurvivingKeepsIt) {
    struct Case {
        bool survived;
        bool from_village;
        uint32_t wood, souls;
        uint8_t brew;
        const char* toast;
    };
    // Dying puts wood and souls back to the departure values, 2 and 30; surviving keeps the
    // current 12 and 90. An empty toast proves silence, because the fixture clears the greeting of
    // its own homecoming.
    const Case cases[] = {
        {true, false, 12, 90, 0, "Home again. The gnomes have kept the fire lit."},
        {false, false, 2, 30, 0, "You wake in Dadaziriv. What you carried in the deep is lost."},
        {true, true, 12, 90, 2, ""},  // already home: no greeting, the brew stays
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        // The departure values differ from the current ones below, otherwise a rollback could not
        // be told from keeping everything.
        world.village.inv_at_departure[ITEM_WOOD] = 2;
        world.village.souls_at_departure = 30;
        world.village.inv[ITEM_WOOD] = 12;
        world.player.souls = 90;
        world.player.brew = 2;
        world.player.boons[3] = 2;
        world.player.vigor = 4;
        world.player.health = 7.0f;
        world.player.weapon = 3;
        world.player.forge[3] = 2;
        world.village.fished = 1;
        world.village.raid_wave = 2;
        world.village.tipsiness = 9.0f;
        world.in_village = c.from_village ? 1 : 0;
        world.depth = c.from_village ? 0 : 6;
        return_home(world, c.survived);
        EXPECT_EQ(world.village.inv[ITEM_WOOD], c.wood);
        EXPECT_EQ(world.player.souls, c.souls);
        EXPECT_EQ(world.player.brew, c.brew);
        EXPECT_EQ(world.toast, c.toast);
        // Fishing is renewed by a return from the deep, but not by a return that starts in the
        // village.
        EXPECT_EQ(world.village.fished, c.from_village ? 1 : 0);
        // The 40 extra health comes from the brew of 2 that stays in the village case. The vigor
        // of 4 set above adds nothing, as it is wiped in every case.
        EXPECT_EQ(world.player.max_health, c.brew ? 140.0f : 100.0f);
        EXPECT_EQ(world.player.health, world.player.max_health);
        EXPECT_EQ(world.player.boons[3], 0);
        EXPECT_EQ(world.player.vigor, 0);
        // The weapon in hand and its forging survive even death, unlike boons and vigor.
        EXPECT_EQ(world.player.weapon, 3);
        EXPECT_EQ(world.player.forge[3], 2);
        EXPECT_EQ(world.player.flasks, 3u);
        EXPECT_EQ(world.depth, 0u);
        EXPECT_EQ(world.in_village, 1);
        EXPECT_EQ(world.village.raid_wave, 0u);
        EXPECT_EQ(world.village.tipsiness, 0.0f);
        EXPECT_EQ(world.player.player_pos, (Vec2{60.5f, 74.5f}));
        EXPECT_EQ(world.objects.size(), 35u);
    }
}

// The other three edges of the 120 by 120 area: a pillar in the last two
// columns or rows, or in the first two rows, stands; one just inside falls.
TEST(Felling, TheOuterRingHoldsOnEverySide) {
    struct Case {
        int32_t column, row;  // the pillar struck at
        int32_t dx, dz;       // towards open ground
        bool felled;
    };
    const Case cases[] = {
        {118, 46, -1, 0, false}, {117, 46, -1, 0, true},  // east
        {60, 1, 0, 1, false},    {60, 2, 0, 1, true},     // north
        {60, 118, 0, -1, false}, {60, 117, 0, -1, true},  // south
    };
    for (const Case& c : cases) {
        WorldState world = village_world();
        world.player.weapon = FELLING_WEAPON;
        // A lane three cells wide of open ground from the edge line inwards,
        // rock behind it: the pillars of the edge line face the player.
        for (int32_t k = -2; k <= 5; ++k)
            for (int32_t j = -1; j <= 1; ++j) {
                // k steps along the direction to open ground and j steps across it, which is why
                // dx and dz swap places in the j terms. For {118, 46, -1, 0}, k = 1 and j = 1 give
                // x = 117, z = 45.
                const int64_t x = int64_t(c.column) + int64_t(k) * c.dx + int64_t(j) * c.dz;
                const int64_t z = int64_t(c.row) + int64_t(k) * c.dz + int64_t(j) * c.dx;
                // The rock behind the pillar can run off the map: for the pillar in row 1, k = -2
                // gives z = -1, which has no cell.
                if (x < 0 || z < 0) continue;
                world.map.floor[cell_index(int32_t(x), int32_t(z))] = k >= 1 ? 1 : 0;
            }
        const WallPillar pillar = wall_pillar_at(world.map, c.column, c.row);
        ASSERT_TRUE(pillar.present) << c.column << "," << c.row;
        const float sx = float(c.column + c.dx) + 0.5f, sz = float(c.row + c.dz) + 0.5f;
        // Aims at the pillar itself, whose position need not be the centre of its cell.
        const float yaw = std::atan2(pillar.y - sz, pillar.x - sx);
        const int32_t revision = world.map.revision;
        // Four strikes suffice for either kind. A tree falls on the third, and the fourth must not
        // bring down another, as the revision may rise by one only.
        for (int i = 0; i < 4; ++i) fell_or_split(world, sx, sz, yaw, REACH, ARC);
        EXPECT_EQ(world.map.revision, revision + (c.felled ? 1 : 0)) << c.column << "," << c.row;
        ASSERT_EQ(world.village.felled.size(), c.felled ? 1u : 0u) << c.column << "," << c.row;
        if (c.felled) {
            // A pillar of the edge line fell (the nearest of them): its cell is open.
            const FelledSpot spot = world.village.felled[0];
            // The pillar that fell may be a side neighbour in the three-wide lane, so only the
            // coordinate that places it on the edge line is compared: the column in the east, the
            // row in the north and south.
            EXPECT_EQ(c.dx != 0 ? spot.x : spot.y, c.dx != 0 ? c.column : c.row);
            EXPECT_EQ(world.map.floor[cell_index(spot.x, spot.y)], 1);
            // The kind of pillar is not fixed by the case, so either material counts as the yield.
            EXPECT_GT(world.village.inv[ITEM_WOOD] + world.village.inv[ITEM_STONE], 0u);
        } else {
            EXPECT_EQ(world.map.floor[cell_index(c.column, c.row)], 0);
            EXPECT_EQ(world.village.inv[ITEM_WOOD] + world.village.inv[ITEM_STONE], 0u);
            EXPECT_EQ(world.village.last_hit.column, -1);
        }
        EXPECT_TRUE(world.toast.empty()) << world.toast;
        EXPECT_FALSE(world.particles.empty());  // the axe glances off in sparks
    }
}
