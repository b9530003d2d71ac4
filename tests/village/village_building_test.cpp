#include <gtest/gtest.h>

#include "game/creature_behaviour.h"
#include "game/interaction.h"
#include "game/population.h"
#include "game/world.h"
#include "village/village_building.h"
#include "village/village_layout.h"
#include "village/village_services.h"
#include "village_fixture.h"
#include "village/village_tables.h"
#include "village/village_tick.h"

namespace {

constexpr float EAST = 0.0f;

BuildCell& cell_at(WorldState& world, int32_t column, int32_t row) {
    return world.village.cells[size_t(column) + size_t(BUILD_GRID_WIDTH) * size_t(row)];
}

// The player 1.7 west of the centre of (column, row), facing east: that cell
// is the target tile.
void face_cell(WorldState& world, int32_t column, int32_t row) {
    stand_at(world, float(column) + 0.5f - 1.7f, float(row) + 0.5f, EAST);
}

// A quiet village: no figures to step on the plot.
WorldState plot_world() {
    WorldState world = village_world();
    world.village.villagers.clear();
    return world;
}

void tick_with_interact(WorldState& world) {
    world.prompt.reset();
    village_tick(world, 1.0f / 60.0f, true);
}

}  // namespace

TEST(Building, BedTakesFiveLogsOneATimeAndThenBlocks) {
    WorldState world = plot_world();
    face_cell(world, 82, 50);
    cell_at(world, 82, 50) = BuildCell{PIECE_BED, 0, 0};
    world.village.inv[ITEM_WOOD] = 7;
    const size_t index = cell_index(82, 50);

    struct Step {
        uint8_t progress;
        uint32_t wood;
        bool finished;
    };
    const Step steps[] = {{1, 6, false}, {2, 5, false}, {3, 4, false}, {4, 3, false}, {5, 2, true}};
    for (const Step& step : steps) {
        world.prompt.reset();
        village_tick(world, 1.0f / 60.0f, false);
        ASSERT_TRUE(world.prompt.has_value());
        EXPECT_EQ(*world.prompt, "[E]  Add a log");
        tick_with_interact(world);
        EXPECT_EQ(cell_at(world, 82, 50).progress, step.progress);
        EXPECT_EQ(world.village.inv[ITEM_WOOD], step.wood);
        EXPECT_EQ(world.map.blocked[index], step.finished ? 1 : 0) << int(step.progress);
    }
    EXPECT_EQ(world.toast, "Bed built.");
    EXPECT_EQ(world.map.distance[index], DISTANCE_UNREACHED);  // creatures path around it now

    // Finished: no more work; standing by it offers sleep, which mends all.
    stand_at(world, 81.5f, 50.5f, EAST);
    world.player.health = 10.0f;
    world.player.flasks = 0;
    world.prompt.reset();
    village_tick(world, 1.0f / 60.0f, true);
    ASSERT_TRUE(world.prompt.has_value());
    EXPECT_EQ(*world.prompt, "[E]  Sleep");
    EXPECT_EQ(world.player.health, world.player.max_health);
    EXPECT_EQ(world.player.flasks, world.player.max_flasks);
    EXPECT_EQ(world.toast, "You sleep soundly. Wounds mend; flasks fill.");
}

TEST(Building, PlacementOnThePlotCornersAndOneCellBeyond) {
    struct Case {
        int32_t column, row;
        bool accepted;
    };
    const Case cases[] = {
        {77, 45, true},  {88, 55, true},  {77, 55, true},  {88, 45, true},
        {76, 45, false}, {89, 55, false}, {77, 44, false}, {88, 56, false},
    };
    for (const Case& c : cases) {
        WorldState world = plot_world();
        world.village.build_piece = PIECE_LOG_WALL;
        face_cell(world, c.column, c.row);
        check_build_placement(world);
        const BuildCell& cell = cell_at(world, c.column, c.row);
        if (c.accepted) {
            EXPECT_EQ(cell.kind, PIECE_LOG_WALL) << c.column << "," << c.row;
            EXPECT_EQ(cell.progress, 0);
            EXPECT_TRUE(world.toast.empty()) << world.toast;
            ASSERT_EQ(world.sounds.size(), 1u);
            EXPECT_EQ(world.sounds[0].id, 15);
        } else {
            EXPECT_EQ(cell.kind, 0) << c.column << "," << c.row;
            EXPECT_EQ(world.toast, "Build only inside your plot (the staked ground east of the plaza).");
            ASSERT_EQ(world.sounds.size(), 1u);
            EXPECT_EQ(world.sounds[0].id, 16);
        }
    }
}

TEST(Building, RoofsNeedSomethingBeneathThem) {
    struct Case {
        BuildCell before;
        bool accepted;
    };
    const Case cases[] = {
        {{0, 0, 0}, false},                   // empty ground
        {{PIECE_CAMPFIRE, 5, 0}, false},      // a fire burns open to the sky
        {{PIECE_LOG_WALL, 4, 1}, false},      // a roof is planned already
        {{PIECE_LOG_WALL, 0, 0}, true},       // a planned wall will do
        {{PIECE_PLANK_FLOOR, 2, 0}, true},
    };
    for (const Case& c : cases) {
        WorldState world = plot_world();
        world.village.build_piece = PIECE_ROOF;
        face_cell(world, 80, 48);
        cell_at(world, 80, 48) = c.before;
        check_build_placement(world);
        const BuildCell& after = cell_at(world, 80, 48);
        EXPECT_EQ(after.kind, c.before.kind);
        if (c.accepted) {
            EXPECT_EQ(after.roof, 1);
            EXPECT_TRUE(world.toast.empty());
        } else {
            EXPECT_EQ(after.roof, c.before.roof);
            EXPECT_EQ(world.toast, "A roof needs a wall, floor or furniture beneath it.");
        }
    }
    WorldState world = plot_world();
    world.village.build_piece = PIECE_BED;
    face_cell(world, 80, 48);
    cell_at(world, 80, 48) = BuildCell{PIECE_DOORWAY, 1, 0};
    check_build_placement(world);
    EXPECT_EQ(world.toast, "Something already stands there. [X] removes it.");
    EXPECT_EQ(cell_at(world, 80, 48).kind, PIECE_DOORWAY);
}

TEST(Building, RemovalRefundsRoofFirstThenThePiece) {
    struct Case {
        BuildCell before;
        uint32_t wood, stone;
        BuildCell after;
    };
    const Case cases[] = {
        {{PIECE_LOG_WALL, 4, 0}, 2, 0, {0, 0, 0}},             // finished: half of 4 logs
        {{PIECE_LOG_WALL, 3, 0}, 3, 0, {0, 0, 0}},             // planned, 3 logs in
        {{PIECE_STORAGE_CHEST, 5, 0}, 2, 0, {0, 0, 0}},        // finished: 4/2 logs, 1/2 stone
        {{PIECE_CAMPFIRE, 4, 0}, 2, 2, {0, 0, 0}},             // unfinished: 2 logs, 2 stones back
        {{PIECE_STONE_WALL, 4, 0}, 0, 2, {0, 0, 0}},
        {{PIECE_LOG_WALL, 4, 4}, 1, 0, {PIECE_LOG_WALL, 4, 0}},  // finished roof: 3 logs halved
        {{PIECE_LOG_WALL, 4, 3}, 2, 0, {PIECE_LOG_WALL, 4, 0}},  // roof with 2 logs
    };
    install_village_services();  // the player's demolish asks the village for each piece's materials
    for (const Case& c : cases) {
        WorldState world = plot_world();
        face_cell(world, 84, 52);
        cell_at(world, 84, 52) = c.before;
        demolish_ahead(world);
        const BuildCell& after = cell_at(world, 84, 52);
        EXPECT_EQ(world.village.inv[ITEM_WOOD], c.wood) << int(c.before.kind) << " " << int(c.before.roof);
        EXPECT_EQ(world.village.inv[ITEM_STONE], c.stone) << int(c.before.kind);
        EXPECT_EQ(after.kind, c.after.kind);
        EXPECT_EQ(after.progress, c.after.progress);
        EXPECT_EQ(after.roof, c.after.roof);
        ASSERT_EQ(world.sounds.size(), 1u);
        EXPECT_EQ(world.sounds[0].id, 17);
    }
}

TEST(Building, RemovingAFinishedWallReopensThePathThroughItsCell) {
    install_village_services();
    WorldState world = plot_world();
    face_cell(world, 83, 50);
    world.village.build_piece = PIECE_LOG_WALL;
    check_build_placement(world);
    world.village.inv[ITEM_WOOD] = 4;
    for (int i = 0; i < 4; ++i) tick_with_interact(world);
    const size_t index = cell_index(83, 50);
    ASSERT_EQ(world.map.blocked[index], 1);
    ASSERT_EQ(world.map.distance[index], DISTANCE_UNREACHED);

    demolish_ahead(world);
    EXPECT_EQ(world.map.blocked[index], 0);
    // The distance field creatures follow reaches the cell again, one step
    // from its open neighbour on the player's side.
    EXPECT_NE(world.map.distance[index], DISTANCE_UNREACHED);
    EXPECT_EQ(world.map.distance[index], world.map.distance[cell_index(82, 50)] + 1);
    EXPECT_EQ(world.village.inv[ITEM_WOOD], 2u);
}

TEST(Building, MaterialsAreNeededAndTheLastOfASolidPieceWaitsForTheBuilder) {
    WorldState world = plot_world();
    face_cell(world, 80, 47);
    cell_at(world, 80, 47) = BuildCell{PIECE_STORAGE_CHEST, 4, 0};
    tick_with_interact(world);
    EXPECT_EQ(*world.prompt, "[E]  Add a stone");
    EXPECT_EQ(world.toast, "You need Stone for that. Fell trees or split boulders with the greataxe.");
    EXPECT_EQ(cell_at(world, 80, 47).progress, 4);

    // Standing in the chest's own cell: the last stone is refused, nothing spent.
    world.village.inv[ITEM_STONE] = 1;
    stand_at(world, 80.5f, 47.5f, EAST);
    tick_with_interact(world);
    EXPECT_EQ(world.toast, "Step out of the frame to finish it.");
    EXPECT_EQ(world.village.inv[ITEM_STONE], 1u);
    EXPECT_EQ(cell_at(world, 80, 47).progress, 4);

    // A Plank Floor is finished even underfoot.
    cell_at(world, 80, 47) = BuildCell{PIECE_PLANK_FLOOR, 1, 0};
    world.village.inv[ITEM_WOOD] = 1;
    tick_with_interact(world);
    EXPECT_EQ(world.toast, "Plank Floor built.");
    EXPECT_EQ(world.map.blocked[cell_index(80, 47)], 0);

    // The chest is finished from beside it and then opens the stash.
    cell_at(world, 80, 47) = BuildCell{PIECE_STORAGE_CHEST, 4, 0};
    face_cell(world, 80, 47);
    tick_with_interact(world);
    EXPECT_EQ(world.toast, "Storage Chest built.");
    stand_at(world, 79.3f, 47.5f, EAST);
    tick_with_interact(world);
    EXPECT_EQ(*world.prompt, "[E]  Open your chest");
    EXPECT_EQ(world.action, REQUEST_STORAGE_CHEST);
}

TEST(Building, RoofWorkTakesThreeLogsAfterThePiece) {
    WorldState world = plot_world();
    face_cell(world, 86, 53);
    cell_at(world, 86, 53) = BuildCell{PIECE_PLANK_FLOOR, 2, 1};
    world.village.inv[ITEM_WOOD] = 3;
    for (uint8_t roof = 2; roof <= 4; ++roof) {
        tick_with_interact(world);
        EXPECT_EQ(cell_at(world, 86, 53).roof, roof);
    }
    EXPECT_EQ(world.toast, "Roof built.");
    EXPECT_EQ(world.village.inv[ITEM_WOOD], 0u);
    // A finished Bed nearby is slept in only once no plot cell nearby needs work.
    cell_at(world, 85, 53) = BuildCell{PIECE_BED, 5, 0};
    cell_at(world, 87, 53) = BuildCell{PIECE_DOORWAY, 0, 0};
    stand_at(world, 85.9f, 53.5f, 3.14159265f);
    world.prompt.reset();
    village_tick(world, 1.0f / 60.0f, false);
    EXPECT_EQ(*world.prompt, "[E]  Add a log");
    cell_at(world, 87, 53) = BuildCell{};
    world.prompt.reset();
    village_tick(world, 1.0f / 60.0f, false);
    EXPECT_EQ(*world.prompt, "[E]  Sleep");
}

// A creature outside a closed pen of Log Walls cannot reach the player inside;
// once the east wall is taken down it walks in through that very cell.
TEST(Building, ACreatureWalksInThroughTheCellOfARemovedWall) {
    install_village_services();
    WorldState world = plot_world();
    // The pen: the eight cells around (82, 50), all finished Log Walls.
    for (int32_t row = 49; row <= 51; ++row)
        for (int32_t column = 81; column <= 83; ++column)
            if (column != 82 || row != 50) cell_at(world, column, row) = BuildCell{PIECE_LOG_WALL, 4, 0};
    layout_village(world);  // stands the finished walls in the map
    world.village.villagers.clear();
    stand_at(world, 82.2f, 50.5f, EAST);  // inside, the east wall 1.7 ahead
    build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
    ASSERT_EQ(world.map.blocked[cell_index(83, 50)], 1);

    spawn_creature(world, CREATURE_HOLLOW, 86.5f, 46.5f, false);
    ASSERT_EQ(world.creatures.size(), 1u);
    Creature& c = world.creatures[0];
    const float dt = 1.0f / 60.0f;
    // Walks the creature as the world steers a chaser; true once it stands
    // in the player's cell, with `door` set when it passed through (83, 50).
    auto walk = [&](int steps, bool& door) {
        for (int i = 0; i < steps; ++i) {
            steer_creature(world, c, chase_direction(world, c), 1.0f, dt);
            if (cell_of(c.pos.x) == 83 && cell_of(c.pos.y) == 50) door = true;
            if (cell_of(c.pos.x) == 82 && cell_of(c.pos.y) == 50) return true;
        }
        return false;
    };
    bool door = false;
    EXPECT_FALSE(walk(60 * 20, door));  // twenty seconds outside the closed pen
    EXPECT_FALSE(door);

    demolish_ahead(world);
    ASSERT_EQ(world.map.blocked[cell_index(83, 50)], 0);
    EXPECT_TRUE(walk(60 * 20, door)) << c.pos.x << "," << c.pos.y << " d=" << world.map.distance[cell_index(cell_of(c.pos.x), cell_of(c.pos.y))] << " speed " << c.speed;
    EXPECT_TRUE(door);
}
