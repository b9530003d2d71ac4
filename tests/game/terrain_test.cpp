#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/arena.h"
#include "game/cave.h"
#include "game/rng.h"
#include "game/rooms.h"
#include "game/terrain.h"
#include "tests/game/map_cell.h"

namespace {

DepthMap open_map(PlaceKind place) {
    DepthMap map = new_map_grid(77);
    map.width = 192;
    map.height = 168;
    map.place = place;
    std::fill(map.floor.begin(), map.floor.end(), 1);
    return map;
}

TEST(GroundHeight, RoomDepthsAreFlat) {
    uint64_t rng = seed_random_state(5);
    const DepthMap map = generate_room_layout(rng, 2);
    for (float x : {-30.0f, 0.0f, 17.3f, 100.0f, 400.0f})
        for (float y : {-5.0f, 50.5f, 163.9f}) EXPECT_EQ(ground_height(map, x, y), 0.0f);
}

TEST(GroundHeight, VillageHillsideAndRipple) {
    DepthMap village = new_map_grid(VILLAGE_MAP_SEED);
    village.place = PlaceKind::Village;
    DepthMap other = village;
    other.seed = VILLAGE_MAP_SEED + 1;
    // Up to y = 89 both get the ripple, at most 0.92 either way.
    for (float x = 0.0f; x < 192.0f; x += 7.25f) {
        for (float y = 0.0f; y <= 89.0f; y += 8.9f) {
            const float h = ground_height(village, x, y);
            EXPECT_LE(std::fabs(h), 0.92f);
            EXPECT_EQ(h, ground_height(other, x, y));
        }
    }
    // The hillside at (0, 120), full height from y 111 on:
    // 7 + 13·cos²(1.3) + 1.7·sin(−57.6) = 6.4539.
    EXPECT_NEAR(ground_height(village, 0.0f, 120.0f), 6.4539f, 2e-3f);
    EXPECT_LE(std::fabs(ground_height(other, 0.0f, 120.0f)), 0.92f);
    for (float x = 0.0f; x < 192.0f; x += 5.5f) {
        EXPECT_GE(ground_height(village, x, 111.0f), 5.3f);
        EXPECT_LE(ground_height(village, x, 111.0f), 33.7f);
    }
    // Halfway up the slope (y = 100) half of that.
    const float half = ground_height(village, 40.0f, 100.0f);
    EXPECT_GT(half, 2.6f);
    EXPECT_LT(half, 16.9f);
}

TEST(GroundHeight, CavesRollInsideAndRiseAtTheBorders) {
    for (uint64_t biome = 0; biome < 4; ++biome) {
        uint64_t rng = seed_random_state(biome + 30);
        const DepthMap map = generate_cave_layout(rng, Biome(biome));
        float lowest = 100.0f;
        float highest = -100.0f;
        for (float x = 20.0f; x <= 172.0f; x += 3.7f) {
            for (float y = 20.0f; y <= 148.0f; y += 3.1f) {
                const float h = ground_height(map, x, y);
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        }
        EXPECT_GE(lowest, -4.13f);
        EXPECT_LE(highest, 4.13f);
        EXPECT_GT(highest - lowest, 2.0f);  // it does roll
        // Somewhere along the first 12 units of the border the mounds stand
        // well above the rolling ground.
        float border = -100.0f;
        for (float y = 0.0f; y < 168.0f; y += 1.0f) border = std::max(border, ground_height(map, 4.0f, y));
        EXPECT_GT(border, 8.0f) << "biome " << biome;
    }
}

// Away from every border a cave's ground is the rolling base alone:
// 1.55 sin(0.065x + f) + 1.35 cos(0.081y - f) + 1.23 sin(0.053(x + y) + f),
// with the phase f = (seed as unsigned mod 101) * 0.062. The seeds give
// phases near a quarter turn, where a phase of the wrong sign moves the
// height by up to twice each term, and a negative seed, whose phase comes
// from its unsigned value.
TEST(GroundHeight, CaveGroundRollsWithTheSeedsPhase) {
    const int32_t seeds[] = {25, 126, -1346240340, 188109900};
    const float points[][2] = {{20.0f, 20.0f}, {47.5f, 83.25f}, {96.0f, 84.0f}, {131.7f, 30.2f}, {172.0f, 148.0f}};
    for (int32_t seed : seeds) {
        DepthMap map = new_map_grid(seed);
        map.width = 192;
        map.height = 168;
        map.place = PlaceKind::Valley;
        const double f = double(uint32_t(seed) % 101u) * 0.062;
        for (const auto& p : points) {
            const double x = p[0], y = p[1];
            const double want = 1.55 * std::sin(0.065 * x + f) + 1.35 * std::cos(0.081 * y - f) +
                                1.23 * std::sin(0.053 * (x + y) + f);
            EXPECT_NEAR(ground_height(map, p[0], p[1]), want, 2e-4) << "seed " << seed << " at " << x << "," << y;
        }
    }
    // Worked by hand for seed 25 (f = 1.55) at (96, 84):
    // 1.55 sin(7.79) + 1.35 cos(5.254) + 1.23 sin(11.09) = 1.5468 + 0.6959 - 1.2245.
    DepthMap map = new_map_grid(25);
    map.width = 192;
    map.height = 168;
    map.place = PlaceKind::Valley;
    EXPECT_NEAR(ground_height(map, 96.0f, 84.0f), 1.0183f, 2e-3f);
}

TEST(GroundHeight, MoundsFadeFromTwelveToTwentyUnitsIn) {
    float peak_at_12 = 0.0f;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        for (float along = 0.0f; along < 200.0f; along += 0.5f) {
            EXPECT_EQ(band_mound_height(0, seed, 0.3f, 20.0f, along, 1), 0.0f);
            EXPECT_EQ(band_mound_height(2, seed, 0.3f, 35.0f, along, 3), 0.0f);
            const float m = band_mound_height(1, seed, 0.3f, 12.0f, along, 2);
            EXPECT_GE(m, 0.0f);
            // At most the largest mound factor 1.277 times the biome's amplitude.
            EXPECT_LE(m, 1.277f * 22.0f);
            peak_at_12 = std::max(peak_at_12, m);
            EXPECT_LE(band_mound_height(1, seed, 0.3f, 19.9f, along, 2), 22.0f * 1.277f * 0.001f);
        }
    }
    EXPECT_GT(peak_at_12, 1.0f);
    // Biomes above 3 take the profile of biome AND 3.
    EXPECT_EQ(band_mound_height(5, 9, 0.1f, 3.0f, 40.0f, 1), band_mound_height(1, 9, 0.1f, 3.0f, 40.0f, 1));
}

TEST(GroundHeight, ArenaHallAndRoadFloors) {
    for (uint64_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        uint64_t rng = 9;
        const DepthMap map = generate_arena_layout(rng, v);
        const float hall = 27.0f + 2.5f * static_cast<float>(v);
        EXPECT_NEAR(ground_height(map, 36.0f, 20.0f), hall, 1e-4f);
        for (float y = 112.5f; y <= 116.0f; y += 0.5f)
            EXPECT_NEAR(ground_height(map, arena_road_centre(v, y), y), hall - 2.95f, 1e-4f) << y;
        // Along the road the floor only climbs towards the hall.
        float previous = ground_height(map, arena_road_centre(v, 111.0f), 111.0f);
        for (float y = 110.0f; y >= 31.0f; y -= 1.0f) {
            const float h = ground_height(map, arena_road_centre(v, y), y);
            EXPECT_GE(h, previous - 1e-4f) << y;
            previous = h;
        }
        // The mountains stand above the hall: the tallest peak, shifted by
        // −1.73·v in x, is at least 54 − 13 − 2.26 − 4.2 = 34.5 high.
        EXPECT_GT(ground_height(map, 103.0f - 1.73f * static_cast<float>(v), 11.0f), 34.5f);
    }
}

TEST(LightAt, FallOffAndCap) {
    const DepthMap map = open_map(PlaceKind::Rooms);
    const PointLight one{50.0f, 50.0f, 6.0f, 1.0f};
    EXPECT_EQ(light_at(map, {}, 50.0f, 50.0f), 0.0f);
    EXPECT_EQ(light_at(map, std::span(&one, 1), 50.0f, 50.0f), 1.0f);
    EXPECT_NEAR(light_at(map, std::span(&one, 1), 53.0f, 50.0f), 0.5f, 1e-6f);
    EXPECT_EQ(light_at(map, std::span(&one, 1), 56.0f, 50.0f), 0.0f);
    EXPECT_EQ(light_at(map, std::span(&one, 1), 50.0f, 57.0f), 0.0f);
    const std::vector<PointLight> three(3, one);
    EXPECT_EQ(light_at(map, three, 50.0f, 50.0f), 1.5f);
    const PointLight dim{50.0f, 50.0f, 6.0f, 0.4f};
    const std::vector<PointLight> two{one, dim};
    EXPECT_NEAR(light_at(map, two, 53.0f, 50.0f), 0.7f, 1e-6f);
}

// Between its ends the falloff is the smooth curve s(u) = u^2 (3 - 2u) of
// u = 1 - distance / radius, not a straight line or a square: at a quarter
// of the radius 0.84375 (a line gives 0.75, a square 0.5625), at three
// quarters 0.15625 (0.25, 0.0625).
TEST(LightAt, FallOffFollowsTheSmoothCurveBetweenItsEnds) {
    const DepthMap map = open_map(PlaceKind::Rooms);
    const PointLight one{50.0f, 50.0f, 6.0f, 1.0f};
    struct Case { float dx, dy, want; };
    const Case cases[] = {
        {1.5f, 0.0f, 0.84375f},
        {0.0f, -4.5f, 0.15625f},
        {1.0f, 0.0f, 0.925926f},   // u = 5/6: 25/36 * 4/3 = 100/108
        {0.0f, 5.0f, 0.0740741f},  // u = 1/6: 1/36 * 8/3 = 8/108
        {3.6f, 4.8f, 0.0f},        // exactly the radius away
    };
    for (const Case& c : cases)
        EXPECT_NEAR(light_at(map, std::span(&one, 1), 50.0f + c.dx, 50.0f + c.dy), c.want, 1e-5f) << c.dx << "," << c.dy;
    // The intensity scales the curve.
    const PointLight half{50.0f, 50.0f, 6.0f, 0.5f};
    EXPECT_NEAR(light_at(map, std::span(&half, 1), 51.5f, 50.0f), 0.421875f, 1e-5f);
}

TEST(LightAt, RockShadowsAndCloseLightsAreNeverShadowed) {
    DepthMap map = open_map(PlaceKind::Rooms);
    map.floor[at(53, 50)] = 0;
    const PointLight light{50.5f, 50.5f, 8.0f, 1.0f};
    EXPECT_EQ(light_at(map, std::span(&light, 1), 55.5f, 50.5f), 0.0f);  // behind the rock
    EXPECT_GT(light_at(map, std::span(&light, 1), 50.5f, 53.5f), 0.0f);  // the other way
    // A blocked (built-on) cell shadows like rock.
    map.blocked[at(50, 47)] = 1;
    EXPECT_EQ(light_at(map, std::span(&light, 1), 50.5f, 45.5f), 0.0f);

    // Inside solid rock: a light within 0.3 takes no samples; one within 0.6
    // samples only its midpoint, here in the query cell itself.
    DepthMap rock = new_map_grid(1);
    const PointLight near_light{20.1f, 20.5f, 4.0f, 1.0f};
    EXPECT_GT(light_at(rock, std::span(&near_light, 1), 20.35f, 20.5f), 0.0f);
    EXPECT_GT(light_at(rock, std::span(&near_light, 1), 20.6f, 20.5f), 0.0f);
    const PointLight far_light{18.5f, 20.5f, 4.0f, 1.0f};
    EXPECT_EQ(light_at(rock, std::span(&far_light, 1), 20.5f, 20.5f), 0.0f);
}

TEST(LightAt, PillarsShadowOnlyInsideTheirCircle) {
    // Find a map seed whose pillar at (60, 60) is a thin one; then a ray along
    // the far edge of its cell misses the circle and one through it is stopped.
    for (int32_t seed = 1; seed < 200; ++seed) {
        DepthMap map = open_map(PlaceKind::Village);
        map.seed = seed;
        map.floor[at(60, 60)] = 0;
        const WallPillar pillar = wall_pillar_at(map, 60, 60);
        ASSERT_TRUE(pillar.present);
        if (pillar.radius > 0.32f) continue;
        const float edge_y = pillar.y <= 60.5f ? 60.99f : 60.01f;
        const PointLight through{56.0f, pillar.y, 9.0f, 1.0f};
        const PointLight past{56.0f, edge_y, 9.0f, 1.0f};
        EXPECT_EQ(light_at(map, std::span(&through, 1), 64.0f, pillar.y), 0.0f);
        EXPECT_GT(light_at(map, std::span(&past, 1), 64.0f, edge_y), 0.0f);
        // Without wall pillars the same rock cell shadows the edge ray too.
        map.place = PlaceKind::Rooms;
        EXPECT_EQ(light_at(map, std::span(&past, 1), 64.0f, edge_y), 0.0f);
        return;
    }
    FAIL() << "no thin pillar found";
}

}  // namespace
