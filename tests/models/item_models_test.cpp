// The held weapon, the shield and the spell sigils: where their points lie,
// their colours and glows, and the batch state they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/primitives.h"
#include "models/item_models.h"
#include "tests/models/creature_test_support.h"

namespace {

constexpr size_t TUBE_AT_10 = 16;  // vertices of a tube at detail 10 (seven sides)

void expect_point(Vec3 got, Vec3 want, const char* what, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The mean of a tube's near (even) or far (odd) ring.
Vec3 ring_centre(const std::vector<Vertex>& all, size_t first, bool far_ring) {
    Vec3 sum;
    for (size_t k = 0; k < 7; ++k) sum = sum + position_of(all[first + 2 * k + (far_ring ? 1 : 0)]);
    return sum * (1.0f / 7.0f);
}

std::vector<Vertex> weapon(uint64_t slot) {
    MeshBatch b = make_mesh_batch(10);
    draw_weapon(b, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, slot, 0.6f);
    return all_vertices(b);
}

TEST(Weapon, BladeTipRidgeAndGuard) {
    // Grip tube, then five facets (R, Pi, Pi+1): facet 2 holds the tip P3.
    const struct {
        uint64_t slot;
        Vec3 tip, ridge;
        float guard_half, guard_z;
    } cases[] = {
        {WEAPON_KNIGHTS_SWORD, {0, 0, 0.68f}, {0, 0.024f, 0.361f}, 0.089f, 0.1f},
        {WEAPON_MOONBLADE, {-0.09f, 0, 0.8f}, {-0.0405f, 0.024f, 0.415f}, 0.089f, 0.1f},
        {WEAPON_TWIN_FANGS, {0, 0, 0.4f}, {0, 0.024f, 0.235f}, 0.089f, 0.1f},
        {WEAPON_PILGRIMS_SPEAR, {0, 0, 1.08f}, {0, 0.024f, 0.948f}, 0.049f, 0.84f},
        {7, {0, 0, 0.68f}, {0, 0.024f, 0.361f}, 0.089f, 0.1f},  // out of range: the sword
    };
    for (const auto& k : cases) {
        const std::vector<Vertex> v = weapon(k.slot);
        ASSERT_EQ(v.size(), TUBE_AT_10 + 15 + TUBE_AT_10) << k.slot;
        expect_point(position_of(v[TUBE_AT_10]), k.ridge, "ridge");
        expect_point(position_of(v[TUBE_AT_10 + 8]), k.tip, "tip");
        expect_point(ring_centre(v, TUBE_AT_10 + 15, false), {k.guard_half, 0, k.guard_z}, "guard +W end");
        expect_point(ring_centre(v, TUBE_AT_10 + 15, true), {-k.guard_half, 0, k.guard_z}, "guard −W end");
        expect_point(ring_centre(v, 0, false), {0, 0, -0.12f}, "grip starts below the hand");
    }
    // Slot 7 is the sword to the last byte; the Greataxe is something else.
    const std::vector<Vertex> sword = weapon(0), seven = weapon(7), axe = weapon(1);
    ASSERT_EQ(sword.size(), seven.size());
    for (size_t i = 0; i < sword.size(); ++i) {
        EXPECT_EQ(sword[i].x, seven[i].x);
        EXPECT_EQ(sword[i].z, seven[i].z);
        EXPECT_EQ(sword[i].r, seven[i].r);
    }
    EXPECT_EQ(axe.size(), TUBE_AT_10 + 9 + TUBE_AT_10);
    expect_point(position_of(axe[TUBE_AT_10 + 2]), {-0.31f, 0, 0.52f}, "the axe's bit is on the −W side");
}

TEST(Weapon, FacetShadesAndTheBatchLeftAtMetal) {
    const std::vector<Vertex> v = weapon(WEAPON_MOONBLADE);
    // Faces 0, 2, 4 at min(1.06 × colour, 1), faces 1 and 3 at 0.79 ×.
    const float bright[3] = {0.502f * 1.06f, 0.820f * 1.06f, 1.0f};
    const float dim[3] = {0.502f * 0.79f, 0.820f * 0.79f, 0.79f};
    for (size_t face = 0; face < 5; ++face) {
        const Vertex& first = v[TUBE_AT_10 + 3 * face];
        const float* want = face % 2 == 0 ? bright : dim;
        EXPECT_EQ(first.r, colour_byte(want[0])) << face;
        EXPECT_EQ(first.g, colour_byte(want[1])) << face;
        EXPECT_EQ(first.b, colour_byte(want[2])) << face;
        EXPECT_NEAR(first.v, 0.69f, 1e-6f);
        EXPECT_NEAR(first.u, 0.6f, 1e-6f) << "the light argument";
    }
    EXPECT_EQ(v[0].nw, float(SURFACE_PLANKS)) << "the grip is wood";
    EXPECT_EQ(v[TUBE_AT_10].nw, float(SURFACE_METAL));
    for (uint64_t slot : {0, 1, 4, 9}) {
        MeshBatch b = make_mesh_batch(10);
        b.material = SURFACE_CLOTH;
        draw_weapon(b, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, slot, 0.5f);
        EXPECT_EQ(b.material, float(SURFACE_METAL)) << slot;
    }
}

size_t count_with(const std::vector<Vertex>& all, Colour c, float emissive) {
    size_t n = 0;
    for (const Vertex& v : all)
        if (v.r == colour_byte(c.r) && v.g == colour_byte(c.g) && v.b == colour_byte(c.b) &&
            std::fabs(v.v - emissive) < 1e-6f)
            ++n;
    return n;
}

TEST(Shield, GleamLightsTheRimFrontsAndTheCap) {
    const Colour rim{0.510f, 0.439f, 0.400f, 1}, brass{0.737f, 0.549f, 0.302f, 1};
    for (float gleam : {0.0f, 0.5f, 1.0f}) {
        MeshBatch b = make_mesh_batch(10);
        b.material = SURFACE_CLOTH;
        draw_shield(b, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, gleam);
        const std::vector<Vertex> all = all_vertices(b);
        EXPECT_EQ(count_with(all, rim, 0.19f * gleam), 9u * 4u) << "nine rim fronts at gleam " << gleam;
        EXPECT_EQ(count_with(all, brass, 0.48f * gleam), 77u) << "the boss cap at gleam " << gleam;
        EXPECT_EQ(b.material, float(SURFACE_METAL));
    }
}

TEST(Shield, LongerAxesScaleOffsetsButNotSpheresOrTubes) {
    for (float length : {1.0f, 2.0f}) {
        MeshBatch b = make_mesh_batch(10);
        const Vec3 centre{3, 1, 2};
        draw_shield(b, centre, {length, 0, 0}, {0, 0, length}, {0, length, 0}, 0.0f);
        const std::vector<Vertex> all = all_vertices(b);
        // The first plank facet's apex is local (−0.032, 0, −0.012).
        expect_point(position_of(all[0]), centre + Vec3{-0.032f, -0.012f, 0.0f} * length, "apex");
        // Segment 0: plank facet, three quads, then its rivet at 0.93·O0.
        const size_t rivet = 3 + 4 + 4 + 4;
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = rivet; i < rivet + 77; ++i) {
            lo = std::fmin(lo, all[i].x);
            hi = std::fmax(hi, all[i].x);
        }
        EXPECT_NEAR(0.5f * (hi - lo), 0.009f, 1e-5f) << "the rivet keeps its radius";
        EXPECT_NEAR(0.5f * (hi + lo), centre.x - 0.005f * length, 1e-5f);
        // The rim edge's outward normal of the flat top points up the shield (+Z = +y here).
        const Vertex& top_edge = all[(3 + 4 + 4 + 4 + 77) + 3 + 4];  // segment 1's rim edge
        EXPECT_NEAR(top_edge.ny, 1.0f, 1e-5f);
        // The boss: half-axes follow the axes, 0.043 along Y (world z here).
        const size_t boss = 9 * (rivet + 77);
        float zlo = 1e9f, zhi = -1e9f;
        for (size_t i = boss; i < boss + 77; ++i) {
            zlo = std::fmin(zlo, all[i].z);
            zhi = std::fmax(zhi, all[i].z);
        }
        EXPECT_NEAR(0.5f * (zhi - zlo), 0.043f * length, 1e-4f);
    }
}

std::vector<Vertex> sigil(uint8_t spell, Vec3 u, Vec3 v, float time, float fade, float radius = 1.0f) {
    MeshBatch glow = make_mesh_batch(10);
    draw_spell_sigil(glow, {0, 0, 0}, u, v, spell, radius, time, fade);
    return all_vertices(glow);
}

TEST(SpellSigil, RingGlyphColoursTurnAndFade) {
    const std::vector<Vertex> s = sigil(0, {1, 0, 0}, {0, 0, 1}, 0.0f, 1.0f);
    ASSERT_EQ(s.size(), (16u + 3u) * 4u) << "sixteen ring strokes and three glyph strokes";
    // First ring stroke from (1, 0, 0) to (cos π/8, 0, sin π/8), corners
    // 0.017 to either side, across the stroke, in the plane.
    const Vec3 a{1, 0, 0}, bb{0.92388f, 0, 0.38268f};
    expect_point((position_of(s[0]) + position_of(s[1])) * 0.5f, a, "ring start", 1e-4f);
    expect_point((position_of(s[2]) + position_of(s[3])) * 0.5f, bb, "ring end", 1e-4f);
    const Vec3 off = position_of(s[0]) - a;
    EXPECT_NEAR(length(off), 0.017f, 1e-5f);
    EXPECT_NEAR(dot(off, bb - a), 0.0f, 1e-6f);
    EXPECT_NEAR(off.y, 0.0f, 1e-7f);
    // The glyph's first stroke.
    expect_point((position_of(s[64]) + position_of(s[65])) * 0.5f, {-0.6f, 0, -0.5f}, "glyph start");
    expect_point((position_of(s[66]) + position_of(s[67])) * 0.5f, {0.18f, 0, 0.05f}, "glyph end");
    EXPECT_NEAR(length(position_of(s[64]) - position_of(s[65])), 0.05f, 1e-5f) << "glyph strokes 0.05 wide";
    EXPECT_EQ(s[64].r, colour_byte(0.642f));
    EXPECT_EQ(s[64].g, colour_byte(0.857f));
    EXPECT_EQ(s[64].b, 255);
    EXPECT_EQ(s[64].a, colour_byte(0.95f));
    EXPECT_EQ(s[0].r, colour_byte(0.459f));
    EXPECT_EQ(s[0].a, colour_byte(0.7f));
    EXPECT_NEAR(s[0].u, 0.5f, 1e-6f);
    EXPECT_NEAR(s[0].v, 0.5f, 1e-6f);

    // A second later the sigil has turned by 1.8 radians from U toward V.
    const std::vector<Vertex> turned = sigil(0, {1, 0, 0}, {0, 0, 1}, 1.0f, 1.0f);
    expect_point((position_of(turned[0]) + position_of(turned[1])) * 0.5f, {std::cos(1.8f), 0, std::sin(1.8f)},
                 "turned ring start", 1e-4f);

    // Upright, the normal is still (0, 1, 0); fade 0.5 halves both alphas.
    for (const Vertex& v : sigil(5, {1, 0, 0}, {0, 1, 0}, 0.3f, 0.5f)) {
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 1.0f);
        EXPECT_EQ(v.nz, 0.0f);
        EXPECT_TRUE(v.a == colour_byte(0.35f) || v.a == colour_byte(0.475f));
    }
    // Radius 2 doubles the ring and the stroke widths.
    const std::vector<Vertex> wide = sigil(0, {1, 0, 0}, {0, 0, 1}, 0.0f, 1.0f, 2.0f);
    EXPECT_NEAR(length(position_of(wide[0]) - position_of(wide[1])), 0.068f, 1e-5f);
}

TEST(SpellSigil, GlyphStrokeCountsAndSpellsOutOfRange) {
    const size_t points[SPELL_COUNT] = {4, 6, 5, 5, 6, 6, 6, 6, 4, 8, 6, 6};
    for (uint8_t spell = 0; spell < SPELL_COUNT; ++spell)
        EXPECT_EQ(sigil(spell, {1, 0, 0}, {0, 0, 1}, 0.0f, 1.0f).size(), (16u + points[spell] - 1u) * 4u)
            << int(spell);
    for (uint8_t spell : {12, 13, 255}) EXPECT_TRUE(sigil(spell, {1, 0, 0}, {0, 0, 1}, 0.0f, 1.0f).empty());
}

}  // namespace
