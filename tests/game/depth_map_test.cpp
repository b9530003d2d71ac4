#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/creature.h"
#include "game/depth_map.h"
#include "game/world.h"
#include "tests/game/map_cell.h"

namespace {

// A full-size map of solid rock.
DepthMap rock_map(bool pillars) {
    DepthMap map = new_map_grid(1);
    map.width = 192;
    map.height = 168;
    map.place = pillars ? PlaceKind::Valley : PlaceKind::Rooms;
    return map;
}

void open_cells(DepthMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) map.floor[at(x, y)] = 1;
}

TEST(DepthMap, FreshGridHasItsStartingValues) {
    DepthMap map = new_map_grid(-5);
    EXPECT_EQ(map.seed, -5);
    EXPECT_EQ(map.width, 72u);
    EXPECT_EQ(map.height, 52u);
    for (const auto* layer : {&map.blocked, &map.floor, &map.path, &map.explored, &map.visible}) {
        ASSERT_EQ(layer->size(), 32256u);
        for (uint8_t v : *layer) ASSERT_EQ(v, 0);
    }
    ASSERT_EQ(map.distance.size(), 32256u);
    for (uint16_t v : map.distance) ASSERT_EQ(v, 65535);
    EXPECT_EQ(map.place, PlaceKind::Rooms);
    EXPECT_EQ(map.arena_variant, 0);
    EXPECT_TRUE(map.rooms.empty());
    EXPECT_TRUE(map.torches.empty());
}

TEST(DepthMap, PointsOffTheGridOrNotANumberReadAsRock) {
    DepthMap map = rock_map(false);
    open_cells(map, 0, 0, 191, 167);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float x, y; bool blocks; };
    const Case cases[] = {
        {5.5f, 5.5f, false},  {-0.5f, 5.5f, true},  {5.5f, -0.01f, true},
        {192.0f, 5.5f, true}, {5.5f, 168.0f, true}, {1e30f, 5.5f, true},
        {nan, 5.5f, false},  // NaN converts to cell 0, which is open here
    };
    for (const Case& c : cases) EXPECT_EQ(cell_blocks_sight(map, c.x, c.y), c.blocks) << c.x << "," << c.y;
    EXPECT_FALSE(circle_is_free(map, nan, 5.5f, 0.1f));
    map.blocked[at(7, 7)] = 1;  // a solid object on open floor
    EXPECT_TRUE(cell_blocks_sight(map, 7.5f, 7.5f));
    EXPECT_FALSE(box_is_free(map, 7.5f, 7.5f, 0.1f));
}

TEST(DepthMap, PillarBlocksOnlyInsideItsCircle) {
    // One open cell; the rock cell east of it carries a pillar.
    DepthMap map = rock_map(true);
    open_cells(map, 10, 10, 10, 10);
    WallPillar pillar = wall_pillar_at(map, 11, 10);
    ASSERT_TRUE(pillar.present);
    EXPECT_LE(std::fabs(pillar.x - 11.5f), 0.3001f);
    EXPECT_LE(std::fabs(pillar.y - 10.5f), 0.3001f);
    EXPECT_GE(pillar.radius, 0.206f);
    EXPECT_LE(pillar.radius, 0.5544f);
    // Rock with no open neighbour, and open floor, carry none.
    EXPECT_FALSE(wall_pillar_at(map, 13, 10).present);
    EXPECT_FALSE(wall_pillar_at(map, 10, 10).present);

    // A point in the pillar's cell but well outside its circle (the far
    // corner on the rock side, where no other pillar stands).
    float px = 11.98f;
    float py = std::fabs(10.02f - pillar.y) > std::fabs(10.98f - pillar.y) ? 10.02f : 10.98f;
    ASSERT_GT(std::hypot(px - pillar.x, py - pillar.y), pillar.radius + 0.02f);
    EXPECT_FALSE(cell_blocks_sight(map, px, py));
    EXPECT_TRUE(circle_is_free(map, px, py, 0.01f));
    // The pillar's centre blocks both.
    EXPECT_TRUE(cell_blocks_sight(map, pillar.x, pillar.y));
    EXPECT_FALSE(circle_is_free(map, pillar.x, pillar.y, 0.01f));

    // The same point on a map without pillars is plain rock.
    map.place = PlaceKind::Rooms;
    EXPECT_FALSE(wall_pillar_at(map, 11, 10).present);
    EXPECT_TRUE(cell_blocks_sight(map, px, py));
    EXPECT_FALSE(circle_is_free(map, px, py, 0.01f));
}

// A circle clears a pillar only when the two radii together fit between
// the centres: a walker of radius r stops r short of the pillar's own
// circle, whichever side it comes from.
TEST(DepthMap, PillarKeepsAWalkerItsOwnRadiusAway) {
    DepthMap map = rock_map(true);
    open_cells(map, 6, 6, 14, 14);
    map.floor[at(10, 10)] = 0;  // one rock cell in open ground: a pillar
    const WallPillar pillar = wall_pillar_at(map, 10, 10);
    ASSERT_TRUE(pillar.present);
    const float directions[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.6f, 0.8f}, {-0.8f, 0.6f}};
    for (float r : {0.12f, 0.28f, 0.45f}) {
        for (const auto& d : directions) {
            SCOPED_TRACE(testing::Message() << "r " << r << " towards " << d[0] << "," << d[1]);
            const float outside = pillar.radius + r + 0.02f;
            const float inside = pillar.radius + r - 0.02f;
            EXPECT_TRUE(circle_is_free(map, pillar.x + d[0] * outside, pillar.y + d[1] * outside, r));
            EXPECT_FALSE(circle_is_free(map, pillar.x + d[0] * inside, pillar.y + d[1] * inside, r));
        }
    }

    // Walking straight at it the walker (radius 0.12) ends within one
    // 0.2 sub-step of touching: never closer than the two radii.
    for (float side : {1.0f, -1.0f}) {
        Vec2 walker{pillar.x + 2.5f * side, pillar.y};
        walk_with_collision(map, walker, -3.0f * side, 0.0f);
        const float gap = std::fabs(walker.x - pillar.x);
        EXPECT_GE(gap, pillar.radius + 0.12f - 1e-5f) << side;
        EXPECT_LT(gap, pillar.radius + 0.12f + 0.2f) << side;
        EXPECT_EQ(walker.y, pillar.y);
    }
}

TEST(DepthMap, PillarsStayOffTheActiveBorder) {
    DepthMap map = rock_map(true);
    map.width = 72;
    map.height = 52;
    open_cells(map, 1, 5, 1, 5);   // open next to column 0
    open_cells(map, 70, 5, 70, 5); // open next to column 71 = width - 1
    EXPECT_FALSE(wall_pillar_at(map, 0, 5).present);
    EXPECT_FALSE(wall_pillar_at(map, 71, 5).present);
    EXPECT_TRUE(wall_pillar_at(map, 2, 5).present);
    EXPECT_TRUE(wall_pillar_at(map, 69, 5).present);
}

TEST(DepthMap, BoxCornersOnACellBoundaryTestTheFarCell) {
    DepthMap map = rock_map(false);
    open_cells(map, 5, 5, 5, 5);
    EXPECT_TRUE(box_is_free(map, 5.5f, 5.5f, 0.49f));
    EXPECT_FALSE(box_is_free(map, 5.5f, 5.5f, 0.5f));  // corners at 6.0 fall in cells 6
    open_cells(map, 5, 5, 6, 6);
    EXPECT_TRUE(box_is_free(map, 5.5f, 5.5f, 0.5f));
    // Without pillars a circle is the same square test.
    EXPECT_TRUE(circle_is_free(map, 5.5f, 5.5f, 0.5f));
    EXPECT_FALSE(circle_is_free(map, 5.5f, 5.5f, 0.51f));
}

TEST(DepthMap, LinesTestEverythingBeforeTheEndCell) {
    DepthMap map = rock_map(false);
    open_cells(map, 2, 5, 9, 5);  // a corridor ending at rock in column 10
    struct Case { float x0, y0, x1, y1; bool clear; const char* what; };
    const Case cases[] = {
        {2.5f, 5.5f, 9.5f, 5.5f, true, "all open"},
        {2.5f, 5.5f, 10.7f, 5.5f, true, "ends inside the wall cell"},
        {2.5f, 5.5f, 11.5f, 5.5f, false, "passes through the wall cell"},
        {30.2f, 30.2f, 30.8f, 30.8f, true, "both ends in one rock cell: nothing tested"},
        {2.5f, 5.5f, 2.5f, 7.5f, false, "leaves the corridor through rock"},
        {9.5f, 5.5f, 10.05f, 5.5f, true, "shorter than 0.6: only its midpoint, which is open"},
    };
    for (const Case& c : cases) EXPECT_EQ(line_is_clear(map, c.x0, c.y0, c.x1, c.y1), c.clear) << c.what;
}

TEST(DepthMap, WalkSlidesAlongAWall) {
    DepthMap map = rock_map(false);
    open_cells(map, 5, 5, 6, 12);  // a two-wide north-south corridor
    Vec2 p{6.5f, 6.5f};
    walk_with_collision(map, p, 3.0f, 2.0f);  // pushes into the east wall
    EXPECT_LT(p.x, 7.0f - 0.12f + 1e-4f);
    EXPECT_GT(p.x, 6.5f);
    EXPECT_NEAR(p.y, 8.5f, 1e-4f);
    Vec2 q{5.5f, 8.0f};
    walk_with_collision(map, q, 0.0f, 0.0f);  // no displacement, no movement
    EXPECT_EQ(q, (Vec2{5.5f, 8.0f}));
}

TEST(DepthMap, DistanceOriginInRockTakesTheFirstOpenNeighbour) {
    DepthMap map = rock_map(false);
    open_cells(map, 9, 10, 9, 10);   // west of (10, 10)
    open_cells(map, 10, 11, 10, 11); // south of (10, 10), not linked to the west cell
    build_distance_field(map, 10.5f, 10.5f);
    EXPECT_EQ(map.distance[at(9, 10)], 0);
    EXPECT_EQ(map.distance[at(10, 11)], 65535);

    open_cells(map, 11, 10, 11, 10);  // east comes first
    build_distance_field(map, 10.5f, 10.5f);
    EXPECT_EQ(map.distance[at(11, 10)], 0);
    EXPECT_EQ(map.distance[at(9, 10)], 65535);

    DepthMap sealed = rock_map(false);
    open_cells(sealed, 20, 20, 30, 30);
    build_distance_field(sealed, 10.5f, 10.5f);  // rock with no open neighbour
    for (uint16_t v : sealed.distance) ASSERT_EQ(v, 65535);
}

TEST(DepthMap, DistanceFieldStopsAfter401Steps) {
    // A one-cell-wide serpentine: rows 2, 4 and 6 joined at alternate ends.
    DepthMap map = rock_map(false);
    std::vector<std::pair<int32_t, int32_t>> path;
    for (int32_t x = 1; x <= 190; ++x) path.push_back({x, 2});
    path.push_back({190, 3});
    for (int32_t x = 190; x >= 1; --x) path.push_back({x, 4});
    path.push_back({1, 5});
    for (int32_t x = 1; x <= 190; ++x) path.push_back({x, 6});
    for (auto [x, y] : path) map.floor[at(x, y)] = 1;
    build_distance_field(map, 1.5f, 2.5f);
    for (size_t i = 0; i <= 401; ++i) ASSERT_EQ(map.distance[at(path[i].first, path[i].second)], i) << i;
    for (size_t i = 402; i < path.size(); ++i) ASSERT_EQ(map.distance[at(path[i].first, path[i].second)], 65535) << i;
}

TEST(DepthMap, FieldOfViewReachesSeventeenAndLightsWalls) {
    DepthMap map = rock_map(false);
    open_cells(map, 40, 50, 80, 50);  // a long east-west corridor
    open_cells(map, 50, 52, 50, 52);  // a pocket behind rock
    update_field_of_view(map, 50.5f, 50.5f);
    EXPECT_EQ(map.visible[at(50, 50)], 1);
    EXPECT_EQ(map.visible[at(67, 50)], 1);  // centre exactly 17.0 away
    EXPECT_EQ(map.visible[at(40, 50)], 1);  // 10 to the west
    EXPECT_EQ(map.visible[at(68, 50)], 0);  // 18 away
    EXPECT_EQ(map.visible[at(50, 52)], 0);  // behind the corridor wall
    EXPECT_EQ(map.visible[at(50, 51)], 1);  // that wall, lit by the floor in front
    EXPECT_EQ(map.visible[at(68, 51)], 1);  // diagonal to the last seen cell
    EXPECT_EQ(map.explored[at(60, 50)], 1);

    // Visible clears on the next update; explored stays.
    update_field_of_view(map, 79.5f, 50.5f);
    EXPECT_EQ(map.visible[at(50, 50)], 0);
    EXPECT_EQ(map.explored[at(50, 50)], 1);
}

WorldState world_with(const DepthMap& map, Vec2 player) {
    WorldState world;
    world.map = map;
    world.player.player_pos = player;
    return world;
}

TEST(DepthMap, ChaseGoesStraightWhenSeenOrThroughWallsForSpirits) {
    // Two rooms joined by a corridor in an L: (10..14, 10..14) and (30..34, 10..14),
    // linked through row 20.
    DepthMap map = rock_map(false);
    open_cells(map, 10, 10, 14, 14);
    open_cells(map, 30, 10, 34, 14);
    open_cells(map, 12, 15, 12, 20);
    open_cells(map, 12, 20, 32, 20);
    open_cells(map, 32, 15, 32, 20);
    WorldState world = world_with(map, Vec2{12.5f, 12.5f});
    build_distance_field(world.map, 12.5f, 12.5f);

    Creature wraith;
    wraith.kind = CREATURE_WRAITH;
    wraith.pos = Vec2{32.5f, 12.5f};
    Vec2 d = chase_direction(world, wraith);
    EXPECT_FLOAT_EQ(d.x, -1.0f);
    EXPECT_FLOAT_EQ(d.y, 0.0f);

    Creature hollow;
    hollow.kind = CREATURE_HOLLOW;
    hollow.pos = Vec2{13.5f, 12.5f};  // same room: straight at the player
    d = chase_direction(world, hollow);
    EXPECT_FLOAT_EQ(d.x, -1.0f);
    EXPECT_FLOAT_EQ(d.y, 0.0f);

    hollow.pos = Vec2{32.5f, 12.5f};  // other room: downhill to the south
    d = chase_direction(world, hollow);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);

    // Pushed into the rock just east of the far room: back to the open cell west.
    hollow.pos = Vec2{35.5f, 12.5f};
    d = chase_direction(world, hollow);
    EXPECT_NEAR(d.x, -1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);

    // Same spot for a wraith on top of the player: no direction.
    wraith.pos = world.player.player_pos;
    d = chase_direction(world, wraith);
    EXPECT_EQ(d, (Vec2{0.0f, 0.0f}));
}

TEST(DepthMap, ChaseInADeadEndWithNoLowerNeighbourStops) {
    DepthMap map = rock_map(false);
    open_cells(map, 10, 10, 20, 10);  // corridor where the player stands
    open_cells(map, 40, 10, 42, 10);  // a sealed pocket the field never reaches
    WorldState world = world_with(map, Vec2{10.5f, 10.5f});
    build_distance_field(world.map, 10.5f, 10.5f);
    Creature hollow;
    hollow.kind = CREATURE_HOLLOW;
    hollow.pos = Vec2{42.5f, 10.5f};
    EXPECT_EQ(chase_direction(world, hollow), (Vec2{0.0f, 0.0f}));
}

}  // namespace
