// The Brute, Cultist, Bell Warden, Hollow King, Gnome Witch, Bone Spider and
// Spirit Wolf: what each draws when, and where.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "models/creature_kinds.h"
#include "tests/models/creature_test_support.h"

namespace {

// Colours are compared after rounding to bytes, the form the vertices store, so no float tolerance
// is needed. Alpha is left out: a part keeps its match while it fades, and tests that care about
// alpha check it separately.
bool has_colour(const Vertex& v, float r, float g, float b) {
    return v.r == colour_byte(r) && v.g == colour_byte(g) && v.b == colour_byte(b);
}

// Sprites (runs of four vertices) of one colour in the glow batch.
struct ColourSprite {
    Vec3 centre;
    float half_width;  // half the x extent: the half-size with the test camera
    // Taken from the first of the four vertices; the other three are not compared with it.
    uint8_t alpha;
};
// Walks the glow batch in fixed steps of four from index 0, so it relies on everything in that
// batch being drawn as whole quads. One stray vertex would shift all later groups. Results keep
// the drawing order, which the star and candle tests use to match index to angle.
std::vector<ColourSprite> sprites_of_colour(const MeshBatch& glow, float r, float g, float b) {
    std::vector<ColourSprite> out;
    const std::vector<Vertex> all = all_vertices(glow);
    // Written as i + 3 < size rather than i < size - 3, because the unsigned subtraction would
    // wrap on an empty batch.
    for (size_t i = 0; i + 3 < all.size(); i += 4) {
        // Only the first corner decides the colour of the group.
        if (!has_colour(all[i], r, g, b)) continue;
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = i; k < i + 4; ++k) {
            lo = std::fmin(lo, all[k].x);
            hi = std::fmax(hi, all[k].x);
        }
        out.push_back({box_centre(all, i, 4), 0.5f * (hi - lo), all[i].a});
    }
    return out;
}

// Sets the wind-up state so that windup_pose alone can be varied; the other fields stay as
// standing_creature leaves them. Elite and enraged are set by the callers that need them.
Creature winding(uint8_t kind, float windup, uint8_t variant = 0) {
    Creature c = standing_creature(kind);
    c.state = CREATURE_WINDUP;  // the strike is the swing value here
    c.windup_pose = windup;
    c.variant = variant;
    return c;
}

// The red charge strip of the Brute and the Warden: its four corners.
std::vector<Vec3> charge_strip(const MeshBatch& glow) {
    // Collects matching vertices in drawing order without grouping them, so a strip drawn twice
    // would show up as eight corners and fail the count of four.
    std::vector<Vec3> out;
    for (const Vertex& v : all_vertices(glow))
        if (has_colour(v, 1.0f, 0.235f, 0.157f)) out.push_back(position_of(v));
    return out;
}

// Length and width do not depend on the wind-up, only alpha does: the Brute's is 0.16·W, so W =
// 0.5 gives 0.08 and W = 0.06 gives 0.0096. The 0.05 and 0.06 rows pin the threshold as strictly
// above 0.05. Rows without a strip leave the last three columns at zero, and these are never read.
TEST(ChargeStrip, OnlyForTheChargeVariantAboveAWindUpOfFivePercent) {
    const struct {
        uint8_t kind;
        uint8_t variant;
        float windup;
        bool strip;
        float length, half_width, alpha;
    } cases[] = {
        {CREATURE_BRUTE, 1, 1.0f, true, 7.0f, 0.5f, 0.16f},
        {CREATURE_BRUTE, 1, 0.5f, true, 7.0f, 0.5f, 0.08f},
        {CREATURE_BRUTE, 1, 0.05f, false, 0, 0, 0},
        {CREATURE_BRUTE, 1, 0.06f, true, 7.0f, 0.5f, 0.0096f},
        {CREATURE_BRUTE, 0, 1.0f, false, 0, 0, 0},
        {CREATURE_BRUTE, 2, 1.0f, false, 0, 0, 0},  // charge pose, but no strip
        {CREATURE_BELL_WARDEN, 1, 1.0f, true, 9.0f, 0.9f, 0.18f},
        {CREATURE_BELL_WARDEN, 1, 0.05f, false, 0, 0, 0},
        {CREATURE_BELL_WARDEN, 0, 1.0f, false, 0, 0, 0},
        {CREATURE_BELL_WARDEN, 2, 1.0f, false, 0, 0, 0},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = winding(k.kind, k.windup, k.variant);
        // The aim has unit length (0.36 + 0.64 = 1), so the strip's length can be compared
        // directly. It differs from the facing so that a strip laid along the facing would fail.
        c.aim = {0.6f, 0.8f};  // charging this way while facing +z
        draw_at(b, c, {2, 1, 3}, 5.0f);
        const std::vector<Vec3> strip = charge_strip(b.glow);
        const std::string what = std::to_string(k.kind) + " v" + std::to_string(k.variant) + " W" + std::to_string(k.windup);
        if (!k.strip) {
            EXPECT_TRUE(strip.empty()) << what;
            continue;
        }
        // Must stop the test here, since the loop below indexes four corners.
        ASSERT_EQ(strip.size(), 4u) << what;
        // Corners O ± n and O ± n + length·aim, O 0.05 above the origin.
        const Vec3 o{2.0f, 1.05f, 3.0f}, n{0.8f * k.half_width, 0.0f, -0.6f * k.half_width};
        // The offset n is the aim turned a quarter, (0.8, 0, -0.6), times the half-width; its dot
        // product with the aim is 0.48 - 0.48 = 0. For the Brute, n = (0.4, 0, -0.3) and along =
        // (4.2, 0, 5.6), which puts the corners at x, z = (2.4, 2.7), (1.6, 3.3), (5.8, 8.9) and
        // (6.6, 8.3).
        const Vec3 along{0.6f * k.length, 0.0f, 0.8f * k.length};
        // The order goes round the outline, and the comparison is by index, so drawing the same
        // rectangle from another starting corner fails too.
        const Vec3 expected[4] = {o + n, o - n, o - n + along, o + n + along};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(strip[i].x, expected[i].x, 1e-4f) << what << " corner " << i;
            EXPECT_NEAR(strip[i].y, expected[i].y, 1e-4f) << what << " corner " << i;
            EXPECT_NEAR(strip[i].z, expected[i].z, 1e-4f) << what << " corner " << i;
        }
        for (const Vertex& v : all_vertices(b.glow))
            if (has_colour(v, 1.0f, 0.235f, 0.157f)) {
                EXPECT_EQ(v.a, colour_byte(k.alpha)) << what;
            }
    }
}

TEST(Brute, ChestRingsGoAtThirteenAndStarsCircleOnlyWhenStunned) {
    // Between 7 and 15 the detail is 7: only the eight rings (ellipsoids of
    // 40 vertices) go at 13.
    auto count = [](float distance) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_BRUTE), {}, distance);
        return all_vertices(b.opaque).size();
    };
    // Equal counts at both ends of the range show that no other part goes between 7 and 13, so the
    // difference in the next check belongs to the step at 13 alone.
    EXPECT_EQ(count(7.0f), count(12.99f));
    EXPECT_EQ(count(12.99f) - count(13.0f), 8u * 40u);

    // Both variants are tried because the stars must depend on the state alone, not on whether the
    // Brute is one that charges.
    for (uint8_t variant : {0, 1}) {
        for (uint8_t state : {CREATURE_CHASE, CREATURE_STUNNED}) {
            BatchPair b;
            Creature c = standing_creature(CREATURE_BRUTE);
            c.state = state;
            c.variant = variant;
            draw_at(b, c, {1, 0, 1}, 5.0f);
            const std::vector<ColourSprite> stars = sprites_of_colour(b.glow, 1.0f, 0.902f, 0.471f);
            if (state != CREATURE_STUNNED) {
                EXPECT_TRUE(stars.empty());
                continue;
            }
            ASSERT_EQ(stars.size(), 3u) << int(variant);
            // Idle clock 0: star k at angle 2.1·k on a circle of 0.3 around
            // (0, 0.14) in front of the head, at height 1.95; facing +z, the
            // side axis is −x.
            for (int k = 0; k < 3; ++k) {
                // Three steps of 2.1 make 6.3 radians, just over a full turn, so the stars are
                // almost evenly spaced. Star 0 is at x = 1, z = 1.44; star 1 has sin 2.1 = 0.863
                // and cos 2.1 = -0.505, which gives x = 0.741, z = 0.989.
                const float a = 2.1f * float(k);
                EXPECT_NEAR(stars[k].centre.x, 1.0f - 0.3f * std::sin(a), 1e-4f);
                EXPECT_NEAR(stars[k].centre.y, 1.95f, 1e-4f);
                EXPECT_NEAR(stars[k].centre.z, 1.0f + 0.14f + 0.3f * std::cos(a), 1e-4f);
                EXPECT_NEAR(stars[k].half_width, 0.05f, 1e-5f);
            }
        }
    }
}

// Both half-sizes grow linearly with the wind-up W and take the model scale: at W = 0.5 the glow
// is (0.10 + 0.08) × 0.6 = 0.108 and the halo (0.36 + 0.288) × 0.6 = 0.3888. An elite's scale is
// 0.6 × 1.25 = 0.75, so its glow grows with its body. The alphas stay fixed.
TEST(Cultist, CrystalGlowGrowsWithTheWindUpAndStudsGoAtThirteen) {
    const struct {
        bool elite;
        float windup;
        float glow, halo;  // world half-sizes
    } cases[] = {
        {false, 0.0f, 0.06f, 0.216f},     // 0.10 and 0.36 × 0.6
        {false, 1.0f, 0.156f, 0.5616f},   // (0.10 + 0.16) and (0.36 + 0.576) × 0.6
        {true, 0.0f, 0.075f, 0.27f},      // × 0.75
        {false, 0.5f, 0.108f, 0.3888f},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = winding(CREATURE_CULTIST, k.windup);
        c.elite = k.elite;
        draw_at(b, c, {}, 20.0f);  // drawn at every distance
        const auto glow = sprites_of_colour(b.glow, 0.800f, 0.584f, 1.0f);
        const auto halo = sprites_of_colour(b.glow, 0.596f, 0.259f, 1.0f);
        ASSERT_EQ(glow.size(), 1u);
        ASSERT_EQ(halo.size(), 1u);
        EXPECT_NEAR(glow[0].half_width, k.glow, 1e-5f) << k.windup;
        EXPECT_NEAR(halo[0].half_width, k.halo, 1e-5f) << k.windup;
        EXPECT_EQ(glow[0].alpha, colour_byte(0.95f));
        EXPECT_EQ(halo[0].alpha, colour_byte(0.33f));
        // Glow and halo must share one height, whatever the wind-up moves the crystal to.
        EXPECT_NEAR(glow[0].centre.y, halo[0].centre.y, 1e-6f);
    }
    // At detail 7 the six stole studs (spikes of 18 vertices) go at 13.
    auto count = [](float distance) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_CULTIST), {}, distance);
        return all_vertices(b.opaque).size();
    };
    EXPECT_EQ(count(7.0f), count(12.99f));
    EXPECT_EQ(count(12.99f) - count(13.0f), 6u * 18u);
}

// Works by comparing whole opaque meshes: two creatures count as posed alike when every vertex
// lies in the same place. This avoids spelling out the pose, but each claim of equality needs a
// claim of difference beside it to mean anything.
TEST(BellWarden, EliteSameSizeVariantsAndEnrageAura) {
    auto opaque = [](const Creature& c, float time = 0.0f) {
        BatchPair b;
        draw_at(b, c, {0, 0, 0}, 5.0f, 0.0f, time);
        return all_vertices(b.opaque);
    };
    // Positions must match exactly, with no tolerance, since equal inputs should run through equal
    // arithmetic. Colours are not compared, so an elite may be tinted differently and still count
    // as the same size.
    auto same = [](const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
        return true;
    };
    Creature elite = winding(CREATURE_BELL_WARDEN, 0.7f);
    elite.elite = 1;
    EXPECT_TRUE(same(opaque(winding(CREATURE_BELL_WARDEN, 0.7f)), opaque(elite))) << "elite at the same size";
    EXPECT_TRUE(same(opaque(winding(CREATURE_BELL_WARDEN, 0.7f, 2)), opaque(winding(CREATURE_BELL_WARDEN, 0.7f, 0))))
        << "variant 2 is the hammer blow";
    EXPECT_FALSE(same(opaque(winding(CREATURE_BELL_WARDEN, 0.7f, 1)), opaque(winding(CREATURE_BELL_WARDEN, 0.7f, 0))));
    EXPECT_TRUE(same(opaque(winding(CREATURE_BELL_WARDEN, 1.0f, 3)), opaque(winding(CREATURE_BELL_WARDEN, 0.0f, 3))))
        << "any other variant neither raises nor charges";
    // The counterpart of the check before it: for variant 0 the wind-up does move the mesh, so the
    // match for variant 3 is not just a pose that never changes.
    EXPECT_FALSE(same(opaque(winding(CREATURE_BELL_WARDEN, 1.0f, 0)), opaque(winding(CREATURE_BELL_WARDEN, 0.0f, 0))));

    // The aura: 1.5 above the origin whatever the pose, half-size 2.3,
    // alpha 0.14 + 0.06·sin(6T).
    const struct {
        bool enraged;
        float windup;
        float time;
        float alpha;
    } cases[] = {{false, 0.0f, 0.0f, 0}, {true, 0.0f, 0.0f, 0.14f}, {true, 1.0f, 0.25f, 0.19985f},
                 {true, 0.0f, 0.75f, 0.08137f}};
    // With T = 0.25 the sine is sin 1.5 = 0.9975, so alpha is 0.14 + 0.05985 = 0.19985. That row
    // also has a full wind-up, which shows that the raised pose does not carry the aura with it.
    // The height is the origin's 2 plus 1.5.
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = winding(CREATURE_BELL_WARDEN, k.windup);
        c.enraged = k.enraged;
        draw_at(b, c, {4, 2, 5}, 5.0f, 0.0f, k.time);
        const auto aura = sprites_of_colour(b.glow, 1.0f, 0.314f, 0.118f);
        ASSERT_EQ(aura.size(), k.enraged ? 1u : 0u);
        if (!k.enraged) continue;
        EXPECT_NEAR(aura[0].centre.x, 4.0f, 1e-5f);
        EXPECT_NEAR(aura[0].centre.y, 3.5f, 1e-5f);
        EXPECT_NEAR(aura[0].centre.z, 5.0f, 1e-5f);
        EXPECT_NEAR(aura[0].half_width, 2.3f, 1e-5f);
        EXPECT_EQ(aura[0].alpha, colour_byte(k.alpha)) << k.time;
    }
}

// The King has four candles from half health upwards and six below it. Exactly half still counts
// as four (20 of 40, 255 of 510), while 19.99 of 40 and 254 of 510 give six. Zero health also
// keeps six.
TEST(HollowKing, CandlesByHealthAndCastingGlows) {
    const struct {
        float health, max_health;
        size_t candles;
    } cases[] = {{40, 40, 4}, {20, 40, 4}, {19.99f, 40, 6}, {1, 40, 6}, {0, 40, 6}, {255, 510, 4}, {254, 510, 6}};
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = standing_creature(CREATURE_HOLLOW_KING);
        c.health = k.health;
        c.max_health = k.max_health;
        draw_at(b, c, {0, 0, 0}, 5.0f);
        const auto flames = sprites_of_colour(b.glow, 1.0f, 0.863f, 0.471f);
        const auto halos = sprites_of_colour(b.glow, 1.0f, 0.588f, 0.157f);
        // The positions below are worked out from k.candles while the loop runs over the flames,
        // so the two counts have to agree first.
        ASSERT_EQ(flames.size(), k.candles) << k.health << "/" << k.max_health;
        EXPECT_EQ(halos.size(), k.candles);
        // At rest (I = 0) candle j stands on a circle of 1.23 around the King
        // at the angle 2πj/n from the facing, 0.05 above its orbit point.
        for (size_t j = 0; j < flames.size(); ++j) {
            // With six candles, candle 1 is at 60 degrees: z = 0.615, |x| = 1.065 and height 0.33
            // + 0.84 + 0.26 · 0.866 + 0.05 = 1.445. With four, 2a is a multiple of π and every
            // candle sits at 1.22, so only the six-candle rows test the rise and fall.
            const float a = FULL_TURN * float(j) / float(k.candles);
            EXPECT_NEAR(flames[j].centre.z, 1.23f * std::cos(a), 1e-4f) << j;
            // Compared without sign, so this does not fix which way round the candles are
            // numbered.
            EXPECT_NEAR(std::fabs(flames[j].centre.x), std::fabs(1.23f * std::sin(a)), 1e-4f) << j;
            EXPECT_NEAR(flames[j].centre.y, 0.33f + 0.84f + 0.26f * std::sin(2.0f * a) + 0.05f, 1e-4f) << j;
        }
    }
    // Casting glows: c = min(W + p, 1) above 0.05; half-size 0.3·c, alpha 0.55.
    for (const auto& [windup, glows, half] : {std::tuple{0.0f, 0u, 0.0f}, std::tuple{0.05f, 0u, 0.0f},
                                             std::tuple{0.5f, 2u, 0.15f}, std::tuple{1.0f, 2u, 0.3f}}) {
        BatchPair b;
        draw_at(b, winding(CREATURE_HOLLOW_KING, windup), {}, 5.0f);
        size_t found = 0;
        for (const ColourSprite& s : sprites_of_colour(b.glow, 1.0f, 0.235f, 0.353f)) {
            // The diadem has the same colour as the casting glows, so alpha is the only thing that
            // tells them apart here. Changing either alpha to match the other would break the
            // count.
            if (s.alpha != colour_byte(0.55f)) continue;  // the diadem glow is opaque
            ++found;
            EXPECT_NEAR(s.half_width, half, 1e-5f);
        }
        EXPECT_EQ(found, glows) << windup;
    }
}

// The half-size is 0.284 + 0.096·W and alpha 0.37 + 0.18·W, so W = 0.5 gives 0.332 and 0.46. The
// elite row equals the plain one: unlike the Cultist's crystal glow, this one does not take the
// creature's scale.
TEST(GnomeWitch, OrbGlowGrowsWithTheAttackInWorldUnits) {
    const struct {
        bool elite;
        float windup;
        float radius, alpha;
    } cases[] = {
        {false, 0.0f, 0.284f, 0.37f}, {false, 1.0f, 0.38f, 0.55f}, {true, 0.0f, 0.284f, 0.37f}, {false, 0.5f, 0.332f, 0.46f},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = winding(CREATURE_GNOME_WITCH, k.windup);
        c.elite = k.elite;
        draw_at(b, c, {}, 5.0f);
        const auto glow = sprites_of_colour(b.glow, 0.431f, 1.0f, 0.353f);
        ASSERT_EQ(glow.size(), 1u);
        EXPECT_NEAR(glow[0].half_width, k.radius, 1e-5f);
        EXPECT_EQ(glow[0].alpha, colour_byte(k.alpha));
    }
    // Distance changes nothing but the detail: same count at 7 and 14.
    auto count = [](float distance) {
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_GNOME_WITCH), {}, distance);
        return all_vertices(b.opaque).size();
    };
    EXPECT_EQ(count(7.0f), count(14.9f));
}

TEST(BoneSpider, FeetRestOrLiftWithTheirPhase) {
    // Vertex layout at detail 10: body ellipsoid, eight rib tubes, thorax and
    // head, then per side a socket, two fang tubes and four legs of two
    // tubes and a knee sphere. A tube's odd vertices are its far ring.
    constexpr size_t TUBE = 16, SIDES = 7;
    // Any part added, removed or reordered in the spider's drawing moves these offsets, and foot()
    // would then average the wrong vertices without noticing. Update them together with the model.
    constexpr size_t LEG = 2 * TUBE + ELLIPSOID;
    constexpr size_t SIDE = ELLIPSOID + 2 * TUBE + 4 * LEG;
    auto foot = [](const std::vector<Vertex>& all, int side, int leg) {
        // Skips the three body ellipsoids and eight ribs, the sides before this one, this side's
        // socket and fangs, the legs before this one, and finally the leg's first tube. That lands
        // on the second tube, whose far end is the foot.
        const size_t first = 3 * 77 + 8 * 16 + size_t(side) * SIDE + ELLIPSOID + 2 * TUBE + size_t(leg) * LEG + TUBE;
        Vec3 sum;
        // The mean of a ring's evenly spaced points is its centre. A tube has eight pairs for
        // seven sides; the last pair closes the ring and would pull the mean to one side, so it is
        // left out.
        for (size_t k = 0; k < SIDES; ++k) sum = sum + position_of(all[first + 2 * k + 1]);
        return sum * (1.0f / float(SIDES));
    };
    const float s = 1.15f;
    const struct {
        float amount, phase;
        int side, leg;
        float height, forward;  // model units
    } cases[] = {
        {0.0f, 0.0f, 0, 0, 0.03f, 0.12f},   {0.0f, 2.0f, 1, 3, 0.03f, -0.21f},
        {0.0f, 4.0f, 0, 2, 0.03f, -0.10f},  {1.0f, 0.0f, 0, 0, 0.10f, 0.12f},
        {1.0f, 0.0f, 1, 0, 0.03f, 0.12f},   // a = π: on the floor, sin a = 0
        {1.0f, 0.0f, 0, 1, 0.03f, 0.01f + 0.15f * std::sin(2.1f)},
        {0.5f, 1.0f, 0, 0, 0.05f * std::cos(1.5f), 0.12f + 0.075f * std::sin(1.5f)},
    };
    // The moving rows fit a step angle a = 1.5·phase + 2.1·leg, plus π on side 1, with lift
    // 0.10·amount·cos a and reach 0.15·amount·sin a. At amount 0.5 and phase 1 the lift is 0.05 ·
    // 0.0707 = 0.0035, so the foot stays on the 0.03 floor, while the reach moves it from 0.12 to
    // 0.195. At amount 0 the phase has no effect.
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = standing_creature(CREATURE_BONE_SPIDER);
        c.walk_blend = k.amount;
        c.walk_phase = k.phase;
        draw_at(b, c, {0, 0, 0}, 3.0f);
        const Vec3 p = foot(all_vertices(b.opaque), k.side, k.leg);
        // The floor is applied in model units before scaling, so a resting foot is at 0.03 × 1.15
        // = 0.0345 in the world.
        EXPECT_NEAR(p.y, std::fmax(k.height, 0.03f) * s, 1e-4f) << k.amount << " " << k.phase << " " << k.leg;
        EXPECT_NEAR(p.z, k.forward * s, 1e-4f) << k.amount << " " << k.phase << " " << k.leg;
        EXPECT_NEAR(std::fabs(p.x), 0.52f * s, 1e-4f);
    }
}

// The rows fit one glow value g = 0.35 + 0.5·W, with aura alpha 0.06 + 0.1·g and tail emissive
// 0.3·g. For W = 0.4, g is 0.55, giving 0.115 and 0.165.
TEST(SpiritWolf, AuraAndTailGlowFollowTheAttack) {
    const struct {
        bool elite;
        float windup;
        float aura_alpha, tail_emissive;
    } cases[] = {
        {false, 0.0f, 0.095f, 0.105f}, {false, 1.0f, 0.145f, 0.255f}, {true, 0.0f, 0.095f, 0.105f},
        {false, 0.4f, 0.115f, 0.165f},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = winding(CREATURE_SPIRIT_WOLF, k.windup);
        c.elite = k.elite;
        draw_at(b, c, {1, 2, 3}, 5.0f);
        const auto aura = sprites_of_colour(b.glow, 0.314f, 0.902f, 1.0f);
        ASSERT_EQ(aura.size(), 1u);
        EXPECT_NEAR(aura[0].half_width, 0.9f, 1e-5f) << "world radius, even for an elite";
        // The aura's height follows the body while its radius does not: 2 + 0.63 = 2.63 for a
        // plain wolf, 2 + 0.7875 = 2.7875 for an elite.
        EXPECT_NEAR(aura[0].centre.y, 2.0f + 0.6f * 1.05f * (k.elite ? 1.25f : 1.0f), 1e-5f) << "model height 0.6";
        EXPECT_EQ(aura[0].alpha, colour_byte(k.aura_alpha));
        size_t tail = 0;
        for (const Vertex& v : all_vertices(b.opaque)) {
            if (!has_colour(v, 0.314f, 0.745f, 0.784f)) continue;
            ++tail;
            // For these opaque vertices the v coordinate carries the emissive strength, so the
            // tail's glow is read from there and not from its colour.
            EXPECT_NEAR(v.v, k.tail_emissive, 1e-5f);
        }
        EXPECT_EQ(tail, 4u) << "the tail's quad (its tip is darker)";
    }
    // Called directly to reach sums beyond the table. With 0.35 + 0.5·(sum of both arguments), the
    // first would be 1.1 and is capped at 0.85; the second is 0.35 - 0.4 = -0.05 and passes
    // through.
    EXPECT_NEAR(spirit_wolf_glow(0.8f, 0.7f), 0.85f, 1e-6f) << "no more than 0.85";
    EXPECT_NEAR(spirit_wolf_glow(-0.5f, -0.3f), -0.05f, 1e-6f) << "no lower clamp";
}

}  // namespace

namespace {

// Vertices of `v` as offsets from the middle of their bounding box: the
// shape of a part without its place.
std::vector<Vec3> shape_of(const std::vector<Vertex>& v) {
    // Needs at least one vertex, as front() of an empty vector is undefined. The plate test checks
    // the sizes before it calls this.
    Vec3 lo = position_of(v.front()), hi = lo;
    for (const Vertex& x : v) {
        lo = {std::fmin(lo.x, x.x), std::fmin(lo.y, x.y), std::fmin(lo.z, x.z)};
        hi = {std::fmax(hi.x, x.x), std::fmax(hi.y, x.y), std::fmax(hi.z, x.z)};
    }
    std::vector<Vec3> out;
    // Only the shift is taken out. A turned or stretched part still gives different offsets, which
    // is what the plate test looks for.
    for (const Vertex& x : v) out.push_back(position_of(x) - (lo + hi) * 0.5f);
    return out;
}

// The first run of vertices of one colour, or the `count` vertices before
// the `run`th run of that colour when count > 0.
std::vector<Vertex> run_of(const std::vector<Vertex>& all, Colour c, size_t run = 0, size_t count = 0) {
    auto is = [&](size_t i) { return has_colour(all[i], c.r, c.g, c.b); };
    size_t seen = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // A run starts where the colour matches and the vertex before it does not. Neighbouring
        // parts of one colour therefore count as a single run.
        if (!is(i) || (i > 0 && is(i - 1))) continue;
        if (seen++ != run) continue;
        // This form finds a part by what is drawn straight after it, for parts whose own colour is
        // not distinctive. With fewer than `count` vertices ahead of the run it returns nothing,
        // since the range would start before the beginning.
        if (count > 0) return i >= count ? std::vector<Vertex>(all.begin() + long(i - count), all.begin() + long(i))
                                         : std::vector<Vertex>{};
        size_t end = i;
        while (end < all.size() && is(end)) ++end;
        return std::vector<Vertex>(all.begin() + long(i), all.begin() + long(end));
    }
    // No such run gives an empty vector, so callers have to check the size before they use the
    // result.
    return {};
}

}  // namespace

// A falling corpse tilts the anchors of the flat plates (the Brute's loin flap,
// the Warden's tassets and visor slit), never their axes: standing or lying,
// each plate has the same shape, only moved.
TEST(BruteAndBellWarden, PlatesKeepTheirStandingAxesOnACorpse) {
    const Colour flap = Colour{0.329f, 0.220f, 0.141f, 1.0f}, visor = Colour{0.031f, 0.024f, 0.047f, 1.0f};
    const Colour rivet = Colour{0.612f, 0.467f, 0.278f, 1.0f};
    auto opaque = [](uint8_t kind, float fall) {
        BatchPair b;
        draw_at(b, standing_creature(kind), {2, 0, -3}, 5.0f, fall);
        return all_vertices(b.opaque);
    };
    for (float fall : {0.5f, 1.0f}) {
        SCOPED_TRACE(fall);
        const std::vector<Vertex> brute_up = opaque(CREATURE_BRUTE, 0.0f), brute_down = opaque(CREATURE_BRUTE, fall);
        const std::vector<Vertex> warden_up = opaque(CREATURE_BELL_WARDEN, 0.0f);
        const std::vector<Vertex> warden_down = opaque(CREATURE_BELL_WARDEN, fall);
        // The visor slit and each tasset are one rounded box, so the visor's size tells how many
        // vertices to take back from a tasset's rivets. A size of 0 would switch run_of to its
        // other form and return the rivets themselves, hence the check that follows.
        const size_t box = run_of(warden_up, visor).size();  // one rounded box's vertices
        ASSERT_GT(box, 8u);
        struct Plate { const char* name; std::vector<Vertex> up, down; };
        const Plate plates[] = {
            {"loin flap", run_of(brute_up, flap), run_of(brute_down, flap)},
            {"visor slit", run_of(warden_up, visor), run_of(warden_down, visor)},
            {"left tasset", run_of(warden_up, rivet, 0, box), run_of(warden_down, rivet, 0, box)},
            {"right tasset", run_of(warden_up, rivet, 1, box), run_of(warden_down, rivet, 1, box)},
        };
        for (const Plate& plate : plates) {
            SCOPED_TRACE(plate.name);
            ASSERT_EQ(plate.up.size(), plate.down.size());
            ASSERT_GT(plate.up.size(), 8u);
            // Guards against an empty success: if the fall did not reach the plate at all, the
            // shapes would match trivially.
            EXPECT_GT(length(box_centre(plate.up, 0, plate.up.size()) - box_centre(plate.down, 0, plate.down.size())),
                      0.05f)
                << "the anchor follows the fall";
            const std::vector<Vec3> a = shape_of(plate.up), b = shape_of(plate.down);
            float worst = 0.0f;
            // Pairs vertices by index, which the equal sizes above allow. A plate turned by only
            // 0.1 radians would move a corner lying 0.1 from the middle by about 0.01, ten times
            // the limit.
            for (size_t i = 0; i < a.size(); ++i) worst = std::fmax(worst, length(a[i] - b[i]));
            EXPECT_LT(worst, 1e-3f);
        }
    }
}

// The clapper hangs 0.05 straight above the bell's base point, also when the
// corpse lies and the bell with it.
TEST(BellWarden, ClapperSitsAboveTheBellsBaseStandingOrLying) {
    const Colour bell = Colour{0.839f, 0.643f, 0.243f, 1.0f}, clapper = Colour{0.471f, 0.353f, 0.157f, 1.0f};
    for (float fall : {0.0f, 0.6f, 1.0f}) {
        SCOPED_TRACE(fall);
        BatchPair b;
        draw_at(b, standing_creature(CREATURE_BELL_WARDEN), {1, 0, 4}, 5.0f, fall);
        const std::vector<Vertex> all = all_vertices(b.opaque);
        const std::vector<Vertex> bell_vs = run_of(all, bell), clapper_vs = run_of(all, clapper);
        constexpr size_t BELL_RINGS = 6;  // the bell's profile points
        ASSERT_EQ(bell_vs.size() % BELL_RINGS, 0u);
        // Each ring repeats its first point to close, so 66 vertices would mean 11 a ring and 10
        // distinct points.
        const size_t ring = bell_vs.size() / BELL_RINGS - 1;  // the first ring, less its closing vertex
        ASSERT_GE(ring, 6u);
        Vec3 base;
        // The mean of the ring's distinct points is its centre however the bell is tilted, which a
        // bounding box would not give as directly. Counting the closing vertex would weight one
        // side twice.
        for (size_t j = 0; j < ring; ++j) base = base + position_of(bell_vs[j]);
        base = base / float(ring);
        ASSERT_FALSE(clapper_vs.empty());
        const Vec3 mid = box_centre(clapper_vs, 0, clapper_vs.size());
        EXPECT_NEAR(mid.x, base.x, 2e-3f);
        // The 0.05 is added along world up, not along the bell's own axis, and x and z must match
        // the base, so a clapper that tilted with a lying bell would fail.
        EXPECT_NEAR(mid.y, base.y + 0.05f, 2e-3f);
        EXPECT_NEAR(mid.z, base.z, 2e-3f);
    }
}
