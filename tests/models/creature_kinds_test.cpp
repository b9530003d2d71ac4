// The five creature models: what each draws when, and where.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "tests/models/creature_test_support.h"

namespace {

// Vertices of the primitives at detail 10 and 7 (see the mesh primitives).
struct Counts {
    size_t ellipsoid, cylinder, lathe_ring;
};
constexpr Counts AT_10{77, 16, 11};
constexpr Counts AT_7{40, 12, 8};

bool is_aim_line(const Vertex& v) { return v.r == 255 && v.g == colour_byte(0.235f) && v.b == colour_byte(0.196f); }

TEST(SkeletalArcher, ArrowAndAimingLineOnlyWhileDrawnAndNotLoosed) {
    const struct {
        float windup, strike;
        bool arrow;
    } cases[] = {
        {0.0f, 0.0f, false}, {1.0f, 0.0f, true},   {0.6f, 0.5f, false}, {0.25f, 0.0f, false},
        {0.26f, 0.0f, true}, {1.0f, 0.24f, true},  {1.0f, 0.25f, false}, {0.5f, 0.1f, true},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = standing_creature(CREATURE_SKELETAL_ARCHER);
        c.state = CREATURE_WINDUP;  // strike = the swing value outside states 3 and 4
        c.windup_pose = k.windup;
        c.lunge_pose = k.strike;
        c.aim = {1.0f, 0.0f};  // aiming along +x while facing +z
        draw_at(b, c, {5, 0, 5}, 3.0f);
        size_t line = 0;
        float far_x = 0.0f;
        for (const Vertex& v : b.glow.vertices) {
            if (!is_aim_line(v)) continue;
            ++line;
            far_x = std::fmax(far_x, v.x);
            EXPECT_EQ(v.a, colour_byte(0.5f * k.windup));
            EXPECT_NEAR(v.y, 0.8f, 1e-6f);
            EXPECT_NEAR(std::fabs(v.z - 5.0f), 0.02f, 1e-5f);
        }
        EXPECT_EQ(line, k.arrow ? 4u : 0u) << k.windup << " " << k.strike;
        if (k.arrow) {
            EXPECT_NEAR(far_x, 14.0f, 1e-5f) << "nine units along the attack direction";
        }
    }
}

TEST(SkeletalArcher, FarPartsDropAtThirteenAndSeven) {
    // Detail 7 all through 7..15, so the counts differ only by parts.
    auto count = [](float distance) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_SKELETAL_ARCHER), {}, distance);
        return all_vertices(b.opaque).size();
    };
    const Counts& d = AT_7;
    // Cloak (7 vertices) and four arrows (cylinder + rounded box of 91).
    EXPECT_EQ(count(12.9f) - count(13.0f), 7 + 4 * (d.cylinder + 91));
    EXPECT_EQ(count(13.0f), count(14.9f));
}

TEST(Hollow, SmallPartsGoWithDistance) {
    auto count = [](float distance) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_HOLLOW), {}, distance);
        return all_vertices(b.opaque).size();
    };
    const Counts& d = AT_7;
    // Studs: three ellipsoids a side.
    EXPECT_EQ(count(12.99f) - count(13.0f), 6 * d.ellipsoid);
    EXPECT_EQ(count(8.0f), count(12.99f));
    // Below 7 (detail 10): gorget spike, crest (7 strips), two extra points
    // a side, the helmet band (3 rings).
    BatchPair near_parts;
    draw_at(near_parts, standing_creature(CREATURE_HOLLOW), {}, 6.99f);
    EXPECT_GT(all_vertices(near_parts.opaque).size(), count(7.0f));
}

// The bounding-box centre of the Knight's sword guard, the last part drawn:
// a capsule of one cylinder and two spheres, whose middle is the sword hand.
Vec3 knight_hand(float windup, float swing, uint8_t state, float state_time) {
    BatchPair b;
    Creature c = standing_creature(CREATURE_SKELETON_KNIGHT);
    c.windup_pose = windup;
    c.lunge_pose = swing;
    c.state = state;
    c.state_time = state_time;
    draw_at(b, c, {0, 0, 0}, 3.0f);
    const size_t n = all_vertices(b.opaque).size();
    return box_centre(b.opaque, n - AT_10.cylinder - 2 * AT_10.ellipsoid, AT_10.cylinder + 2 * AT_10.ellipsoid);
}

TEST(SkeletonKnight, SwordHandAtRestRaisedAndStruck) {
    // Facing +z, side −x, scale 0.74; points (side, up, forward) × 0.74.
    const struct {
        const char* what;
        float windup, swing;
        uint8_t state;
        float t;
        Vec3 hand;
    } cases[] = {
        {"rest", 0.0f, 0.0f, CREATURE_CHASE, 0.0f, Vec3{-0.3f, 1.0f, 0.26f} * 0.74f},
        {"wound up", 1.0f, 0.0f, CREATURE_WINDUP, 0.0f, Vec3{-0.26f, 2.0f - 0.14f, -0.1f} * 0.74f},
        {"struck, any wind-up", 0.7f, 0.0f, CREATURE_STRIKE, 1.0f,
         Vec3{-0.06f, 0.86f - 0.2f - 0.14f * 0.7f, 0.74f} * 0.74f},
    };
    for (const auto& k : cases) {
        const Vec3 h = knight_hand(k.windup, k.swing, k.state, k.t);
        EXPECT_NEAR(h.x, k.hand.x, 2e-3f) << k.what;
        EXPECT_NEAR(h.y, k.hand.y, 2e-3f) << k.what;
        EXPECT_NEAR(h.z, k.hand.z, 2e-3f) << k.what;
    }
}

// Horizontal positions of the Wraith's five hem tatters' top corners.
std::array<Vec3, 5> tatter_corners(float idle, float distance = 3.0f) {
    BatchPair b;
    Creature c = standing_creature(CREATURE_WRAITH);
    c.clock = idle;
    draw_at(b, c, {0, 0, 0}, distance);
    std::array<Vec3, 5> out;
    const size_t robe = 5 * AT_10.lathe_ring;
    for (size_t k = 0; k < 5; ++k) {
        const Vertex v = all_vertices(b.opaque)[robe + 7 * k];
        out[k] = {v.x, 0.0f, v.z};
    }
    return out;
}

TEST(Wraith, TattersCircleOnceEveryTwoPiOverPointFour) {
    const auto start = tatter_corners(0.0f);
    const auto lap = tatter_corners(FULL_TURN / 0.4f);
    const auto half = tatter_corners(FULL_TURN / 0.8f);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(lap[k].x, start[k].x, 1e-4f) << k;
        EXPECT_NEAR(lap[k].z, start[k].z, 1e-4f) << k;
        EXPECT_GT(length(half[k] - start[k]), 0.1f) << k;
    }
    // At I = 0 tatter 0 hangs straight ahead: A = (0, ·, 0.12) ± the half-width.
    EXPECT_NEAR(start[0].z, 0.12f, 1e-5f);
    EXPECT_NEAR(std::fabs(start[0].x), 0.08f, 1e-5f);
}

TEST(Wraith, AuraAndGlowGrowWithTheAttackButNotWithTheElite) {
    const struct {
        bool elite;
        float windup;
        float aura_y, alpha;
    } cases[] = {
        {false, 0.0f, 0.97f, 0.08f + 0.14f * 0.25f},
        {true, 0.0f, 0.97f, 0.08f + 0.14f * 0.25f},
        {false, 1.0f, 0.97f + 0.22f, 0.08f + 0.14f * 0.75f},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = standing_creature(CREATURE_WRAITH, k.elite);
        c.state = CREATURE_WINDUP;
        c.windup_pose = k.windup;
        draw_at(b, c, {0, 0, 0}, 3.0f);
        const size_t n = b.glow.vertices.size();
        const Vec3 centre = sprite_centre(b.glow, n - 4);
        EXPECT_NEAR(centre.y, k.aura_y, 1e-5f);
        EXPECT_NEAR(b.glow.vertices[n - 4].x - centre.x, -0.85f, 1e-5f) << "half size 0.85 world units";
        EXPECT_EQ(b.glow.vertices[n - 1].a, colour_byte(k.alpha));
    }
}

TEST(Crawler, NearOnlyPartsAndDetailAtSeven) {
    // 8 ellipsoids of the body, 6 spine cones of 3 rings, 4 mandible tubes,
    // 8 legs of two tubes and three spheres; near: 8 rib tubes and a sheath
    // and a claw on each leg.
    auto expected = [](const Counts& d, bool near_parts) {
        size_t n = 8 * d.ellipsoid + 6 * 3 * d.lathe_ring + 4 * d.cylinder + 8 * (2 * d.cylinder + 3 * d.ellipsoid);
        return n + (near_parts ? 24 * d.cylinder : 0);
    };
    const struct {
        float distance;
        bool elite;
        size_t vertices;
    } cases[] = {
        {6.99f, false, expected(AT_10, true)},
        {7.0f, false, expected(AT_7, false)},
        {6.99f, true, expected(AT_10, true)},
        {10.0f, true, expected(AT_7, false)},
    };
    for (const auto& k : cases) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_CRAWLER, k.elite), {}, k.distance);
        EXPECT_EQ(all_vertices(b.opaque).size(), k.vertices) << k.distance;
        EXPECT_EQ(b.glow.vertices.size(), 4u + 32u) << "shadow and eight eye sprites";
    }
}

TEST(Crawler, FeetRestOnTheFloorWhateverThePhase) {
    // Standing: every foot at 0.72·y0 = 0, lifted to the 0.03 floor; the
    // claw starts at the foot, so its lowest points sit near 0.03.
    for (float phase : {0.0f, 1.0f, 2.5f, 4.0f}) {
        BatchPair b;
        Creature c = standing_creature(CREATURE_CRAWLER);
        c.walk_phase = phase;
        draw_at(b, c, {0, 0, 0}, 3.0f);
        // Leg limbs hold their foot sphere last: find the lowest sphere centres.
        float lowest = 1e9f;
        for (const Vertex& v : all_vertices(b.opaque)) lowest = std::fmin(lowest, v.y);
        EXPECT_NEAR(lowest, 0.03f - 0.018f, 2e-3f) << phase;  // foot point minus the claw's radius
    }
}

}  // namespace
