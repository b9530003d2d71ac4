/*
 * Checks the villager figure in two stages. villager_pose turns feet, yaw, look, time, a
 * per-figure number and a walking phase into the positions of body, head, hands and boots, and the
 * pose tests compare these with hand-worked offsets. draw_villager puts the figure into an opaque
 * and a glow batch, where the later tests find hats, tools and skin by their colours. They also
 * check the state in which the batch is left, since other drawing shares its material and moving
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "models/village_villager.h"
#include "tests/models/batch_probe.h"
#include "tests/models/vec3_near.h"

namespace {

constexpr float PI = 3.14159265f;

VillagerLook plain_gnome(float scale, uint8_t style = STYLE_PLAIN) {
    return {{0.3f, 0.4f, 0.5f, 1.0f}, {0.7f, 0.1f, 0.1f, 1.0f}, GNOME_SKIN, scale, style, 0};
}

// Yaw 0: forward is +x and the figure's right side +z. Scale 2 so that a
// missing scale factor shows.
TEST(VillagerPose, WalkingAtAQuarterStride) {
    const Vec3 feet{1.0f, 2.0f, 3.0f};
    const float s = 2.0f;
    // Time and the per-figure number are 0 in both poses, so breathing adds nothing and the
    // differences come from the stride alone.
    const VillagerPose stand = villager_pose(feet, 0.0f, plain_gnome(s), 0.0f, 0.0f, 0.0f);
    const VillagerPose walk = villager_pose(feet, 0.0f, plain_gnome(s), 0.0f, 0.0f, PI / 2.0f);
    // Body raised 0.012 (1 − cos π) = 0.024 and 0.012 to the right.
    expect_near(walk.body - feet, {0.0f, 0.024f * s, 0.012f * s}, 1e-5f, "body");
    // The left boot 0.088 behind, the right boot 0.088 ahead; neither lifted
    // (cos π/2 = 0); the body's side shift does not move the boots.
    expect_near(walk.left_boot - stand.left_boot, {-0.088f * s, 0.0f, 0.0f}, 1e-5f, "left boot");
    expect_near(walk.right_boot - stand.right_boot, {0.088f * s, 0.0f, 0.0f}, 1e-5f, "right boot");
    // Hands hang on the body and swing against the feet.
    expect_near(walk.left_hand - stand.left_hand, {0.06f * s, 0.024f * s, 0.012f * s}, 1e-5f, "left hand");
    // The hand inherits the body's rise and side shift, then swings back while the right boot goes
    // forward: at scale 2 that is −0.12, 0.048 and 0.024.
    expect_near(walk.right_hand - stand.right_hand, {-0.06f * s, 0.024f * s, 0.012f * s}, 1e-5f, "right hand");
}

TEST(VillagerPose, FeetLiftInTurnWhileWalking) {
    struct Case {
        float w;
        float left_lift, right_lift;  // before scaling
    };
    // The rows fit a lift of 0.052 cos² w, for the right foot where cos w is positive and for the
    // left where it is negative; w = π/3 gives 0.052 × 0.25 = 0.013. At −π the left foot would
    // rise if negative phases walked.
    for (Case c : {Case{PI, 0.052f, 0.0f}, Case{2.0f * PI, 0.0f, 0.052f}, Case{PI / 3.0f, 0.0f, 0.052f * 0.25f},
                   Case{-PI, 0.0f, 0.0f} /* a negative phase stands */}) {
        const VillagerPose stand = villager_pose({}, 0.0f, plain_gnome(1.0f), 0.0f, 0.0f, 0.0f);
        const VillagerPose p = villager_pose({}, 0.0f, plain_gnome(1.0f), 0.0f, 0.0f, c.w);
        EXPECT_NEAR(p.left_boot.y - stand.left_boot.y, c.left_lift, 1e-5f) << c.w;
        EXPECT_NEAR(p.right_boot.y - stand.right_boot.y, c.right_lift, 1e-5f) << c.w;
    }
}

TEST(VillagerPose, StandingFiguresBreatheAndATinyStepSwitchesToTheWalk) {
    const float t = 0.7f, k = 3.0f;
    // The per-figure number shifts the breathing so that figures do not move together. Here beta =
    // sin(2.43 + 1.47) ≈ −0.688, which puts the body about 0.0048 below its rest height.
    const float beta = std::sin(0.81f * k + 2.1f * t);
    const VillagerPose stand = villager_pose({}, 0.0f, plain_gnome(1.0f, STYLE_SMITH), t, k, 0.0f);
    EXPECT_NEAR(stand.body.y, 0.007f * beta, 1e-6f);
    EXPECT_NEAR(stand.head.y - stand.body.y, 0.64f, 1e-6f);
    EXPECT_NEAR(stand.head.x - stand.body.x, 0.008f * beta, 1e-6f);  // the nod, forward is +x
    EXPECT_NEAR(stand.right_hand.y - stand.body.y, 0.35f + 0.018f * beta, 1e-6f);  // the tool hand
    // Any phase above 0 selects the walk, even one this small. The breathing offset drops out, but
    // boots and hands must not jump: a swing of 0.088 sin(0.0001) stays below the tolerance of
    // 0.00001.
    const VillagerPose step = villager_pose({}, 0.0f, plain_gnome(1.0f, STYLE_SMITH), t, k, 1e-4f);
    EXPECT_NEAR(step.body.y, 0.0f, 1e-6f);  // the walking bob is 0 at the start of the stride
    EXPECT_NEAR(step.left_boot.x, stand.left_boot.x, 1e-5f);
    EXPECT_NEAR(step.left_hand.x, stand.left_hand.x, 1e-5f);
}

TEST(VillagerPose, Blink) {
    struct Case {
        float t, k;
        float factor;
    };
    // The rows fit a cycle of 3.7 starting at 0.53 k, with the lids moving during its first 0.16
    // as 1 − 0.85 sin(πx / 0.16). At x = 0.04 this gives about 0.40 and at x = 0.08 the smallest
    // value, 0.15. The row with k = −1 covers a negative offset.
    const Case cases[] = {
        {0.08f, 0.0f, 0.15f},           // mid-blink
        {2.72f, 2.0f, 0.15f},           // 1.06 + 2.72 = 3.78, 0.08 into the next cycle
        {0.61f, -1.0f, 0.15f},          // −0.53 + 0.61 = 0.08
        {0.04f, 0.0f, 1.0f - 0.85f * std::sin(PI / 4.0f)},
        {0.16f, 0.0f, 1.0f},            // the lids are open again
        {1.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f},             // the statue does not blink
    };
    for (const Case& c : cases)
        EXPECT_NEAR(villager_pose({}, 0.0f, plain_gnome(1.0f), c.t, c.k, 0.0f).blink, c.factor, 1e-4f)
            << c.t << " " << c.k;
}

TEST(VillagerPose, TheStatueStandsStill) {
    const Vec3 feet{5.0f, 1.0f, 5.0f};
    // The yaw is not 0, so the check also shows that turning the figure does not move its body off
    // the feet. With time, number and phase all 0 the results are compared exactly.
    const VillagerPose p = villager_pose(feet, 0.3f, plain_gnome(1.0f), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.breath, 0.0f);
    EXPECT_EQ(p.hat_sway, 0.0f);
    EXPECT_EQ(p.blink, 1.0f);
    expect_near(p.body, feet, 0.0f, "body");
}

TEST(Villager, ScaleZeroCollapsesOntoTheFeet) {
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    const Vec3 feet{3.0f, 4.0f, 5.0f};
    // An offset that is not multiplied by the scale would leave a vertex away from the feet. The
    // opaque batch is renewed for each style so that a failure names the right one.
    for (uint8_t style = 0; style <= 12; ++style) {
        opaque = make_mesh_batch(10);
        draw_villager(opaque, glow, feet, 0.4f, 0.5f, plain_gnome(0.0f, style), 1.0f, 2.0f, 0.5f, TEST_RIGHT, TEST_UP);
        for (const Vertex& v : all_vertices(opaque)) {
            ASSERT_NEAR(v.x, feet.x, 1e-5f) << int(style);
            ASSERT_NEAR(v.y, feet.y, 1e-5f) << int(style);
            ASSERT_NEAR(v.z, feet.z, 1e-5f) << int(style);
        }
    }
}

struct Drawn {
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
};

// With time and phase at 0, two calls differ through the look alone, which makes their vertex
// counts comparable.
Drawn draw_look(const VillagerLook& look) {
    Drawn d;
    draw_villager(d.opaque, d.glow, {}, 0.0f, 0.5f, look, 0.0f, 0.0f, 0.0f, TEST_RIGHT, TEST_UP);
    return d;
}

TEST(Villager, AStyleOutOfRangeAddsNothing) {
    for (uint8_t goblin : {0, 1}) {
        VillagerLook look = plain_gnome(1.0f);
        look.goblin = goblin;
        const Drawn plain = draw_look(look);
        // 13 is the first number past the last style, 12; 200 and 255 lie far outside. The count
        // must equal that of the plain figure with the same goblin flag.
        for (uint8_t style : {13, 200, 255}) {
            look.style = style;
            const Drawn d = draw_look(look);
            EXPECT_EQ(vertex_count(d.opaque), vertex_count(plain.opaque)) << int(style) << " goblin " << int(goblin);
            EXPECT_EQ(vertex_count(d.glow), 0u);
            // Its hat: the pointed hat's brim (hat × 0.7) for a gnome, the cap in the hat colour for a goblin.
            EXPECT_EQ(vertices_of_colour(d.opaque, scale_colour(look.hat, 0.7f)).empty(), goblin == 1);
            EXPECT_FALSE(vertices_of_colour(d.opaque, look.hat).empty());
        }
    }
}

TEST(Villager, HeadGearOfGoblinsAndGnomes) {
    const Colour straw{0.863f, 0.745f, 0.431f, 1.0f};
    const Colour baker{0.961f, 0.961f, 0.961f, 1.0f};
    const Colour helmet{0.667f, 0.690f, 0.745f, 1.0f};
    const Colour pack{0.667f, 0.510f, 0.275f, 1.0f};
    struct Case {
        uint8_t style, goblin;
        Colour shown;        // a part that must be there
        bool lens_sprites;   // goggles' lenses in the glow batch
        bool hat_brim;       // the pointed hat's brim
    };
    // The tinkerer rows show how the flag matters: both figures carry the pack, but only the gnome
    // has the goggles and the pointed hat. The farmer's straw replaces the pointed hat on a gnome,
    // so its brim must be missing.
    const Case cases[] = {
        {STYLE_FARMER, 1, straw, false, false},   {STYLE_FARMER, 0, straw, false, false},
        {STYLE_BAKER, 1, baker, false, false},    {STYLE_CAPTAIN, 1, helmet, false, false},
        {STYLE_TINKERER, 1, pack, false, false},  {STYLE_TINKERER, 0, pack, true, true},
        {STYLE_PLAIN, 0, GNOME_SKIN, false, true},
    };
    for (const Case& c : cases) {
        VillagerLook look = plain_gnome(1.0f, c.style);
        look.goblin = c.goblin;
        const Drawn d = draw_look(look);
        EXPECT_FALSE(vertices_of_colour(d.opaque, c.shown).empty()) << int(c.style) << " goblin " << int(c.goblin);
        size_t lenses = 0;
        // A lens is recognised by full blue together with an alpha of 0.7, and a pair of goggles
        // gives two.
        for (const Sprite& s : sprites_of(d.glow))
            if (s.b == 255 && s.a == colour_byte(0.7f)) ++lenses;
        EXPECT_EQ(lenses, c.lens_sprites ? 2u : 0u) << int(c.style) << " goblin " << int(c.goblin);
        EXPECT_EQ(!vertices_of_colour(d.opaque, scale_colour(look.hat, 0.7f)).empty(), c.hat_brim)
            << int(c.style) << " goblin " << int(c.goblin);
    }
}

// The smith's hammer and the captain's spear leave the metal surface on the
// head; the batch is plain afterwards and its moving value is its own again.
TEST(Villager, MaterialKeptForTheHeadOfTwoStyles) {
    const float metal_moving = float(SURFACE_METAL) + MOVING_SURFACE;
    struct Case {
        uint8_t style;
        float head_code;
    };
    for (Case c : {Case{STYLE_SMITH, metal_moving}, Case{STYLE_CAPTAIN, metal_moving}, Case{STYLE_PLAIN, MOVING_SURFACE},
                   Case{STYLE_DRINKER, MOVING_SURFACE}, Case{STYLE_TINKERER, MOVING_SURFACE}}) {
        Drawn d;
        // Both values start out unusual so that the end state tells them apart: the material 7 is
        // not brought back but ends at 0, while moving is restored to 4.
        d.opaque.moving = 4.0f;
        d.opaque.material = 7.0f;
        VillagerLook look = plain_gnome(1.0f, c.style);
        look.skin = {0.123f, 0.456f, 0.789f, 1.0f};  // a skin no other part has
        draw_villager(d.opaque, d.glow, {}, 0.0f, 0.5f, look, 0.0f, 0.0f, 0.0f, TEST_RIGHT, TEST_UP);
        float highest = -1.0f;
        // nw carries the surface code, with MOVING_SURFACE added for a figure. The skin colour may
        // occur on parts with a lower code, so the maximum is the one compared; −1 remains if no
        // skin was drawn.
        for (const Vertex& v : vertices_of_colour(d.opaque, look.skin)) highest = std::max(highest, v.nw);
        EXPECT_EQ(highest, c.head_code) << int(c.style);
        EXPECT_EQ(d.opaque.material, 0.0f);
        EXPECT_EQ(d.opaque.moving, 4.0f);
    }
}

TEST(Villager, TankardForStyles11And12) {
    const Colour foam{0.961f, 0.882f, 0.710f, 1.0f};
    // Runs one past the last style, so a style out of range is also shown to hold no tankard.
    for (uint8_t style = 0; style <= 13; ++style) {
        const Drawn d = draw_look(plain_gnome(1.0f, style));
        EXPECT_EQ(!vertices_of_colour(d.opaque, foam).empty(), style == 11 || style == 12) << int(style);
    }
}

TEST(Villager, ButtonsAndInnerEarsOnlyAboveDetail7) {
    const Colour button{0.702f, 0.553f, 0.314f, 1.0f};
    // 7 and 8 lie on either side of the limit, so moving it by one in either direction fails a
    // case.
    for (uint64_t detail : {7u, 8u}) {
        Drawn d;
        d.opaque.detail = detail;
        VillagerLook look = plain_gnome(1.0f);
        draw_villager(d.opaque, d.glow, {}, 0.0f, 0.5f, look, 0.0f, 0.0f, 0.0f, TEST_RIGHT, TEST_UP);
        EXPECT_EQ(vertices_of_colour(d.opaque, button).empty(), detail <= 7) << detail;
        look.goblin = 1;
        // A separate batch for the goblin, so that the gnome's vertices cannot count as inner
        // ears.
        Drawn g;
        g.opaque.detail = detail;
        draw_villager(g.opaque, g.glow, {}, 0.0f, 0.5f, look, 0.0f, 0.0f, 0.0f, TEST_RIGHT, TEST_UP);
        EXPECT_EQ(vertices_of_colour(g.opaque, scale_colour(look.skin, 0.6f)).empty(), detail <= 7) << detail;
    }
}

}  // namespace
