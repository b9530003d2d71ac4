/*
 * Checks how the village's building plot is drawn. The first tests call the rules directly: which
 * way a wall runs, which sub-parts are solid at a given progress, and which tile the player
 * targets. The others fill cells of a world, draw the plot and pick parts out of the two batches
 * by colour: built parts are looked for in the opaque batch, unbuilt parts and target rings in the
 * glow batch. Cells are addressed by grid column and row, and the plot covers columns 77 to 88 and
 * rows 45 to 55. Each drawn case gets its own world and batches, so counts never mix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "mesh/primitives.h"
#include "models/village_plot.h"
#include "models/village_scene.h"
#include "village/village_tables.h"
#include "tests/models/batch_probe.h"

namespace {

// Cells lie row by row, so column 80 of row 50 is at 50 * BUILD_GRID_WIDTH + 80. The index isn't
// checked: a column at or past the width lands in a later row, and the cell must exist in the
// vector.
BuildCell& cell(WorldState& w, int column, int row) {
    return w.village.cells[size_t(row) * BUILD_GRID_WIDTH + size_t(column)];
}

// A wall runs along x by default. A wall, doorway or stone wall (kinds 1, 2 and 8) to the west or
// east keeps it there; only without one does such a piece to the north or south turn it along z.
// Neighbours off the plot don't count: at column 77 the wall at 76 is passed over, so the one at
// (77, 49) decides and the answer is z.
TEST(BuildPlot, WallAxis) {
    struct Case {
        const char* what;
        int column, row;
        std::vector<std::array<int, 3>> pieces;  // column, row, kind
        bool along_z;
    };
    const Case cases[] = {
        {"alone", 80, 50, {}, false},
        {"walls on both sides", 80, 50, {{79, 50, 1}, {81, 50, 1}}, false},
        {"a wall only to the north", 80, 50, {{80, 49, 1}}, true},
        {"a doorway to the south", 80, 50, {{80, 51, 2}}, true},
        {"a stone wall beside beats one above", 80, 50, {{80, 49, 8}, {81, 50, 8}}, false},
        {"a floor above is not a wall", 80, 50, {{80, 49, 3}}, false},
        {"column 77 ignores its west side", 77, 50, {{76, 50, 1}, {77, 49, 1}}, true},
        {"column 88 ignores its east side", 88, 50, {{89, 50, 1}, {88, 51, 1}}, true},
        {"column 78 looks west", 78, 50, {{77, 50, 1}, {78, 49, 1}}, false},
        {"row 45 ignores the row above", 80, 45, {{80, 44, 1}}, false},
        {"row 55 ignores the row below", 80, 55, {{80, 56, 1}}, false},
        {"row 46 looks north", 80, 46, {{80, 45, 1}}, true},
        {"a kind beyond the table is no wall", 80, 50, {{80, 49, 9}}, false},
    };
    for (const Case& c : cases) {
        WorldState w;
        for (const auto& p : c.pieces) cell(w, p[0], p[1]).kind = uint8_t(p[2]);
        const WallAxis axis = plot_wall_axis(w.village.cells, c.column, c.row);
        const Vec3 along = c.along_z ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        const Vec3 across = c.along_z ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
        EXPECT_TRUE(axis.along == along) << c.what;
        EXPECT_TRUE(axis.across == across) << c.what;
    }
}

// Sub-parts turn solid from bit 0 up, at a pace set by the kind. A log wall gains two of its eight
// logs a step, so 2 of 4 gives 0x0F, logs 0 to 3. A campfire's steps are uneven: 1, 2, 5, 8, then
// all 12 parts.
TEST(BuildPlot, SolidSubPartsByProgress) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t progress;
        uint32_t solid;  // bit o: sub-part o
    };
    const Case cases[] = {
        {"log wall 0 of 4", 1, 0, 0x00},
        {"log wall 1 of 4", 1, 1, 0x03},
        {"log wall 2 of 4", 1, 2, 0x0F},
        {"log wall 3 of 4", 1, 3, 0x3F},
        {"log wall 4 of 4", 1, 4, 0xFF},
        {"doorway 1 of 3", 2, 1, 0x1},
        {"doorway 2 of 3", 2, 2, 0x3},
        {"doorway 3 of 3", 2, 3, 0x7},
        {"floor 1 of 2", 3, 1, 0x03},
        {"roof in a cell", 4, 3, 0x00},
        {"bed 2 of 5", 5, 2, 0x03},
        {"bed 5 of 5", 5, 5, 0x1F},
        {"chest 3 of 5", 6, 3, 0x07},
        {"chest 4 of 5", 6, 4, 0x0F},
        {"chest 5 of 5", 6, 5, 0x1F},
        {"campfire 1 of 5", 7, 1, 0x001},
        {"campfire 2 of 5", 7, 2, 0x003},
        {"campfire 3 of 5", 7, 3, 0x003 | (0x7u << 2)},
        {"campfire 4 of 5", 7, 4, 0x003 | (0x3Fu << 2)},
        {"campfire 5 of 5", 7, 5, 0xFFF},
        {"stone wall 2 of 4", 8, 2, 0x3},
        {"stone wall 4 of 4", 8, 4, 0xF},
        {"empty", 0, 3, 0},
        {"kind 9", 9, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(plot_solid_parts(c.kind, c.progress), c.solid) << c.what;
}

// The target lies 1.7 ahead along the yaw, rounded down to a tile: 80.2 + 1.7 = 81.9 gives column
// 81.
TEST(BuildPlot, TargetTile) {
    struct Case {
        float x, z, yaw;
        int32_t column, row;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rounding must go down, not toward zero: 0.5 - 1.7 = -1.2 is column -2. Casting NaN or a
    // value beyond int32 to an integer is undefined in C++, so NaN has to give 0 and 3e10 has to
    // stop at the type's limits.
    for (Case c : {Case{80.2f, 50.5f, 0.0f, 81, 50}, Case{80.5f, 50.5f, 3.14159265f, 78, 50},
                   Case{80.5f, 50.5f, -1.5707963f, 80, 48}, Case{0.5f, 0.5f, 3.14159265f, -2, 0},
                   Case{nan, 10.0f, 0.0f, 0, 10}, Case{3e10f, -3e10f, 0.0f, std::numeric_limits<int32_t>::max(),
                                                       std::numeric_limits<int32_t>::min()}}) {
        const PlotTile t = plot_target_tile(c.x, c.z, c.yaw);
        EXPECT_EQ(t.column, c.column) << c.x << "," << c.z;
        EXPECT_EQ(t.row, c.row) << c.x << "," << c.z;
    }
}

// A plot scene: flat and unlit, the camera beside the plot.
struct Plot {
    WorldState world;
    LevelMeshCache level;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    Plot() { world.in_village = 1; }
    void draw(float camera_x = 83.0f, float camera_z = 50.0f) {
        draw_build_plot(world, level, opaque, glow, camera_x, camera_z, 0.0f, TEST_RIGHT, TEST_UP);
    }
};

// The tests recognise parts by these colours alone, so they must change together with the colours
// the plot is drawn in.
constexpr Colour STAKE{0.471f, 0.337f, 0.204f, 1.0f};
constexpr Colour GUIDE{0.588f, 0.824f, 1.0f, 0.8f};
constexpr Colour CYAN_RING{0.549f, 0.863f, 1.0f, 0.6f};
constexpr Colour RED_RING{1.0f, 0.353f, 0.314f, 0.6f};

TEST(BuildPlot, LogWallHalfBuiltShowsFourSolidLogs) {
    const Colour dark_log = scale_colour({0.471f, 0.322f, 0.196f, 1.0f}, 0.9f);
    const Colour light_log{0.471f, 0.322f, 0.196f, 1.0f};
    Plot p;
    cell(p.world, 80, 50).kind = PIECE_LOG_WALL;
    cell(p.world, 80, 50).progress = 2;
    p.draw();
    // Vertices of one log, and of one guide line too. The 10 must equal the detail Plot gives its
    // batches, or the counts no longer match.
    const size_t one_log = 2 * (cylinder_sides(10) + 1);
    EXPECT_EQ(vertices_of_colour(p.opaque, dark_log).size(), 2 * one_log);   // logs 0 and 2
    EXPECT_EQ(vertices_of_colour(p.opaque, light_log).size(), 2 * one_log);  // logs 1 and 3
    // Logs 4 to 7 are guide lines, from 0.13 + 0.255 · 4 = 1.15 up.
    const std::vector<Vertex> guides = vertices_of_colour(p.glow, GUIDE);
    EXPECT_EQ(guides.size(), 4 * one_log);
    // Log 3 is centred at 0.13 + 0.255 · 3 = 0.895 and log 4 at 1.15, so a height of 1.0 tells a
    // guide for a built log from one for an unbuilt log.
    for (const Vertex& v : guides) EXPECT_GT(v.y, 1.0f);
    EXPECT_EQ(p.opaque.material, 0.0f);
}

TEST(BuildPlot, PreviewsAndRings) {
    struct Case {
        const char* what;
        uint8_t build_mode;
        uint8_t selected;
        uint8_t kind, roof;  // of the targeted cell
        bool guides, cyan, red;
        float player_x;      // facing +x: the target is 1.7 ahead
    };
    // Guides can come from the cell itself as well as from a preview. Roof byte 2 has one plank
    // built and two still shown as guides, so that case expects guides but no ring. The bed under
    // roof byte 5 is finished and shows none.
    const Case cases[] = {
        {"log wall preview on an empty cell", 1, PIECE_LOG_WALL, 0, 0, true, true, false, 79.0f},
        {"no piece preview over a piece", 1, PIECE_LOG_WALL, PIECE_BED, 5, false, false, false, 79.0f},
        {"roof preview over a piece", 1, PIECE_ROOF, PIECE_BED, 0, true, true, false, 79.0f},
        {"no roof preview over an empty cell", 1, PIECE_ROOF, 0, 0, false, false, false, 79.0f},
        {"no roof preview over a roof", 1, PIECE_ROOF, PIECE_BED, 2, true, false, false, 79.0f},
        {"outside building mode", 0, PIECE_LOG_WALL, 0, 0, false, false, false, 79.0f},
        {"target outside the plot", 1, PIECE_LOG_WALL, 0, 0, false, false, true, 60.0f},
        {"roof target outside the plot", 1, PIECE_ROOF, 0, 0, false, false, true, 60.0f},
        {"a selection beyond the table", 1, 9, 0, 0, false, false, false, 79.0f},
    };
    for (const Case& c : cases) {
        Plot p;
        p.world.village.build_mode = c.build_mode;
        p.world.village.build_piece = c.selected;
        p.world.player.player_pos = {c.player_x, 50.5f};
        p.world.player.yaw = 0.0f;
        const int column = int(std::floor(c.player_x + 1.7f));
        // From x = 79 the target is column 80; from x = 60 it is column 61, off the plot, where no
        // cell is filled.
        if (column >= 77) {
            cell(p.world, column, 50).kind = c.kind;
            cell(p.world, column, 50).roof = c.roof;
            // An unfinished bed would draw guides of its own and hide whether a preview was drawn.
            cell(p.world, column, 50).progress = 5;  // a finished bed
        }
        p.draw();
        EXPECT_EQ(!vertices_of_colour(p.glow, GUIDE).empty(), c.guides) << c.what;
        EXPECT_EQ(!vertices_of_colour(p.glow, CYAN_RING).empty(), c.cyan) << c.what;
        const std::vector<Vertex> red = vertices_of_colour(p.glow, RED_RING);
        EXPECT_EQ(!red.empty(), c.red) << c.what;
        if (!red.empty()) {
            // The ring sits on the middle of the target tile, not at the exact point aimed at:
            // 61.7 gives 61.5.
            EXPECT_NEAR(centroid(red).x, std::floor(c.player_x + 1.7f) + 0.5f, 1e-3f) << c.what;
        }
    }
}

TEST(BuildPlot, RoofPlanksByTheRoofByte) {
    const Colour plank{0.471f, 0.337f, 0.220f, 1.0f};
    for (uint8_t roof = 0; roof <= 5; ++roof) {
        Plot p;
        cell(p.world, 85, 47).roof = roof;
        p.draw();
        const size_t solid = vertices_of_colour(p.opaque, plank).size() / ROUNDED_BOX_POINTS;
        const size_t guides = vertices_of_colour(p.glow, GUIDE).size() / (2 * (cylinder_sides(10) + 1));
        // Roof byte 0 is no roof, 1 is planned with three guides, and 2, 3 and 4 have one, two and
        // three planks built; 5 looks like 4. The test for 2 or more also keeps 0 - 1u from
        // wrapping round to a huge count, which min would turn into 3.
        EXPECT_EQ(solid, roof >= 2 ? std::min<size_t>(roof - 1u, 3u) : 0u) << int(roof);
        EXPECT_EQ(guides, roof == 0 ? 0u : 3u - solid) << int(roof);
    }
}

TEST(BuildPlot, NothingFromAfarFromTheTavernOrOutsideTheGrid) {
    struct Case {
        const char* what;
        float camera_x, camera_z;
        uint8_t tavern;
        bool drawn;
    };
    // Distance is measured from the plot's centre at (83, 50) and must be under 48, so a camera at
    // z = 98 already sees nothing.
    for (Case c : {Case{"beside the plot", 83.0f, 60.0f, 0, true}, Case{"47.99 away", 83.0f, 97.99f, 0, true},
                   Case{"48 away", 83.0f, 98.0f, 0, false}, Case{"in the tavern", 83.0f, 50.0f, 1, false}}) {
        WorldState w;
        w.in_village = 1;
        w.village.in_tavern = c.tavern;
        cell(w, 80, 50).kind = PIECE_STONE_WALL;
        LevelMeshCache level;
        MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
        draw_village(w, level, opaque, glow, c.camera_x, c.camera_z, TEST_RIGHT, TEST_UP, 0.0f, FrustumPlanes{});
        EXPECT_EQ(!vertices_of_colour(opaque, STAKE).empty(), c.drawn) << c.what;
        EXPECT_EQ(!vertices_of_colour(glow, GUIDE).empty(), c.drawn) << c.what;
    }
    // A grid cut short by a damaged save: the plot reads nothing past its end.
    Plot p;
    // The grid now ends right after cell (79, 50). The wall goes into that last cell, so its east
    // and south neighbours, which its axis depends on, lie past the end.
    p.world.village.cells.resize(50 * BUILD_GRID_WIDTH + 80);
    cell(p.world, 79, 50).kind = PIECE_LOG_WALL;
    p.draw();
    EXPECT_FALSE(vertices_of_colour(p.glow, GUIDE).empty());
    // A kind beyond the table counts as empty.
    Plot q;
    cell(q.world, 80, 50).kind = 9;
    cell(q.world, 81, 50).kind = 200;
    q.draw();
    EXPECT_EQ(vertex_count(q.glow), 0u);
    // Each of the four corner stakes is one cylinder and one rounded box; any further vertex would
    // come from the two unknown kinds.
    EXPECT_EQ(vertex_count(q.opaque), 4u * (2 * (cylinder_sides(10) + 1) + ROUNDED_BOX_POINTS));  // the stakes
}

TEST(BuildPlot, CampfireBurnsWhenFinished) {
    // Progress 4 is one step short of finished, so the fire must appear only with the last step.
    for (uint8_t progress : {4, 5}) {
        Plot p;
        cell(p.world, 82, 52).kind = PIECE_CAMPFIRE;
        cell(p.world, 82, 52).progress = progress;
        p.draw();
        // The white-hot core of the fire: one sprite of four corners.
        EXPECT_EQ(vertices_of_colour(p.glow, {1.0f, 0.961f, 0.784f, 0.95f}).size(), progress == 5 ? 4u : 0u)
            << int(progress);
    }
}

}  // namespace
