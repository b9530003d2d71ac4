// The part builders: walking legs, cloth panels, spikes, strips and the skull.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/primitives.h"
#include "models/creature_parts.h"
#include "tests/models/creature_test_support.h"
#include "tests/models/vec3_near.h"

namespace {

// Vertex counts of the primitives at detail 10.
constexpr size_t CYLINDER = 16;   // 7 sides, two rings of 8
constexpr size_t BENT_LIMB = 2 * CYLINDER + 3 * ELLIPSOID;

struct Scratch {
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    ModelFrame frame{.batch = opaque,
                     .glow = glow,
                     .origin = {},
                     .forward = {0, 0, 1},
                     .move_dir = {0, 0, 1},
                     .lean = {},
                     .side = {-1, 0, 0},
                     .cam_right = {1, 0, 0},
                     .cam_up = {0, 1, 0}};
};

TEST(WalkingLegs, BobHipsAndFeetThroughTheStepCycle) {
    // Hip height 1.12, half-spread 0.28, stride 0.42, thigh 0.17, foot 0.14,
    // untilted at scale 1 facing +z; side is −x, so side −0.28 is x = +0.28.
    struct Case {
        const char* what;
        float phase;
        Vec3 move_dir;
        float bob;
        Vec3 hip1, foot1, foot2;
    };
    const float turn = FULL_TURN;
    const Case cases[] = {
        {"stance start", 0.0f, {0, 0, 1}, 0.033f, {0.28f, 1.153f, 0}, {0.28f, 0.14f, 0.42f}, {-0.28f, 0.14f, -0.28f}},
        // First leg at 0.8 of its cycle: mid-swing, lifted by 0.48·0.42, s = 0.
        {"first leg mid-swing", 0.8f * turn, {0, 0, 1}, 0.033f * std::cos(1.6f * turn),
         {0.28f, 1.12f + 0.033f * std::cos(1.6f * turn), 0.035f * std::sin(0.8f * turn)},
         {0.28f, 0.14f + 0.2016f, 0.0f}, {-0.28f, 0.14f, 0.0f}},
        // 0.7 of the cycle: q = 0.25, s = −0.6875, lift sin(π/4); the other
        // leg at 0.2: s = 1/3.
        {"early swing", 0.7f * turn, {0, 0, 1}, 0.033f * std::cos(1.4f * turn),
         {0.28f, 1.12f + 0.033f * std::cos(1.4f * turn), 0.035f * std::sin(0.7f * turn)},
         {0.28f, 0.14f + 0.2016f * 0.70711f, -0.42f * 0.6875f}, {-0.28f, 0.14f, 0.14f}},
        // The stride runs along the movement, not the facing.
        {"walking sideways", 0.0f, {1, 0, 0}, 0.033f, {0.28f, 1.153f, 0}, {0.70f, 0.14f, 0.0f}, {-0.56f, 0.14f, 0.0f}},
    };
    for (const Case& k : cases) {
        Scratch s;
        s.frame.move_dir = k.move_dir;
        s.frame.scale = 1.0f;
        const float bob = add_walking_legs(s.frame, k.phase, 1.0f, 1.12f, 0.28f, 0.42f, 0.17f, 0.14f,
                                           Colour{0.5f, 0.5f, 0.5f, 1}, Colour{0.3f, 0.3f, 0.3f, 1});
        EXPECT_NEAR(bob, k.bob, 1e-5f) << k.what;
        // Per leg: bent limb (cylinders, spheres at hip, knee, foot) then the foot.
        const size_t leg = BENT_LIMB + ELLIPSOID;
        ASSERT_EQ(s.opaque.vertices.size(), 2 * leg) << k.what;
        expect_near(box_centre(s.opaque, 2 * CYLINDER, ELLIPSOID), k.hip1, 1e-4f, k.what);
        expect_near(box_centre(s.opaque, 2 * CYLINDER + 2 * ELLIPSOID, ELLIPSOID), k.foot1, 1e-4f, k.what);
        expect_near(box_centre(s.opaque, leg + 2 * CYLINDER + 2 * ELLIPSOID, ELLIPSOID), k.foot2, 1e-4f, k.what);
    }
}

TEST(WalkingLegs, PlatesOnlyOnMetalAndNoBobStandingStill) {
    for (float surface : {0.0f, 6.0f, 7.0f}) {
        Scratch s;
        s.frame.scale = 0.6f;
        s.opaque.material = surface;
        const float bob = add_walking_legs(s.frame, 1.3f, 0.0f, 0.9f, 0.14f, 0.3f, 0.075f, 0.06f,
                                           Colour{0.5f, 0.5f, 0.5f, 1}, Colour{0.3f, 0.3f, 0.3f, 1});
        EXPECT_EQ(bob, 0.0f);
        // Knee and shin plate: two spikes of six triangles a leg.
        const size_t plates = surface == 6.0f ? 2 * 2 * 18 : 0;
        EXPECT_EQ(s.opaque.vertices.size(), 2 * (BENT_LIMB + ELLIPSOID) + plates) << surface;
    }
}

TEST(ClothPanel, FlashedColoursAndDarkerTip) {
    Scratch s;
    s.frame.scale = 1.0f;
    s.frame.hurt = 0.06f;
    s.opaque.material = 3.0f;
    s.opaque.moving = 16.0f;
    add_cloth_panel(s.frame, {0, 1, 0}, {0, 0.5f, 0.1f}, {0, 0, 0.1f}, 0.2f, Colour{0.4f, 0.2f, 0.2f, 1}, 0.1f);
    ASSERT_EQ(s.opaque.vertices.size(), 7u);
    const Vertex& q = s.opaque.vertices[0];
    EXPECT_EQ(q.r, colour_byte(0.7f));
    EXPECT_EQ(q.g, colour_byte(0.6f));
    EXPECT_EQ(q.b, colour_byte(0.6f));
    EXPECT_EQ(q.nw, 7.0f + 16.0f);  // cloth, moving
    const Vertex& t = s.opaque.vertices[4];
    EXPECT_EQ(t.r, colour_byte(0.553f));
    EXPECT_EQ(t.g, colour_byte(0.474f));
    EXPECT_EQ(t.nw, 7.0f + 16.0f);
    EXPECT_EQ(s.opaque.material, 3.0f) << "the surface before the panel comes back";
    // The quad narrows to 78 % at B: corners 2 and 3 are ±0.156 along side.
    EXPECT_NEAR(s.opaque.vertices[0].x, 0.2f, 1e-6f);
    EXPECT_NEAR(s.opaque.vertices[2].x, -0.156f, 1e-6f);
}

TEST(ClothPanelAndStrip, DegenerateShapesStillDrawWithAZeroNormal) {
    Scratch s;
    add_cloth_panel(s.frame, {1, 1, 1}, {1, 1, 1}, {1, 0, 1}, 0.1f, Colour{0.5f, 0.5f, 0.5f, 1}, 0.0f);
    add_flat_strip(s.frame, {2, 1, 0}, {2, 1, 0}, 0.1f, Colour{0.5f, 0.5f, 0.5f, 1}, 0.0f);
    ASSERT_EQ(s.opaque.vertices.size(), 11u);
    for (size_t i = 0; i < 7; ++i) {
        const Vertex& v = s.opaque.vertices[i];
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 0.0f);
    }
    // The strip collapses to its point but keeps its forward normal.
    for (size_t i = 7; i < 11; ++i) {
        EXPECT_EQ(s.opaque.vertices[i].x, 2.0f);
        EXPECT_EQ(s.opaque.vertices[i].nz, 1.0f);
    }
}

TEST(Spike, PointsAlongTheFacingEvenWhenTheBodyFalls) {
    for (float tilt : {0.0f, 0.7f, 1.45f}) {
        Scratch s;
        s.frame.scale = 0.5f;
        s.frame.tilt_sin = std::sin(tilt);
        s.frame.tilt_cos = std::cos(tilt);
        const Vec3 base{1, 0.03f, 2};
        add_spike(s.frame, base, 0.2f, 0.3f, 0.4f, Colour{0.5f, 0.5f, 0.5f, 1});
        ASSERT_EQ(s.opaque.vertices.size(), 18u);
        for (size_t f = 0; f < 6; ++f) expect_near(position_of(s.opaque.vertices[3 * f]), {1, 0.03f, 2.2f}, 1e-6f, "tip");
        // Ring point R0 straight up by u × scale, R3 straight down.
        expect_near(position_of(s.opaque.vertices[1]), {1, 0.18f, 2}, 1e-6f, "R0");
        expect_near(position_of(s.opaque.vertices[3 * 3 + 1]), {1, -0.12f, 2}, 1e-6f, "R3");
        // Darker first half, lighter second half.
        EXPECT_EQ(s.opaque.vertices[0].r, colour_byte(0.455f));
        EXPECT_EQ(s.opaque.vertices[9].r, colour_byte(0.55f));
    }
}

TEST(Skull, JawDropMovesOnlyTheJawAndLeavesSurfaceZero) {
    Scratch closed, open;
    for (Scratch* s : {&closed, &open}) {
        s->frame.scale = 0.5f;
        s->frame.origin = {0, 1, 0};
        s->opaque.material = 6.0f;
    }
    add_skull(closed.frame, 0.03f, 1.7f, 0.0f, Colour{1, 0, 0, 1});
    add_skull(open.frame, 0.03f, 1.7f, 1.0f, Colour{1, 0, 0, 1});
    EXPECT_EQ(closed.opaque.material, 0.0f);
    const std::vector<Vertex> a = all_vertices(closed.opaque), b = all_vertices(open.opaque);
    ASSERT_EQ(a.size(), 22 * ELLIPSOID + 3 * CYLINDER);
    ASSERT_EQ(b.size(), a.size());
    size_t same = 0, dropped = 0, other = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const Vec3 d = position_of(b[i]) - position_of(a[i]);
        if (length(d) < 1e-6f) ++same;
        else if (std::fabs(d.x) < 1e-5f && std::fabs(d.z) < 1e-5f && std::fabs(d.y + 0.5f) < 1e-5f) ++dropped;
        else ++other;
    }
    // Still: cranium, cheekbones, sockets, the jaw sides' hinge spheres, nose,
    // upper teeth. Dropped by 1 × scale: the jaw sides' front spheres, the
    // chin bar, the lower teeth. Only the two jaw-side tubes turn.
    EXPECT_EQ(same, 13 * ELLIPSOID);
    EXPECT_EQ(dropped, 2 * ELLIPSOID + (CYLINDER + 2 * ELLIPSOID) + 5 * ELLIPSOID);
    EXPECT_EQ(other, 2 * CYLINDER);
    // Two eyes, each a sprite and a halo.
    EXPECT_EQ(closed.glow.vertices.size(), 16u);
}

TEST(UprightLathe, ScalesItsProfileAndFollowsTheTilt) {
    Scratch s;
    s.frame.scale = 2.0f;
    s.frame.tilt_sin = 1.0f;  // lying flat: the lathe's axis runs against the facing
    s.frame.tilt_cos = 0.0f;
    const LathePoint profile[] = {{0.1f, 0.0f}, {0.1f, 0.5f}, {0.0f, 1.0f}};
    add_upright_lathe(s.frame, {0, 0, 0}, profile, Colour{0.5f, 0.5f, 0.5f, 1}, 0.0f);
    ASSERT_EQ(s.opaque.vertices.size(), 33u);
    const Vertex& apex = s.opaque.vertices[22];
    EXPECT_NEAR(apex.z, -2.0f, 1e-5f);
    EXPECT_NEAR(apex.y, 0.0f, 1e-5f);
}

TEST(BlendModelPoint, RestRaisedAndStruck) {
    Scratch s;
    s.frame.scale = 1.0f;
    const struct {
        float raise, strike;
        Vec3 expected;
    } cases[] = {
        {0.0f, 0.0f, {-0.65f, 1.04f, 0.29f}},
        {1.0f, 0.0f, {-0.28f, 2.96f, 0.1f}},
        {0.5f, 1.0f, {-0.4f, 0.69f, 0.93f}},
        {2.0f, -1.0f, {-0.28f, 2.96f, 0.1f}},  // clamped
        {0.5f, 0.5f, {(-0.465f - 0.4f) / 2, (2.0f + 0.69f) / 2, (0.195f + 0.93f) / 2}},
    };
    for (const auto& k : cases)
        expect_near(blend_model_point(s.frame, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, k.raise, k.strike), k.expected, 1e-5f,
                    "hand");
}

}  // namespace
