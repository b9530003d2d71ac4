/*
 * Checks the village's ground and what is placed on it. build_village_map turns a VillageState
 * into a grid, in which felled spots open floor cells and finished solid pieces block them.
 * layout_village puts such a grid into a world, resets leftovers of the previous level and adds
 * the objects and figures. The grid depends only on the village's state, while figures also draw
 * on the world's random generator, so grids are compared exactly and figures mostly by ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/world.h"
#include "village/village_layout.h"
#include "village/village_tables.h"

namespace {

// Rows lie MAP_WIDTH cells apart in the arrays, whatever width the map itself reports. Nothing is
// checked, so callers must pass cells inside the grid.
int32_t index_of(int32_t x, int32_t y) { return x + MAP_WIDTH * y; }

// Replaces the whole cell, leaving it without a roof.
void set_cell(VillageState& village, int32_t x, int32_t y, uint8_t kind, uint8_t progress) {
    village.cells[index_of(x, y)] = BuildCell{kind, progress, 0};
}

// A village with a felled tree, finished and unfinished pieces on the plot.
VillageState busy_village() {
    VillageState village;
    // The last three entries lie outside the grid on purpose: they must open nothing, yet each
    // still counts towards the map's revision.
    village.felled = {{24, 24}, {30, 60}, {-1, 5}, {192, 0}, {0, 168}};
    set_cell(village, 77, 45, PIECE_LOG_WALL, 4);
    set_cell(village, 78, 45, PIECE_BED, 5);
    set_cell(village, 79, 45, PIECE_STORAGE_CHEST, 5);
    set_cell(village, 80, 45, PIECE_STONE_WALL, 4);
    set_cell(village, 81, 45, PIECE_DOORWAY, 3);
    set_cell(village, 82, 45, PIECE_PLANK_FLOOR, 2);
    set_cell(village, 83, 45, PIECE_CAMPFIRE, 5);
    set_cell(village, 84, 45, PIECE_LOG_WALL, 3);        // unfinished
    set_cell(village, 85, 45, PIECE_STORAGE_CHEST, 4);  // logs in, stone missing
    return village;
}

}  // namespace

TEST(VillageMap, LandmarksStandWhereTheVillageExpectsThem) {
    // A default state has nothing felled or built, so this is the bare village, and its revision
    // is 0.
    const DepthMap map = build_village_map(VillageState{});
    EXPECT_EQ(map.seed, VILLAGE_MAP_SEED);
    EXPECT_EQ(map.width, 120u);
    EXPECT_EQ(map.height, 120u);
    EXPECT_EQ(map.place, PlaceKind::Village);
    EXPECT_EQ(map.revision, 0);
    EXPECT_EQ(map.start, (Vec2{60.5f, 74.5f}));
    EXPECT_EQ(map.exit, (Vec2{60.5f, 79.5f}));
    ASSERT_EQ(map.rooms.size(), 1u);
    EXPECT_EQ(map.rooms[0], (Room{14, 12, 92, 66}));
    EXPECT_EQ(map.torches.size(), 14u);

    // The plaza, the start, the Elder's place and the whole plot are open ground.
    EXPECT_TRUE(box_is_free(map, 60.0f, 46.0f, 0.3f));
    EXPECT_TRUE(box_is_free(map, map.start.x, map.start.y, 0.3f));
    EXPECT_TRUE(box_is_free(map, 60.5f, 15.5f, 0.3f));
    for (int32_t y = PLOT_MIN_ROW; y <= PLOT_MAX_ROW; ++y)
        for (int32_t x = PLOT_MIN_COLUMN; x <= PLOT_MAX_COLUMN; ++x)
            EXPECT_TRUE(cell_is_open(map, x, y)) << x << "," << y;
    // The tavern block stands on open floor but blocks; the map's edge is rock.
    EXPECT_EQ(map.floor[index_of(21, 66)], 1);
    // Floor and blocked are separate layers: a building's cell keeps its floor and is closed by
    // the blocked flag, while rock has no floor at all.
    EXPECT_EQ(map.blocked[index_of(21, 66)], 1);
    EXPECT_FALSE(cell_is_open(map, 1, 46));
    EXPECT_FALSE(cell_is_open(map, 119, 46));
    // Paths: the north-south path, the plaza road, the plot path and the tavern path.
    EXPECT_EQ(map.path[index_of(60, 16)], 1);
    EXPECT_EQ(map.path[index_of(44, 46)], 1);
    EXPECT_EQ(map.path[index_of(76, 50)], 1);
    EXPECT_EQ(map.path[index_of(40, 57)], 1);
    // This is the cell of the exit at (60.5, 79.5), which carries no path.
    EXPECT_EQ(map.path[index_of(60, 79)], 0);
    // The western copse holds trees: some of its cells inside the clearing are rock.
    int closed = 0;
    for (int32_t y = 57; y <= 71; ++y)
        for (int32_t x = 12; x <= 38; ++x) closed += map.floor[index_of(x, y)] == 0;
    // The area counted has 27 by 15 cells, 405 in all. The low bound shows that trees stand there
    // without fixing how many.
    EXPECT_GT(closed, 20);
}

TEST(VillageMap, SameFelledAndCellsGiveTheSameGrid) {
    const VillageState village = busy_village();
    // Built straight from the state as the yardstick for both layouts below, which reach the same
    // grid through a world.
    const DepthMap a = build_village_map(village);

    WorldState world = new_game_state(7);
    world.village = village;
    layout_village(world);
    // The generator's state and the map are both copied here, because the second layout overwrites
    // them in the world.
    const uint64_t rng_after_first = world.rng;
    const DepthMap first = world.map;
    layout_village(world);

    // Comparing the second layout too shows that the advanced generator does not leak into the
    // grid.
    for (const DepthMap* m : std::initializer_list<const DepthMap*>{&first, &world.map}) {
        EXPECT_EQ(m->floor, a.floor);
        EXPECT_EQ(m->blocked, a.blocked);
        EXPECT_EQ(m->path, a.path);
        EXPECT_EQ(m->revision, 5);  // one per felled entry, in range or not
    }
    // The figures draw from the generator, so the second layout differs there.
    EXPECT_NE(world.rng, rng_after_first);
}

TEST(VillageMap, FelledCellsOpenAndFinishedSolidPiecesBlock) {
    // A tree of the north-western copse, well inside the clearing.
    const DepthMap plain = build_village_map(VillageState{});
    // A negative column means no tree found yet. Both loops test it, so the search stops at the
    // first closed cell, going row by row.
    FelledSpot tree{-1, -1};
    for (int32_t y = 20; y <= 28 && tree.x < 0; ++y)
        for (int32_t x = 20; x <= 28 && tree.x < 0; ++x)
            if (plain.floor[index_of(x, y)] == 0) tree = {x, y};
    ASSERT_GE(tree.x, 0) << "the copse holds no tree";

    VillageState village = busy_village();
    // Replaces the list of busy_village but keeps its pieces. The bad spots would do harm without
    // a range check: index_of(-1, 5) is 5 * MAP_WIDTH - 1, a real cell at the end of the row
    // before, and {5, -1} gives a negative index.
    village.felled = {tree, {-1, 5}, {192, 0}, {0, 168}, {5, -1}};
    const DepthMap map = build_village_map(village);
    EXPECT_EQ(map.floor[index_of(tree.x, tree.y)], 1);
    EXPECT_EQ(map.revision, 5);
    // Out-of-range felled spots change nothing else.
    int changed = 0;
    // Only the felled tree may differ. The pieces on the plot do not show up here, since they
    // change the blocked layer and not the floor.
    for (int32_t i = 0; i < MAP_CELLS; ++i) changed += map.floor[i] != plain.floor[i];
    EXPECT_EQ(changed, 1);

    struct Case {
        int32_t column;
        const char* what;
        bool blocks;
    };
    // Blocking needs both a solid kind and full progress. Columns 81 to 83 are finished but can be
    // walked over; 84 and 85 are solid kinds one step short, at 3 of 4 and 4 of 5.
    const Case cases[] = {
        {77, "finished Log Wall", true},  {78, "finished Bed", true},
        {79, "finished Storage Chest", true}, {80, "finished Stone Wall", true},
        {81, "finished Doorway", false},  {82, "finished Plank Floor", false},
        {83, "finished Campfire", false}, {84, "unfinished Log Wall", false},
        {85, "Storage Chest without its stone", false},
    };
    for (const Case& c : cases) EXPECT_EQ(map.blocked[index_of(c.column, 45)], c.blocks ? 1 : 0) << c.what;
}

TEST(VillageLayout, LevelObjectsComeInTableOrder) {
    WorldState world = new_game_state(3);
    // Leaves traces of another level and of building and the tavern, so the checks after the
    // layout show that it resets them rather than finding them clear.
    world.loot.push_back({});
    world.village.build_mode = 1;
    world.village.in_tavern = 1;
    world.exit_open = 0;
    world.boss_depth = 1;
    layout_village(world);

    EXPECT_TRUE(world.creatures.empty());
    EXPECT_TRUE(world.loot.empty());
    EXPECT_EQ(world.village.build_mode, 0);
    EXPECT_EQ(world.village.in_tavern, 0);
    EXPECT_EQ(world.exit_open, 1);
    EXPECT_EQ(world.boss_depth, 0);

    ASSERT_EQ(world.objects.size(), 35u);
    for (size_t i = 0; i < world.objects.size(); ++i) {
        const LevelObject& o = world.objects[i];
        EXPECT_EQ(o.kind, VILLAGE_OBJECTS[i].kind) << i;
        EXPECT_EQ(o.x, VILLAGE_OBJECTS[i].x) << i;
        // The table's z becomes the object's y, as the map's plane is x and y.
        EXPECT_EQ(o.y, VILLAGE_OBJECTS[i].z) << i;
        EXPECT_EQ(o.used, 0) << i;
        EXPECT_FALSE(o.opened.has_value()) << i;
        // The variant is taken from the table for these two kinds; for the others the test makes
        // no claim.
        if (o.kind == OBJECT_VILLAGE_FOLK || o.kind == OBJECT_FIXTURE) {
            EXPECT_EQ(o.variant, VILLAGE_OBJECTS[i].variant);
        }
    }
    // A few anchors: the Elder first, the tavern door 26th, Mossy last.
    EXPECT_EQ(world.objects[0].kind, OBJECT_ELDER);
    EXPECT_EQ(world.objects[0].x, 60.5f);
    EXPECT_EQ(world.objects[25].kind, OBJECT_FIXTURE);
    EXPECT_EQ(world.objects[25].variant, 6);
    EXPECT_EQ(world.objects[25].x, 21.5f);
    EXPECT_EQ(world.objects[34].kind, OBJECT_VILLAGE_FOLK);
    EXPECT_EQ(world.objects[34].variant, 10);
    // The variant of a villager must lead to an entry in the folk table.
    EXPECT_NE(find_village_folk(world.objects[34].variant), nullptr);
}

TEST(VillageLayout, ArchersFollowGuardsAndQuests) {
    struct Case {
        uint32_t guards;
        uint64_t quest;
        uint32_t archers;
    };
    // The expected number is 3, plus the guards, plus one for every two quests up to four. So {3,
    // 4} gives 3 + 3 + 2 = 8, while 500 quests add no more than 8 do.
    const Case cases[] = {{0, 0, 3}, {0, 1, 3}, {0, 2, 4}, {0, 7, 6}, {0, 8, 7}, {0, 500, 7}, {8, 8, 15}, {3, 4, 8}};
    for (const Case& c : cases) {
        WorldState world = new_game_state(11);
        world.village.guards = c.guards;
        world.village.quest = c.quest;
        layout_village(world);
        const auto& v = world.village.villagers;
        // Figures are stored in a fixed order: gnomes, then archers, then goblins. The index alone
        // therefore tells what each one must be.
        const uint32_t front = VILLAGE_GNOMES + c.archers;
        ASSERT_GE(v.size(), front);
        // Only an upper limit for goblins, since those that find no free spot are left out.
        ASSERT_LE(v.size(), front + 26);
        for (size_t i = 0; i < v.size(); ++i) {
            const bool gnome = i < VILLAGE_GNOMES, archer = !gnome && i < front;
            EXPECT_EQ(v[i].guard, archer ? 1 : 0) << i;
            EXPECT_EQ(v[i].goblin, i >= front ? 1 : 0) << i;
            EXPECT_EQ(v[i].chase, -1);
        }
        EXPECT_EQ(village_archer_count(world.village), c.archers);
    }
}

TEST(VillageLayout, FiguresStandOnFreeGroundWithSaneValues) {
    WorldState world = new_game_state(5);
    world.village.village_particles.push_back({});
    layout_village(world);
    EXPECT_TRUE(world.village.village_particles.empty());
    const auto& v = world.village.villagers;
    size_t goblins = 0;
    for (const Villager& f : v) {
        // Everyone starts with the target at their own feet, so nobody has a walk under way.
        EXPECT_EQ(f.x, f.target_x);
        EXPECT_EQ(f.z, f.target_z);
        EXPECT_GE(f.yaw, 0.0f);
        EXPECT_LT(f.yaw, 6.2832f);
        EXPECT_EQ(f.cooldown, 1.0f);
        if (f.goblin) {
            ++goblins;
            EXPECT_TRUE(box_is_free(world.map, f.x, f.z, 0.3f));
            EXPECT_EQ(f.wait, 0.0f);
            EXPECT_GE(f.decide_time, 0.5f);
            EXPECT_LT(f.decide_time, 6.0f);
            // Each goblin belongs to one of two circles, the tavern's with radius 11 or the
            // plaza's with radius 22, and must start inside its own.
            const bool tavern = f.home_x == 25.0f && f.home_z == 64.0f && f.wander_radius == 11.0f;
            const bool plaza = f.home_x == 60.0f && f.home_z == 46.0f && f.wander_radius == 22.0f;
            EXPECT_TRUE(tavern || plaza);
            // The small allowance absorbs float rounding for a goblin placed right at the rim.
            EXPECT_LE(std::hypot(f.x - f.home_x, f.z - f.home_z), f.wander_radius + 1e-4f);
        } else {
            // Gnomes and archers have their own spot as home and no room to wander.
            EXPECT_EQ(f.home_x, f.x);
            EXPECT_EQ(f.decide_time, 2.0f);
            EXPECT_EQ(f.wander_radius, 0.0f);
            // The waits are spread over three seconds, whereas the decision time is the same for
            // all of them.
            EXPECT_GE(f.wait, 0.0f);
            EXPECT_LT(f.wait, 3.0f);
        }
    }
    EXPECT_GE(goblins, 22u);  // a few of the 26 may find no free spot
    EXPECT_LE(goblins, 26u);
}

TEST(VillageLayout, GoblinsWithNoRoomAreLeftOut) {
    WorldState world = new_game_state(5);
    layout_village(world);
    // Counts are compared with this one, because the layout has already placed its own figures.
    const size_t before = world.village.villagers.size();
    const uint64_t rng = world.rng;
    spawn_goblins(world, 4, 1.0f, 1.0f, 0.6f);  // the rock at the map's corner
    EXPECT_EQ(world.village.villagers.size(), before);
    EXPECT_NE(world.rng, rng);  // the tries still drew their numbers
    // The same request on the open plaza places all four, so it was the lack of room that left the
    // others out.
    spawn_goblins(world, 4, 60.0f, 46.0f, 3.0f);
    EXPECT_EQ(world.village.villagers.size(), before + 4);
}
