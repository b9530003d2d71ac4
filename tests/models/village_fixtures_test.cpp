/*
 * Checks the village's fixtures in two ways: the layout functions (radii, angles, which pieces are
 * drawn) against fixed values, and the geometry the draw functions emit against positions or
 * counts taken from that layout. A drawing test builds a scene, passes the call it makes to a draw
 * function, then reads the scene's batches back. Colour serves as the part label: vertices of one
 * exact colour are picked out and counted or measured, so changing a part's colour in the drawing
 * code means changing it here too. Expected positions are world positions, the object's place P
 * plus an offset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/depth_map.h"
#include "models/village_fixtures.h"
#include "tests/models/batch_probe.h"
#include "tests/models/village_object_frame.h"
#include "tests/models/vec3_near.h"

namespace {

// Owns the batches that a draw call fills, so the scene must outlive each call made from it.
// Batches accumulate, so a test that counts vertices needs a fresh scene.
struct FixtureScene {
    DepthMap map;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    // Index and time default to 0, which holds swinging, turning and falling parts at their
    // starting pose, where the expected positions can be worked out by hand.
    VillageObjectCall call(uint8_t variant, Vec3 at, Vec3 forward, uint32_t index = 0, float time = 0.0f) {
        VillageObjectCall c{map, opaque, glow, frame_at(at, forward), index, variant, 0.0f, 0.0f, 0.0f, time};
        return c;
    }
};

TEST(VillageFixtures, PondRockRadiiFromTheirHash) {
    const float stated[5] = {0.214f, 0.221f, 0.210f, 0.222f, 0.160f};
    for (uint32_t k = 0; k < 5; ++k) EXPECT_NEAR(pond_rock_radius(k), stated[k], 1e-4f) << k;
    // The range is half open, 0.16 up to but not including 0.26. Rock 4 lies right at its lower
    // end, hence the small slack below.
    for (uint32_t k = 0; k < 14; ++k) {
        EXPECT_GE(pond_rock_radius(k), 0.16f - 1e-6f) << k;
        EXPECT_LT(pond_rock_radius(k), 0.26f) << k;
    }
}

TEST(VillageFixtures, PondRockDrawnAtItsRadius) {
    // Rock 4 sits at angle 4·2π/14 on the ellipse 2.7 by 2.4, 0.05 up, radius 0.16.
    FixtureScene s;
    const Vec3 P{10.0f, 1.0f, 20.0f};
    draw_fishing_pond(s.call(FIXTURE_POND, P, {1.0f, 0.0f, 0.0f}));
    const Colour rock = rgb(0.471f, 0.463f, 0.431f);
    // About 1.795 rad, with cosine -0.223 and sine 0.975, so the rock's centre is near (9.40,
    // 1.05, 22.34).
    const float theta = 4.0f * 2.0f * 3.14159265f / 14.0f;
    const Vec3 centre = P + Vec3{2.7f * std::cos(theta), 0.05f, 2.4f * std::sin(theta)};
    std::vector<Vertex> near;
    // Neighbouring rocks on the ellipse are about 1.2 away and under 0.26 in radius, so a 0.3
    // cutoff takes in this rock alone yet still leaves room to notice one drawn too large. The
    // farthest vertex kept then gives the drawn radius.
    for (const Vertex& v : vertices_of_colour(s.opaque, rock))
        if (std::hypot(v.x - centre.x, v.y - centre.y, v.z - centre.z) < 0.3f) near.push_back(v);
    ASSERT_FALSE(near.empty());
    float far = 0.0f;
    for (const Vertex& v : near) far = std::fmax(far, std::hypot(v.x - centre.x, v.y - centre.y, v.z - centre.z));
    EXPECT_NEAR(far, 0.16f, 2e-3f);
}

TEST(VillageFixtures, TavernShinglesFromTheirHash) {
    int drawn = 0;
    // Two sides of five rows by nine places give 90 places, of which the hash leaves 57 filled.
    // Each true result adds 1.
    for (int side : {-1, 1})
        for (uint32_t r = 0; r < 5; ++r)
            for (uint32_t i = 0; i < 9; ++i) drawn += shingle_drawn(side, r, i);
    EXPECT_EQ(drawn, 57);
    // The back side's first two rows.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(shingle_drawn(-1, 0, i), i != 6) << i;
    const bool row1[9] = {false, false, false, true, true, true, true, false, true};
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(shingle_drawn(-1, 1, i), row1[i]) << i;
}

TEST(VillageFixtures, TavernDrawsOneBoxPerShingle) {
    FixtureScene s;
    draw_tavern_exterior(s.call(FIXTURE_TAVERN, {21.5f, 0.0f, 66.5f}, {1.0f, 0.0f, 0.0f}));
    const Colour shingles[5] = {rgb(0.376f, 0.298f, 0.196f), rgb(0.235f, 0.376f, 0.188f), rgb(0.431f, 0.329f, 0.212f),
                                rgb(0.329f, 0.439f, 0.235f), rgb(0.275f, 0.235f, 0.173f)};
    // Summed over the five shingle colours, because which colour a given shingle gets is not
    // checked here. The total is 57 · 91 = 5187.
    size_t vertices = 0;
    for (const Colour& c : shingles) vertices += vertices_of_colour(s.opaque, c).size();
    EXPECT_EQ(vertices, 57u * 91u);  // a rounded box has 91 vertices at this detail
    // The batch's material must be back at 0 after drawing, or whatever is added to the batch next
    // would inherit the tavern's last one.
    EXPECT_EQ(s.opaque.material, 0.0f);
}

TEST(VillageFixtures, TavernSignHangsStraightAtTimeZero) {
    // Facing +x: S = (0, 0, 1), F = (1, 0, 0). The board's centre is object (3.7, 2.53, 2.35).
    FixtureScene s;
    const Vec3 P{21.5f, 0.0f, 66.5f};
    draw_tavern_exterior(s.call(FIXTURE_TAVERN, P, {1.0f, 0.0f, 0.0f}));
    const std::vector<Vertex> board = vertices_of_colour(s.opaque, rgb(0.361f, 0.235f, 0.141f));
    ASSERT_FALSE(board.empty());
    // Object coordinates are side, up, forward. With S along z and F along x, side 3.7 becomes the
    // z offset and forward 2.35 the x offset, so the board's middle is (23.85, 2.53, 70.2).
    expect_near(bounds_middle(board), P + Vec3{2.35f, 2.53f, 3.7f}, 2e-3f, "board");
    // Chains straight down at t = 0: every chain vertex lies at forward 2.35.
    for (const Vertex& v : vertices_of_colour(s.opaque, rgb(0.235f, 0.235f, 0.235f)))
        EXPECT_NEAR(v.x - P.x, 2.35f, 0.01f);
}

TEST(VillageFixtures, BarBottlesFromTheirHash) {
    int drawn = 0;
    for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 19; ++i) drawn += bar_bottle_drawn(j, i);
    // Of 3 · 19 = 57 places, row 0 fills 18 and row 2 fills 15, which leaves 15 for row 1.
    EXPECT_EQ(drawn, 48);
    for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(bar_bottle_drawn(0, i), i != 18) << i;
    for (uint32_t i = 0; i < 19; ++i)
        EXPECT_EQ(bar_bottle_drawn(2, i), !(i == 2 || i == 3 || i == 4 || i == 12)) << i;
}

TEST(VillageFixtures, BarDrawsOneNeckPerBottle) {
    FixtureScene s;
    draw_bar_counter(s.call(FIXTURE_BAR, {49.5f, 0.0f, 40.5f}, {0.0f, 0.0f, 1.0f}));
    const size_t necks = vertices_of_colour(s.opaque, rgb(0.588f, 0.431f, 0.275f)).size();
    // Measures the vertex count of a single neck by building one in a batch of the scene's detail,
    // so the test needs no fixed number. Its colour and place have no bearing on the count.
    const size_t one = [] {
        MeshBatch b = make_mesh_batch(10);
        add_cylinder(b, {}, {0, 0.07f, 0}, 0.015f, 0.015f, rgb(0.1f, 0.2f, 0.3f), 1.0f, 0.0f);
        return vertex_count(b);
    }();
    // With a count of zero, the comparison below would also hold for a bar without necks.
    ASSERT_GT(one, 0u);
    EXPECT_EQ(necks, 48u * one);
}

TEST(VillageFixtures, RoundTableAnglesByIndex) {
    // Angles may repeat: tables 2 and 6 both get 1.2.
    const float stated[7] = {2.4f, 4.8f, 1.2f, 1.8f, 3.0f, 5.4f, 1.2f};
    for (uint32_t n = 0; n < 7; ++n) EXPECT_NEAR(round_table_angle(n), stated[n], 1e-5f) << n;
    // Table 4: a brown bottle, and the patrons' coats C[0] and C[4].
    const uint32_t h = round_table_hash(4);
    EXPECT_EQ(h % 3, 1u);
    EXPECT_EQ(h % 5, 0u);
    EXPECT_EQ((h >> 12) % 5, 4u);
}

TEST(VillageFixtures, RoundTableFirstTankardAndStools) {
    FixtureScene s;
    const Vec3 P{46.5f, 0.0f, 44.5f};
    draw_round_table(s.call(FIXTURE_ROUND_TABLE, P, {0.0f, 0.0f, 1.0f}, 2));  // A = 1.2
    // Mugs: four at 0.38 from the centre, the first toward A.
    std::vector<Vertex> mugs = vertices_of_colour(s.opaque, rgb(0.510f, 0.353f, 0.212f));
    ASSERT_FALSE(mugs.empty());
    const Vec3 first = P + Vec3{0.38f * std::cos(1.2f), 0.0f, 0.38f * std::sin(1.2f)};
    int at_first = 0;
    // Distance is taken in the ground plane only, so a mug's whole height counts. The mugs have
    // equal vertex counts, so the first must hold exactly a quarter of them.
    for (const Vertex& v : mugs) at_first += std::hypot(v.x - first.x, v.z - first.z) < 0.06f;
    EXPECT_EQ(at_first * 4, int(mugs.size()));
    // Three stool seats at 0.98, none at A where the first patron stands.
    const std::vector<Vertex> seats = vertices_of_colour(s.opaque, rgb(0.431f, 0.298f, 0.180f));
    ASSERT_FALSE(seats.empty());
    const Vec3 a0 = P + Vec3{0.98f * std::cos(1.2f), 0, 0.98f * std::sin(1.2f)};
    // The next seat is a quarter turn on, at 1.2 + 1.571 = 2.771 rad, and must hold a third of the
    // seat vertices.
    const Vec3 a1 = P + Vec3{0.98f * std::cos(1.2f + 1.571f), 0, 0.98f * std::sin(1.2f + 1.571f)};
    int near0 = 0, near1 = 0;
    for (const Vertex& v : seats) {
        near0 += std::hypot(v.x - a0.x, v.z - a0.z) < 0.25f;
        near1 += std::hypot(v.x - a1.x, v.z - a1.z) < 0.25f;
    }
    EXPECT_EQ(near0, 0);
    EXPECT_EQ(near1 * 3, int(seats.size()));
}

TEST(VillageFixtures, FountainPolesAndBuntingSag) {
    expect_near(fountain_pole_foot(0), {5.441f, 0.0f, 2.972f}, 1e-3f, "pole 0");
    for (uint32_t k = 0; k < 6; ++k) {
        // The midpoint of the straight line between mast and pole, at height (3.2 + 2.35) / 2 =
        // 2.775. Node 3 is the middle of the seven and hangs 0.225 below it, at 2.55.
        const Vec3 ends = (bunting_node(k, 0) + bunting_node(k, 6)) * 0.5f;
        expect_near(bunting_node(k, 0), {0.0f, 3.2f, 0.0f}, 1e-5f, "mast end");
        expect_near(bunting_node(k, 6), fountain_pole_foot(k) + Vec3{0, 2.35f, 0}, 1e-5f, "pole end");
        EXPECT_NEAR(ends.y - bunting_node(k, 3).y, 0.225f, 1e-5f) << k;
        EXPECT_NEAR(ends.x, bunting_node(k, 3).x, 1e-5f) << k;
    }
}

TEST(VillageFixtures, FountainIgnoresItsFacingAndDropsStartAtTheRim) {
    FixtureScene a, b;
    const Vec3 P{60.0f, 0.5f, 46.0f};
    // A zero facing has no direction to normalise, yet must give the same fountain as a real one.
    draw_plaza_fountain(a.call(FIXTURE_FOUNTAIN, P, {0.0f, 0.0f, 0.0f}));
    draw_plaza_fountain(b.call(FIXTURE_FOUNTAIN, P, {0.6f, 0.0f, 0.8f}));
    const std::vector<Vertex> va = all_vertices(a.opaque), vb = all_vertices(b.opaque);
    ASSERT_EQ(va.size(), vb.size());
    // A sample of every 97th vertex is compared; the size check above keeps the index valid in
    // both lists.
    for (size_t i = 0; i < va.size(); i += 97) {
        EXPECT_FLOAT_EQ(va[i].x, vb[i].x);
        EXPECT_FLOAT_EQ(va[i].z, vb[i].z);
    }
    // Drop 0 at t = 0 sits at radius 0.55, height 1.3, alpha 0.6.
    bool found = false;
    // The drop is found by size and ground position alone, so a wrong height or alpha fails its
    // own check instead of hiding the drop. `found` catches the case where no sprite matches.
    for (const Sprite& s : sprites_of(a.glow))
        if (std::fabs(s.half - 0.07f) < 1e-4f && std::fabs(s.centre.x - (P.x + 0.55f)) < 1e-3f &&
            std::fabs(s.centre.z - P.z) < 1e-3f) {
            EXPECT_NEAR(s.centre.y, P.y + 1.3f, 1e-3f);
            EXPECT_EQ(s.a, colour_byte(0.6f));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(VillageFixtures, BenchBackRestAwayFromTheFountain) {
    FixtureScene s;
    const Vec3 P{64.6f, 0.0f, 46.0f};
    VillageObjectCall c = s.call(FIXTURE_BENCH, P, {-1.0f, 0.0f, 0.0f});  // toward the plaza point
    draw_plaza_bench(c);
    const std::vector<Vertex> wood = vertices_of_colour(s.opaque, rgb(0.518f, 0.361f, 0.227f));
    std::vector<Vertex> seat, back;
    // P.y is 0, so v.y is the height above ground, and 0.5 separates the seat centred at 0.42 from
    // the back rest centred at 0.7. Facing −x, the back rest belongs 0.2 behind, at x 64.8.
    for (const Vertex& v : wood) (v.y < 0.5f ? seat : back).push_back(v);
    expect_near(bounds_middle(seat), {64.6f, 0.42f, 46.0f}, 1e-3f, "seat");
    expect_near(bounds_middle(back), {64.8f, 0.7f, 46.0f}, 1e-3f, "back rest");
}

TEST(VillageFixtures, WindmillArmsAtTimeZero) {
    const ArmDirection first = windmill_arm(0, 0.0f), second = windmill_arm(1, 0.0f);
    EXPECT_NEAR(first.side, 1.0f, 1e-6f);
    EXPECT_NEAR(first.up, 0.0f, 1e-6f);
    EXPECT_NEAR(second.side, 0.0f, 1e-6f);
    EXPECT_NEAR(second.up, 1.0f, 1e-6f);
    // Drawn facing +z (S = −x): the arms reach 3.1 from the axle along −x, +y, +x and −y.
    FixtureScene s;
    const Vec3 P{94.5f, 0.0f, 27.5f};
    draw_windmill(s.call(FIXTURE_WINDMILL, P, {0.0f, 0.0f, 1.0f}));
    const std::vector<Vertex> arms = vertices_of_colour(s.opaque, rgb(0.431f, 0.306f, 0.196f));
    ASSERT_FALSE(arms.empty());
    float lo_x = 1e9f, hi_y = -1e9f;
    for (const Vertex& v : arms) lo_x = std::fmin(lo_x, v.x), hi_y = std::fmax(hi_y, v.y);
    // Side is −x here, so arm 0 sets the lowest x, 94.5 − 3.1 = 91.4, and arm 1 the highest y, 4.4
    // + 3.1 = 7.5.
    EXPECT_NEAR(lo_x, P.x - 3.1f, 0.04f);
    EXPECT_NEAR(hi_y, P.y + 4.4f + 3.1f, 0.04f);
}

TEST(VillageFixtures, GardenPlantTypes) {
    struct Case {
        uint32_t bed, place;
        GardenPlant plant;
    };
    // The cases fit (bed + place) mod 3 in the order cabbage, pumpkin, leek: bed 2, place 6 gives
    // 8 mod 3 = 2, a leek.
    const Case cases[] = {{0, 0, PLANT_CABBAGE}, {0, 1, PLANT_PUMPKIN}, {0, 2, PLANT_LEEK},
                          {1, 0, PLANT_PUMPKIN}, {1, 6, PLANT_PUMPKIN}, {2, 0, PLANT_LEEK},
                          {2, 1, PLANT_CABBAGE}, {2, 6, PLANT_LEEK}};
    for (const Case& c : cases) EXPECT_EQ(garden_plant(c.bed, c.place), c.plant) << c.bed << " " << c.place;
}

TEST(VillageFixtures, VariantsAboveTenDrawNothing) {
    for (uint8_t variant : {uint8_t(11), uint8_t(12), uint8_t(255)}) {
        FixtureScene s;
        draw_village_fixture(s.call(variant, {60.0f, 0.0f, 46.0f}, {0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(vertex_count(s.opaque), 0u);
        EXPECT_EQ(vertex_count(s.glow), 0u);
    }
    // Each variant from 0 to 10 gets its own scene, so one that draws nothing can't pass on
    // another's vertices. Material and detail must also come back to their starting values.
    for (uint8_t variant = 0; variant <= 10; ++variant) {
        FixtureScene s;
        draw_village_fixture(s.call(variant, {60.0f, 0.0f, 46.0f}, {0.0f, 0.0f, 1.0f}, 1));
        // Cast to int because a uint8_t would be streamed as a character.
        EXPECT_GT(vertex_count(s.opaque), 0u) << int(variant);
        EXPECT_EQ(s.opaque.material, 0.0f) << int(variant);
        EXPECT_EQ(s.opaque.detail, 10u) << int(variant);
    }
}

}  // namespace
