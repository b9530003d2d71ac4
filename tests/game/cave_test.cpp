#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/cave.h"
#include "game/rng.h"
#include "tests/game/map_cell.h"

namespace {

DepthMap cave_of_seed(uint64_t seed, uint64_t biome = 0) {
    uint64_t rng = seed_random_state(seed);
    return generate_cave_layout(rng, Biome(biome));
}

TEST(Cave, SameStateGivesTheSameCaveAndLeavesTheSameState) {
    for (uint64_t seed : {3ull, 77ull, 123456789ull}) {
        uint64_t a = seed_random_state(seed);
        uint64_t b = a;
        DepthMap first = generate_cave_layout(a, BIOME_FROST);
        DepthMap second = generate_cave_layout(b, BIOME_FROST);
        EXPECT_EQ(a, b);
        EXPECT_EQ(first.floor, second.floor);
        EXPECT_EQ(first.path, second.path);
        EXPECT_EQ(first.distance, second.distance);
        EXPECT_EQ(first.rooms, second.rooms);
        EXPECT_EQ(first.torches, second.torches);
        EXPECT_EQ(first.start, second.start);
        EXPECT_EQ(first.exit, second.exit);
        EXPECT_EQ(first.exit_room, second.exit_room);
        EXPECT_EQ(first.seed, second.seed);
    }
    // A different state gives a different cave.
    EXPECT_NE(cave_of_seed(3).floor, cave_of_seed(4).floor);
}

// Worked out separately (a short Python script of the room placement and
// torch draws, integer arithmetic only) for world seeds 1 and 2: the map seed,
// the rooms, the torches and the generator state left behind.
struct CaveCase {
    uint64_t world_seed;
    int32_t map_seed;
    size_t room_count;
    Room first_rooms[4];
    Room last_room;
    size_t torch_count;
    Vec2 first_torches[3];
    uint64_t final_state;
};

const CaveCase CAVE_CASES[] = {
    {1, -1346240340, 30, {{32, 87, 11, 11}, {122, 117, 10, 10}, {64, 105, 9, 12}, {89, 24, 11, 8}},
     {83, 69, 14, 10}, 19, {{33.5f, 88.5f}, {148.5f, 44.5f}, {109.5f, 38.5f}}, 0x90b838872149bbd7ULL},
    {2, 188109900, 30, {{101, 104, 14, 12}, {103, 35, 10, 10}, {112, 79, 13, 9}, {27, 77, 10, 11}},
     {79, 109, 12, 7}, 20, {{102.5f, 105.5f}, {104.5f, 36.5f}, {113.5f, 80.5f}}, 0x1a1d944416d7482eULL},
};

TEST(Cave, RoomsAndTorchesMatchHandWorkedDraws) {
    for (const CaveCase& c : CAVE_CASES) {
        SCOPED_TRACE(c.world_seed);
        uint64_t rng = seed_random_state(c.world_seed);
        DepthMap map = generate_cave_layout(rng, BIOME_FOREST);
        EXPECT_EQ(map.seed, c.map_seed);
        ASSERT_EQ(map.rooms.size(), c.room_count);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(map.rooms[i], c.first_rooms[i]) << i;
        EXPECT_EQ(map.rooms.back(), c.last_room);
        ASSERT_EQ(map.torches.size(), c.torch_count);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(map.torches[i], c.first_torches[i]) << i;
        EXPECT_EQ(rng, c.final_state);
    }
}

// Which rooms a seeded cave's tunnels join, worked out separately from its
// rooms (a short Python script of the centre distances): every room from
// the second on joins the nearest earlier room, lower index on ties; every
// even-numbered room also joins the next-nearest earlier room when that one
// is closer than 35 (seed 1's room 10 has it at 35.4, so no second tunnel).
// Carving exactly these tunnels on a blank map gives the cave's path layer.
TEST(Cave, TunnelsJoinEachRoomToItsNearestEarlierRooms) {
    struct TunnelCase { uint64_t world_seed; std::vector<std::pair<size_t, size_t>> tunnels; };
    const TunnelCase cases[] = {
        {1, {{1, 0},   {2, 0},   {3, 0},   {4, 3},   {5, 3},   {6, 0},   {7, 6},   {8, 1},   {9, 2},
             {10, 8},  {11, 7},  {12, 3},  {12, 5},  {13, 12}, {14, 4},  {14, 5},  {15, 8},  {16, 7},
             {16, 11}, {17, 1},  {18, 0},  {18, 2},  {19, 10}, {20, 14}, {20, 4},  {21, 2},  {22, 4},
             {22, 20}, {23, 5},  {24, 10}, {24, 19}, {25, 13}, {26, 21}, {26, 2},  {27, 18}, {28, 21},
             {28, 2},  {29, 24}}},
        {2, {{1, 0},   {2, 0},   {3, 0},   {4, 2},   {5, 0},   {6, 3},   {7, 3},   {8, 4},   {9, 1},
             {10, 6},  {10, 3},  {11, 0},  {12, 1},  {13, 8},  {14, 7},  {15, 9},  {16, 12}, {16, 1},
             {17, 5},  {18, 11}, {18, 2},  {19, 6},  {20, 7},  {20, 11}, {21, 5},  {22, 10}, {22, 19},
             {23, 20}, {24, 4},  {24, 15}, {25, 10}, {26, 15}, {26, 24}, {27, 17}, {28, 9},  {28, 1},
             {29, 11}}},
    };
    for (const TunnelCase& c : cases) {
        SCOPED_TRACE(c.world_seed);
        const DepthMap map = cave_of_seed(c.world_seed);
        ASSERT_EQ(map.rooms.size(), 30u);
        DepthMap carved = new_map_grid(map.seed);
        carved.width = map.width;
        carved.height = map.height;
        for (const auto& [from, to] : c.tunnels) {
            const Room& a = map.rooms[from];
            const Room& b = map.rooms[to];
            carve_winding_tunnel(carved, a.x + 0.5f * a.w, a.y + 0.5f * a.h, b.x + 0.5f * b.w, b.y + 0.5f * b.h);
        }
        int differing = 0;
        for (size_t i = 0; i < map.path.size(); ++i) differing += map.path[i] != carved.path[i];
        EXPECT_EQ(differing, 0) << "path cells that the worked tunnels do not explain";
    }
}

TEST(Cave, NoiseOpensTheHandWorkedCells) {
    // Digest of the cells the noise pass opens, worked out separately (Python,
    // rounding every step to 32-bit floats): their count and the sum of
    // 1000 x + y over them.
    struct NoiseCase { int32_t seed; int64_t count; int64_t digest; };
    const NoiseCase cases[] = {{-1346240340, 9998, 933943988}, {188109900, 10070, 941067943}};
    for (const NoiseCase& c : cases) {
        int64_t count = 0;
        int64_t digest = 0;
        for (int32_t y = 0; y < 168; ++y) {
            for (int32_t x = 0; x < 192; ++x) {
                if (!cell_opened_by_noise(c.seed, x, y)) continue;
                ++count;
                digest += 1000 * x + y;
            }
        }
        EXPECT_EQ(count, c.count) << c.seed;
        EXPECT_EQ(digest, c.digest) << c.seed;
    }
}

TEST(Cave, OutsideRoomsAndTunnelsTheFloorIsTheNoise) {
    for (uint64_t seed : {1ull, 2ull, 31ull}) {
        DepthMap map = cave_of_seed(seed);
        int mismatches = 0;
        for (int32_t y = 0; y < 168; ++y) {
            for (int32_t x = 0; x < 192; ++x) {
                bool in_room = false;
                for (const Room& r : map.rooms) in_room = in_room || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
                if (in_room || map.path[at(x, y)]) continue;
                if ((map.floor[at(x, y)] == 1) != cell_opened_by_noise(map.seed, x, y)) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << seed;
    }
}

TEST(Cave, FieldsOfACaveMap) {
    uint64_t rng = seed_random_state(5);
    uint64_t expected_seed_state = step_random(rng);
    DepthMap map = generate_cave_layout(rng, BIOME_EMBER);
    EXPECT_EQ(map.width, 192u);
    EXPECT_EQ(map.height, 168u);
    EXPECT_EQ(map.place, PlaceKind::Valley);
    EXPECT_EQ(map.biome, 3u);
    EXPECT_EQ(map.revision, 0);
    // The map seed is the signed low word of the first draw.
    EXPECT_EQ(map.seed, static_cast<int32_t>(static_cast<uint32_t>(expected_seed_state * RANDOM_OUTPUT_MULTIPLIER)));
    for (uint8_t v : map.blocked) ASSERT_EQ(v, 0);
    ASSERT_FALSE(map.rooms.empty());
    EXPECT_LE(map.rooms.size(), 30u);
}

TEST(Cave, OpenGroundStaysInsideItsBandsAndRoomsInsideTheirs) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        DepthMap map = cave_of_seed(seed, seed % 4);
        for (int32_t y = 0; y < 168; ++y) {
            for (int32_t x = 0; x < 192; ++x) {
                bool in_band = x >= 21 && x <= 170 && y >= 21 && y <= 146;
                if (!in_band) {
                    ASSERT_EQ(map.floor[at(x, y)], 0) << x << "," << y;
                }
            }
        }
        for (const Room& r : map.rooms) {
            EXPECT_GE(r.w, 9);
            EXPECT_LE(r.w, 16);
            EXPECT_GE(r.h, 7);
            EXPECT_LE(r.h, 12);
            EXPECT_GE(r.x, 24);
            EXPECT_LE(r.x + r.w - 1, 167);
            EXPECT_GE(r.y, 24);
            EXPECT_LE(r.y + r.h - 1, 143);
        }
        // Rooms keep three cells apart.
        for (size_t i = 0; i < map.rooms.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                const Room& a = map.rooms[i];
                const Room& b = map.rooms[j];
                bool close = a.x + a.w + 3 >= b.x && b.x + b.w + 3 >= a.x && a.y + a.h + 3 >= b.y &&
                             b.y + b.h + 3 >= a.y;
                EXPECT_FALSE(close) << i << " " << j;
            }
        }
    }
}

TEST(Cave, RoomCornersAreRockUnlessATunnelCrossesThem) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        DepthMap map = cave_of_seed(seed);
        for (const Room& r : map.rooms) {
            const int32_t corners[4][2] = {
                {r.x, r.y}, {r.x + r.w - 1, r.y}, {r.x, r.y + r.h - 1}, {r.x + r.w - 1, r.y + r.h - 1}};
            for (const auto& c : corners) {
                size_t i = at(c[0], c[1]);
                if (map.path[i] == 0) {
                    EXPECT_EQ(map.floor[i], 0) << "seed " << seed << " at " << c[0] << "," << c[1];
                }
            }
        }
    }
}

TEST(Cave, StartExitAndTorchesFollowTheRooms) {
    double torch_share = 0.0;
    int counted = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        DepthMap map = cave_of_seed(seed);
        const Room& r0 = map.rooms[0];
        EXPECT_EQ(map.start, (Vec2{r0.x + 0.5f * r0.w, r0.y + 0.5f * r0.h}));
        ASSERT_FALSE(map.torches.empty());
        EXPECT_EQ(map.torches[0], (Vec2{r0.x + 1.5f, r0.y + 1.5f}));

        // The exit is the middle of the centre cell of the reachable room
        // farthest from the start, the first one on ties.
        ASSERT_LT(map.exit_room, map.rooms.size());
        uint16_t best = 0;
        size_t best_room = 0;
        for (size_t i = 0; i < map.rooms.size(); ++i) {
            const Room& r = map.rooms[i];
            uint16_t v = map.distance[at(static_cast<int32_t>(r.x + 0.5f * r.w), static_cast<int32_t>(r.y + 0.5f * r.h))];
            if (v != 65535 && v > best) {
                best = v;
                best_room = i;
            }
        }
        EXPECT_EQ(map.exit_room, best_room);
        const Room& e = map.rooms[map.exit_room];
        EXPECT_EQ(map.exit, (Vec2{std::floor(e.x + 0.5f * e.w) + 0.5f, std::floor(e.y + 0.5f * e.h) + 0.5f}));
        EXPECT_NE(map.distance[at(static_cast<int32_t>(map.exit.x), static_cast<int32_t>(map.exit.y))], 65535);

        // Every torch sits at a room's corner plus 1.5, rooms in order.
        size_t next_room = 0;
        for (const Vec2& t : map.torches) {
            while (next_room < map.rooms.size() &&
                   !(t == Vec2{map.rooms[next_room].x + 1.5f, map.rooms[next_room].y + 1.5f}))
                ++next_room;
            ASSERT_LT(next_room, map.rooms.size());
            ++next_room;
        }
        if (map.rooms.size() > 1) {
            torch_share += double(map.torches.size() - 1) / double(map.rooms.size() - 1);
            ++counted;
        }
    }
    ASSERT_GT(counted, 0);
    torch_share /= counted;
    EXPECT_GT(torch_share, 0.45);
    EXPECT_LT(torch_share, 0.75);
}

// Bounding box of the path cells of a map.
struct Box { int32_t min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1; };

Box path_box(const DepthMap& map) {
    Box b;
    for (int32_t y = 0; y < 168; ++y) {
        for (int32_t x = 0; x < 192; ++x) {
            if (!map.path[at(x, y)]) continue;
            EXPECT_EQ(map.floor[at(x, y)], 1);
            b.min_x = std::min(b.min_x, x);
            b.max_x = std::max(b.max_x, x);
            b.min_y = std::min(b.min_y, y);
            b.max_y = std::max(b.max_y, y);
        }
    }
    return b;
}

TEST(Cave, TunnelWobbleGrowsWithLengthUpToFour) {
    DepthMap blank = new_map_grid(0);
    blank.width = 192;
    blank.height = 168;
    struct Case { float x0, x1; Box expected; const char* what; };
    // A tunnel along +x bends towards +y first (amplitude 0.18 L, at most 4),
    // then back to −y; cells within √2 of the wobbling centre are carved.
    const Case cases[] = {
        {50.0f, 60.0f, {49, 47, 60, 52}, "10 apart: amplitude 1.8"},
        {40.0f, 80.0f, {39, 45, 80, 54}, "40 apart: amplitude capped at 4"},
    };
    for (const Case& c : cases) {
        DepthMap map = blank;
        carve_winding_tunnel(map, c.x0, 50.0f, c.x1, 50.0f);
        Box b = path_box(map);
        EXPECT_EQ(b.min_x, c.expected.min_x) << c.what;
        EXPECT_EQ(b.min_y, c.expected.min_y) << c.what;
        EXPECT_EQ(b.max_x, c.expected.max_x) << c.what;
        EXPECT_EQ(b.max_y, c.expected.max_y) << c.what;
    }

    // A tunnel of zero length carves the disc around its point: nine cells.
    DepthMap dot = blank;
    carve_winding_tunnel(dot, 50.5f, 50.5f, 50.5f, 50.5f);
    int carved = 0;
    for (uint8_t v : dot.path) carved += v;
    EXPECT_EQ(carved, 9);

    // Tunnels never carve the two outer cells of the active area.
    DepthMap edge = blank;
    carve_winding_tunnel(edge, 0.5f, 0.5f, 0.5f, 10.5f);
    for (int32_t y = 0; y < 168; ++y)
        for (int32_t x = 0; x < 2; ++x) ASSERT_EQ(edge.path[at(x, y)], 0);
}

}  // namespace
