#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "depth_check.h"
#include "game/arena.h"
#include "game/descent.h"
#include "game/rng.h"
#include "game/rooms.h"
#include "game/world.h"
#include "tests/game/map_cell.h"

namespace {

WorldState world_before_depth(uint32_t depth, uint64_t seed = 5) {
    WorldState w = new_game_state(seed);
    w.depth = depth - 1;
    return w;
}

TEST(Descent, EachDepthGetsTheGeneratorOfItsNumber) {
    struct Case {
        uint32_t depth;
        uint64_t width, height;
        bool arena;
        uint64_t variant;   // arena depths
        uint64_t biome;     // cave depths
        uint8_t pillars;
        size_t room_limit;  // room depths
    };
    const Case cases[] = {
        {1, 192, 168, false, 0, 0, 1, 0},  {2, 188, 164, false, 0, 0, 0, 36},  {3, 144, 132, true, 0, 0, 0, 0},
        {4, 192, 168, false, 0, 1, 1, 0},  {5, 188, 164, false, 0, 0, 0, 39},  {6, 144, 132, true, 1, 0, 0, 0},
        {7, 192, 168, false, 0, 2, 1, 0},  {9, 144, 132, true, 2, 0, 0, 0},    {10, 192, 168, false, 0, 3, 1, 0},
        {12, 144, 132, true, 0, 0, 0, 0},  {13, 192, 168, false, 0, 0, 1, 0},  {14, 188, 164, false, 0, 0, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        WorldState w = world_before_depth(c.depth);
        enter_next_depth(w);
        EXPECT_EQ(w.depth, c.depth);
        EXPECT_EQ(w.map.width, c.width);
        EXPECT_EQ(w.map.height, c.height);
        EXPECT_EQ(w.map.place, c.arena ? PlaceKind::Arena : c.pillars ? PlaceKind::Valley : PlaceKind::Rooms);
        if (c.arena) {
            EXPECT_EQ(w.map.arena_variant, c.variant);
            EXPECT_EQ(w.map.rooms.size(), 2u);
            EXPECT_EQ(w.map.exit_room, 1u);
        }
        if (c.pillars) {
            EXPECT_EQ(w.map.biome, c.biome);
        }
        if (c.room_limit) {
            EXPECT_GE(w.map.rooms.size(), 2u);
            EXPECT_LE(w.map.rooms.size(), c.room_limit);
            for (const Room& r : w.map.rooms) {
                EXPECT_GE(r.x, 2);
                EXPECT_LE(r.x + r.w, 185);
                EXPECT_GE(r.y, 3);
                EXPECT_LE(r.y + r.h, 161);
            }
        }
    }
}

TEST(Descent, SeededDepthsDoNotDependOnWhatCameBefore) {
    // One run descends step by step with extra draws in between; the other
    // jumps to depth 5 directly. The map and its population must agree.
    WorldState a = new_game_state(1);
    a.run_seed = 777;
    a.depth = 0;
    for (int i = 0; i < 4; ++i) {
        enter_next_depth(a);
        for (int k = 0; k <= i * 7; ++k) draw_random_unit(a.rng);
    }
    WorldState b = new_game_state(99);
    b.run_seed = 777;
    b.depth = 4;
    enter_next_depth(a);
    enter_next_depth(b);
    ASSERT_EQ(a.depth, 5u);
    EXPECT_EQ(a.map.seed, b.map.seed);
    EXPECT_EQ(a.map.floor, b.map.floor);
    EXPECT_EQ(a.map.rooms, b.map.rooms);
    EXPECT_EQ(a.map.torches, b.map.torches);
    EXPECT_EQ(a.rng, b.rng);
    ASSERT_EQ(a.creatures.size(), b.creatures.size());
    for (size_t i = 0; i < a.creatures.size(); ++i) {
        EXPECT_EQ(a.creatures[i].pos, b.creatures[i].pos);
        EXPECT_EQ(a.creatures[i].kind, b.creatures[i].kind);
        EXPECT_EQ(a.creatures[i].elite, b.creatures[i].elite);
    }
    EXPECT_EQ(a.objects.size(), b.objects.size());

    // The depth's state is the run seed's and the depth's alone.
    uint64_t rng = seed_depth_random_state(777, 5);
    DepthMap direct = generate_room_layout(rng, 5);
    EXPECT_EQ(direct.floor, a.map.floor);

    // Without a run seed the descent continues from the current state.
    WorldState c = new_game_state(3);
    WorldState d = new_game_state(3);
    draw_random_unit(d.rng);
    enter_next_depth(c);
    enter_next_depth(d);
    EXPECT_NE(c.map.seed, d.map.seed);
}

TEST(Descent, TheOldPlaceGoesAndTheRunStays) {
    WorldState w = new_game_state(8);
    w.player.health = 61.0f;
    w.player.flasks = 1;
    w.player.boons[5] = 2;
    w.player.souls = 345;
    w.banner = 0.5f;
    w.player.second_wind_used = 1;
    w.player.sprinting = 1;
    w.player.knock_vel = Vec2{3.0f, 1.0f};
    w.player.jump_height = 0.4f;
    w.corpses.push_back(Corpse{});
    w.projectiles.push_back(Projectile{});
    w.projectiles.back().hit_serials = {1, 2, 3};
    w.particles.push_back(Particle{});
    w.decals.push_back(GroundDecal{});
    w.floating_texts.push_back(FloatingText{"12", 1.0f, 1.0f, {}, 1.0f, 0});
    w.loot.push_back(LootDrop{});
    w.slam_zones.push_back(SlamZone{});
    w.rings.push_back(EffectRing{});
    w.pending_blasts.push_back(PendingBlast{});
    w.sounds.push_back(SoundEvent{});
    w.toast = "kept";
    const uint32_t serial_before = w.next_serial;

    enter_next_depth(w);
    EXPECT_EQ(w.depth, 2u);
    EXPECT_TRUE(w.corpses.empty());
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_TRUE(w.particles.empty());
    EXPECT_TRUE(w.decals.empty());
    EXPECT_TRUE(w.floating_texts.empty());
    EXPECT_TRUE(w.loot.empty());
    EXPECT_TRUE(w.slam_zones.empty());
    EXPECT_TRUE(w.rings.empty());
    EXPECT_EQ(w.player.knock_vel, (Vec2{}));
    EXPECT_EQ(w.player.jump_height, 0.0f);
    EXPECT_EQ(w.player.sprinting, 0);
    EXPECT_EQ(w.player.second_wind_used, 0);
    EXPECT_EQ(w.banner, 4.0f);
    // The new place's creatures replace the old ones; serials go on growing.
    ASSERT_FALSE(w.creatures.empty());
    EXPECT_EQ(w.creatures.front().serial, serial_before);
    EXPECT_EQ(w.pending_blasts.size(), 1u);
    EXPECT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.toast, "kept");
    EXPECT_EQ(w.player.health, 61.0f);
    EXPECT_EQ(w.player.flasks, 1u);
    EXPECT_EQ(w.player.boons[5], 2);
    EXPECT_EQ(w.player.souls, 345u);
    EXPECT_EQ(w.player.player_pos, w.map.start);
    EXPECT_EQ(w.fov_pos, w.map.start);
}

TEST(Descent, ArenaTurnsThePlayerUpTheRoad) {
    WorldState w = world_before_depth(3);
    w.player.yaw = 1.0f;
    enter_next_depth(w);
    EXPECT_EQ(w.player.pitch, 0.08f);
    // Forward (cos yaw, sin yaw) points almost straight at the hall (−y).
    EXPECT_LT(std::sin(w.player.yaw), -0.95f);
    EXPECT_LT(std::fabs(std::cos(w.player.yaw)), 0.3f);

    WorldState cave = world_before_depth(4);
    cave.player.yaw = 1.0f;
    cave.player.pitch = 0.3f;
    enter_next_depth(cave);
    EXPECT_EQ(cave.player.yaw, 1.0f);
    EXPECT_EQ(cave.player.pitch, 0.3f);
}

TEST(Descent, DepthQuestsCountTheDeepestDepth) {
    struct Case {
        uint64_t quest;
        uint8_t active;
        uint32_t progress_before;
        uint32_t progress_after;  // after descending to depth 4
    };
    const Case cases[] = {
        {2, 1, 0, 4},   // depth quest
        {18, 1, 1, 4},  // row 8 is the other depth quest
        {12, 1, 7, 7},  // never lowered
        {3, 1, 0, 0},   // another quest
        {2, 0, 0, 0},   // not taken
    };
    for (const Case& c : cases) {
        WorldState w = world_before_depth(4);
        w.village.quest = c.quest;
        w.village.q_active = c.active;
        w.village.q_prog = c.progress_before;
        enter_next_depth(w);
        EXPECT_EQ(w.village.q_prog, c.progress_after) << "quest " << c.quest;
    }
}

TEST(Corridor, CarvesTwoCellsWideWithOneBend) {
    std::vector<uint8_t> layer(static_cast<size_t>(MAP_CELLS), 0);
    carve_l_corridor(layer, 10.5f, 10.5f, 20.5f, 15.5f, true);
    std::vector<uint8_t> expected(static_cast<size_t>(MAP_CELLS), 0);
    for (int32_t x = 10; x <= 21; ++x) expected[at(x, 10)] = expected[at(x, 11)] = 1;
    for (int32_t y = 10; y <= 16; ++y) expected[at(20, y)] = expected[at(21, y)] = 1;
    EXPECT_EQ(layer, expected);

    // Vertical first: columns 10 and 11 down to row 16, then rows 15 and 16.
    std::vector<uint8_t> vertical(static_cast<size_t>(MAP_CELLS), 0);
    carve_l_corridor(vertical, 10.5f, 10.5f, 20.5f, 15.5f, false);
    std::vector<uint8_t> expected_v(static_cast<size_t>(MAP_CELLS), 0);
    for (int32_t y = 10; y <= 16; ++y) expected_v[at(10, y)] = expected_v[at(11, y)] = 1;
    for (int32_t x = 10; x <= 21; ++x) expected_v[at(x, 15)] = expected_v[at(x, 16)] = 1;
    EXPECT_EQ(vertical, expected_v);
}

TEST(Corridor, StaysInsideTheWritableBand) {
    std::vector<uint8_t> layer(static_cast<size_t>(MAP_CELLS), 0);
    carve_l_corridor(layer, -50.0f, 100.0f, 1e9f, 100.0f, true);
    carve_l_corridor(layer, 100.0f, -1e9f, 100.0f, 4000.0f, false);
    carve_l_corridor(layer, NAN, NAN, 5.0f, 5.0f, true);
    for (int32_t y = 0; y < MAP_HEIGHT; ++y) {
        for (int32_t x = 0; x < MAP_WIDTH; ++x) {
            const bool band = x >= 1 && x <= 190 && y >= 1 && y <= 166;
            if (!band) {
                ASSERT_EQ(layer[at(x, y)], 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(layer[at(1, 100)], 1);
    EXPECT_EQ(layer[at(190, 101)], 1);
    EXPECT_EQ(layer[at(101, 1)], 1);
    EXPECT_EQ(layer[at(100, 166)], 1);
    EXPECT_EQ(layer[at(1, 1)], 1);  // NaN reads as cell 0
}

TEST(RoomTorches, CandidatesOnTheTopWall) {
    DepthMap map = new_map_grid(1);
    map.width = ROOMS_WIDTH;
    map.height = ROOMS_HEIGHT;
    const Room narrow{10, 10, 9, 8};
    const Room wide{40, 10, 12, 8};
    for (const Room& r : {narrow, wide})
        for (int32_t y = r.y; y < r.y + r.h; ++y)
            for (int32_t x = r.x; x < r.x + r.w; ++x) map.floor[at(x, y)] = 1;
    map.floor[at(49, 9)] = 1;  // a corridor leaves above x + 9: no torch there
    map.rooms = {narrow, wide};

    // Find a state whose first unit draw lets the second room qualify.
    uint64_t rng = 1;
    while (random_unit_of(step_random(rng)) < 0.28f) rng = step_random(rng);
    const uint64_t before = rng;
    place_room_torches(map, rng);
    EXPECT_EQ(rng, step_random(before));  // room 0 draws nothing, room 1 once
    ASSERT_EQ(map.torches.size(), 2u);
    EXPECT_EQ(map.torches[0], (Vec2{14.5f, 10.25f}));  // x + 9/2
    EXPECT_EQ(map.torches[1], (Vec2{43.5f, 10.25f}));  // x + 12/4; x + 9 is open above
}

// Whether any room cell is rock other than the four-pillar spots of a room
// from index 1 that is at least 10 by 8: a rounded corner or a centre pillar.
bool has_rounding(const DepthMap& map) {
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        const Room& r = map.rooms[i];
        for (int32_t y = r.y; y < r.y + r.h; ++y) {
            for (int32_t x = r.x; x < r.x + r.w; ++x) {
                const bool pillar_spot = i > 0 && r.w >= 10 && r.h >= 8 && (x == r.x + 2 || x == r.x + r.w - 3) &&
                                         (y == r.y + 2 || y == r.y + r.h - 3);
                if (!pillar_spot && map.floor[at(x, y)] == 0) return true;
            }
        }
    }
    return false;
}

TEST(RoomLayout, RoundingIsUndoneWhenItCutsARoomOff) {
    // The generator leaves the distance layer of the rounded map: where it
    // shows a room corner cell or the exit cut off, the floor must be the
    // unrounded one (room cells all open but the four-pillar cells).
    int undone = 0;
    for (uint64_t seed = 1; seed <= 120; ++seed) {
        uint64_t rng = seed_random_state(seed);
        DepthMap map = generate_room_layout(rng, 2);
        bool cut = map.distance[at(cell_of(map.exit.x), cell_of(map.exit.y))] == DISTANCE_UNREACHED;
        for (const Room& r : map.rooms) cut = cut || map.distance[at(r.x + 1, r.y + 1)] == DISTANCE_UNREACHED;
        if (cut) {
            ++undone;
            EXPECT_FALSE(has_rounding(map)) << "seed " << seed;
        } else {
            EXPECT_TRUE(has_rounding(map)) << "seed " << seed;  // with ~36 rooms some corner is always rounded
        }
    }
    EXPECT_GT(undone, 0);  // the sample holds at least one undone map
}

// The exit sits in the middle cell of the exit room, the very cell a centre
// pillar would fill, so the exit room never draws one. Were it to, the pillar
// would cut the exit off and every depth whose exit room drew one would lose
// all its rounding and centre pillars. Over 150 seeds at four depths (600
// maps): the exit room's middle 2 x 2 block always open and the exit reached,
// and the rounding undone in 29 maps as the generator stands; with a pillar
// drawn for the exit room too, in 118. The bound of 65 sits between.
TEST(RoomLayout, TheExitRoomNeverHasACentrePillar) {
    int undone = 0, maps = 0;
    for (uint32_t depth : {2u, 5u, 8u, 11u}) {
        for (uint64_t seed = 1; seed <= 150; ++seed) {
            uint64_t rng = seed_random_state(seed);
            const DepthMap map = generate_room_layout(rng, depth);
            ++maps;
            const int32_t ex = cell_of(map.exit.x), ey = cell_of(map.exit.y);
            const Room& e = map.rooms[map.exit_room];
            ASSERT_EQ(ex, e.x + e.w / 2) << "seed " << seed << " depth " << depth;
            ASSERT_EQ(ey, e.y + e.h / 2) << "seed " << seed << " depth " << depth;
            for (int32_t y = ey; y <= ey + 1; ++y)
                for (int32_t x = ex; x <= ex + 1; ++x)
                    EXPECT_EQ(map.floor[at(x, y)], 1) << "seed " << seed << " depth " << depth << " cell " << x << ", " << y;
            if (!has_rounding(map)) ++undone;
        }
    }
    std::printf("%d of %d room depths had their rounding undone\n", undone, maps);
    EXPECT_LT(undone, 65) << "rounding undone far more often than cut-off rooms explain";
}

// A room's centre pillar, by the 2 x 2 block's top-left cell.
struct CentrePillar {
    size_t room;
    int32_t x, y;
    bool operator==(const CentrePillar&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CentrePillar& p) {
    return out << "room " << p.room << " at (" << p.x << ", " << p.y << ")";
}

// Depth 2 of the seeded run 5, as the player walks into it: its rooms, its
// pillars and its exit. The values are the generator's output for this seed,
// checked by hand against the rules: the start is room 0's centre; the exit
// is the middle cell of the exit room, room 20 (109, 20, 14 x 12), which has
// no pillar of any kind; each centre pillar is the 2 x 2 block at
// (x + w/2, y + h/2) of a room at least 11 by 8 other than the exit room;
// each room with four pillars is from index 1 and at least 10 by 8.
TEST(RoomLayout, OneSeededDepthKeepsItsLayout) {
    WorldState w = new_game_state(1);
    w.run_seed = 5;
    w.depth = 1;
    enter_next_depth(w);
    const DepthMap& map = w.map;
    ASSERT_EQ(w.depth, 2u);
    ASSERT_EQ(map.place, PlaceKind::Rooms);
    ASSERT_EQ(map.rooms.size(), 36u);
    EXPECT_EQ(map.rooms[0], (Room{81, 120, 8, 8}));
    EXPECT_EQ(map.start, (Vec2{85.0f, 124.0f}));
    ASSERT_EQ(map.exit_room, 20u);
    EXPECT_EQ(map.rooms[20], (Room{109, 20, 14, 12}));
    EXPECT_EQ(map.exit, (Vec2{116.5f, 26.5f}));

    std::vector<CentrePillar> centre_pillars;
    std::vector<size_t> four_pillars;
    int rock_in_exit_room = 0;
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        const Room& r = map.rooms[i];
        auto rock = [&](int32_t x, int32_t y) { return map.floor[at(x, y)] == 0; };
        const int32_t cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        if (rock(cx, cy) && rock(cx + 1, cy) && rock(cx, cy + 1) && rock(cx + 1, cy + 1))
            centre_pillars.push_back({i, cx, cy});
        if (rock(r.x + 2, r.y + 2) && rock(r.x + r.w - 3, r.y + 2) && rock(r.x + 2, r.y + r.h - 3) &&
            rock(r.x + r.w - 3, r.y + r.h - 3))
            four_pillars.push_back(i);
        if (i == map.exit_room)
            for (int32_t y = r.y; y < r.y + r.h; ++y)
                for (int32_t x = r.x; x < r.x + r.w; ++x) rock_in_exit_room += rock(x, y) ? 1 : 0;
    }
    const std::vector<CentrePillar> want_centre{
        {9, 57, 137}, {15, 128, 90}, {18, 21, 116}, {19, 84, 64}, {29, 37, 145}};
    EXPECT_EQ(centre_pillars, want_centre);
    const std::vector<size_t> want_four{2, 4, 8, 9, 15, 17, 18, 19, 21, 22, 29, 30, 34};
    EXPECT_EQ(four_pillars, want_four);
    EXPECT_EQ(rock_in_exit_room, 0);
}

TEST(ArenaLayout, FixedRoomsRoadAndObstacles) {
    for (uint64_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        uint64_t rng = 42;
        DepthMap map = generate_arena_layout(rng, v);
        EXPECT_EQ(rng, step_random(42));  // one step for the map seed
        EXPECT_EQ(map.start, (Vec2{36.5f, 111.5f}));
        EXPECT_EQ(map.exit, (Vec2{36.5f, 21.5f}));
        EXPECT_EQ(map.torches.size(), 4u);
        // The road leaves the hall and reaches the entry room at x 36.
        EXPECT_NEAR(arena_road_centre(v, 30.0f), 36.0f, 1e-5f);
        EXPECT_NEAR(arena_road_centre(v, 112.0f), 36.0f, 1e-5f);
        for (int32_t y = 31; y <= 106; ++y) {
            const int32_t cx = cell_of(arena_road_centre(v, static_cast<float>(y) + 0.5f));
            ASSERT_EQ(map.floor[at(cx, y)], 1) << y;
            ASSERT_EQ(map.path[at(cx, y)], 1) << y;
        }
        EXPECT_EQ(map.floor[at(60, 60)], 0);  // far off the road: rock
    }
    uint64_t rng = 1;
    DepthMap v0 = generate_arena_layout(rng, 0);
    EXPECT_EQ(v0.floor[at(28, 18)], 0);
    EXPECT_EQ(v0.floor[at(29, 18)], 0);
    EXPECT_EQ(v0.floor[at(30, 18)], 1);
    DepthMap v1 = generate_arena_layout(rng, 1);
    EXPECT_EQ(v1.floor[at(30, 23)], 0);
    EXPECT_EQ(v1.floor[at(28, 18)], 1);
    // The road swings to +x in variant 0 and to −x in variant 1.
    EXPECT_GT(arena_road_centre(0, 50.0f), 36.0f);
    EXPECT_LT(arena_road_centre(1, 50.0f), 36.0f);
}

// Steps from a map's start to every cell a player can walk to: a
// breadth-first walk over open cells (floor, nothing built on it, inside the
// 192 x 168 grid), four neighbours a step, with no limit on the length of
// the way; -1 where the walk never comes. Written here, apart from the
// game's distance field.
std::vector<int32_t> steps_from_start(const DepthMap& map) {
    auto open = [&map](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < 192 && y < 168 && map.floor[at(x, y)] == 1 && map.blocked[at(x, y)] == 0;
    };
    std::vector<int32_t> steps(192u * 168u, -1);
    const int32_t sx = static_cast<int32_t>(std::floor(map.start.x));
    const int32_t sy = static_cast<int32_t>(std::floor(map.start.y));
    if (!open(sx, sy)) return steps;
    std::vector<std::pair<int32_t, int32_t>> queue{{sx, sy}};
    steps[at(sx, sy)] = 0;
    for (size_t next = 0; next < queue.size(); ++next) {
        const auto [x, y] = queue[next];
        for (const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}}) {
            if (!open(nx, ny) || steps[at(nx, ny)] >= 0) continue;
            steps[at(nx, ny)] = steps[at(x, y)] + 1;
            queue.emplace_back(nx, ny);
        }
    }
    return steps;
}

// The way down can be walked to from where the depth begins, for every
// generator and many seeds of each: caves of the four biomes, rooms and
// corridors at the room limits of depths 2 (36 rooms) and 5 on (39), and the
// three arenas (each map the one a seeded run of that seed meets at that
// depth). And it lies within the reach of the game's distance field,
// 401 steps, by which the bot run tells a reachable exit: the exit room is
// the farthest room that reach finds. A room depth often has rooms beyond
// it; an exit put in one of them (a pick that takes the field's "never
// reached" mark for the greatest distance) is still walkable but out of that
// reach. Seen so: 12 of 300 maps at depth 2 and 16 of 300 at depth 5 (seed
// 19 of depth 5: 447 steps); none of the caves, whose rooms all lie within
// the reach.
TEST(DepthReach, TheExitCanBeWalkedToFromTheStart) {
    constexpr int32_t WAY_FINDING_REACH = 401;  // steps
    struct Case {
        const char* generator;
        uint32_t depth;  // picks the generator, the biome, the room limit or the arena
        uint64_t seeds;
    };
    const Case cases[] = {
        {"caves, forest", 1, 50}, {"caves, ember", 4, 50}, {"caves, frost", 7, 50}, {"caves, ash", 10, 50},
        {"rooms, 36", 2, 300},    {"rooms, 39", 5, 300},   {"arena 0", 3, 10},      {"arena 1", 6, 10},
        {"arena 2", 9, 10},
    };
    for (const Case& c : cases) {
        int unreached = 0, too_far = 0;
        for (uint64_t seed = 1; seed <= c.seeds; ++seed) {
            uint64_t rng = seed_depth_random_state(seed, c.depth);
            const DepthMap map = generate_depth_map(rng, c.depth);
            const std::vector<int32_t> steps = steps_from_start(map);
            const int32_t ex = static_cast<int32_t>(std::floor(map.exit.x));
            const int32_t ey = static_cast<int32_t>(std::floor(map.exit.y));
            ASSERT_TRUE(ex >= 0 && ey >= 0 && ex < 192 && ey < 168) << c.generator << " seed " << seed;
            const int32_t to_exit = steps[at(ex, ey)];
            if (to_exit >= 0 && to_exit <= WAY_FINDING_REACH) continue;
            (to_exit < 0 ? unreached : too_far) += 1;
            if (unreached + too_far <= 3)
                ADD_FAILURE() << c.generator << ", seed " << seed << ": the exit (" << map.exit.x << ", " << map.exit.y
                              << ") in room " << map.exit_room << " is "
                              << (to_exit < 0 ? std::string("never reached") : std::to_string(to_exit) + " steps")
                              << " from the start (" << map.start.x << ", " << map.start.y << ")";
        }
        EXPECT_EQ(unreached, 0) << c.generator << ": depths of " << c.seeds << " whose exit cannot be walked to";
        EXPECT_EQ(too_far, 0) << c.generator << ": depths of " << c.seeds << " whose exit lies beyond "
                              << WAY_FINDING_REACH << " steps";
    }
}

TEST(DepthSweep, EveryDepthOfTenSeedsIsSound) {
    for (uint64_t seed = 1; seed <= 10; ++seed) EXPECT_EQ(sweep_seeded_run(seed, 13), "");
}

}  // namespace
