// The first-person parts: the arm's grip, the curved blade, the forge
// colours of the held weapons and the open book's frame and quads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/primitives.h"
#include "models/open_book.h"
#include "models/view_arm.h"
#include "models/view_items.h"
#include "tests/models/batch_probe.h"

namespace {

constexpr float DEG = 180.0f / HALF_TURN;

// The angle of point p around the grip axis, from r toward n, in degrees 0..360.
float grip_angle(const ViewHandFrame& f, Vec3 p, float along) {
    const Vec3 q = p - f.base - along * f.d;
    float a = std::atan2(dot(q, f.n), dot(q, f.r)) * DEG;
    return a < 0.0f ? a + 360.0f : a;
}

constexpr Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

}  // namespace

TEST(ViewArm, ClosedFingersWrapTheGripAtTheirJointAngles) {
    // A right hand holding a 0.0095 grip upright, the camera right along x.
    const ViewHandFrame f = view_hand_frame(Y, Vec3{0.3f, 1.0f, 0.2f}, Y, 1.0f, 0.0095f, X);
    EXPECT_NEAR(f.finger_radius, 0.0163f, 1e-6f);
    struct Case { int finger; float j1, j2, j3; };
    // Index: phalanges of 0.021, 0.014, 0.011 span about 80°, 51° and 39°.
    // Middle (1.06 long) and little (0.82) fingers differ from it.
    auto expected = [&](float lf) {
        float th = 48.0f, out[3];
        const float len[3] = {0.021f, 0.014f, 0.011f};
        for (int k = 0; k < 3; ++k) {
            th += 2.0f * std::asin(std::min(len[k] * lf / (2.0f * 0.0163f), 0.99f)) * DEG;
            out[k] = th;
        }
        return Case{0, out[0], out[1], out[2]};
    };
    const Case index = expected(1.0f);
    EXPECT_NEAR(index.j1, 128.2f, 0.3f);
    EXPECT_NEAR(index.j2, 179.3f, 0.3f);
    EXPECT_NEAR(index.j3, 218.5f, 0.3f);
    const float lengths[4] = {1.0f, 1.06f, 1.0f, 0.82f};
    for (int i = 0; i < 4; ++i) {
        const auto chain = view_finger_chain(f, i, 0.0f);
        const Case want = expected(lengths[i]);
        const float along = 0.0172f - 0.0115f * float(i);
        EXPECT_NEAR(grip_angle(f, chain[1], along), want.j1, 0.05f) << i;
        EXPECT_NEAR(grip_angle(f, chain[2], along), want.j2, 0.05f) << i;
        EXPECT_NEAR(grip_angle(f, chain[3], along), want.j3, 0.05f) << i;
        // Every joint lies on the finger circle around the grip.
        for (int k = 1; k < 4; ++k) {
            const Vec3 q = chain[size_t(k)] - f.base - along * f.d;
            EXPECT_NEAR(length(q), f.finger_radius, 1e-5f) << i << " joint " << k;
        }
    }
    // The little finger's joints differ from the index's (a shorter finger).
    EXPECT_GT(std::fabs(expected(0.82f).j3 - index.j3), 10.0f);
}

TEST(ViewArm, OpenFingersLeaveTheGripAlongThePalm) {
    const ViewHandFrame f = view_hand_frame(Y, Vec3{}, Y, 1.0f, 0.011f, X);
    for (int i = 0; i < 4; ++i) {
        const auto chain = view_finger_chain(f, i, 1.0f);
        const Vec3 first = normalize_or_zero(chain[1] - chain[0]);
        const float splay = 0.12f * (1.5f - float(i));  // ±0.18 and ±0.06 along d
        EXPECT_NEAR(dot(first, normalize_or_zero(f.a + splay * f.d)), 1.0f, 1e-5f) << i;
        // Each phalanx bends 0.24 toward −b from the one before.
        const Vec3 second = normalize_or_zero(chain[2] - chain[1]);
        EXPECT_NEAR(dot(second, normalize_or_zero(0.97f * first - 0.24f * f.b)), 1.0f, 1e-5f) << i;
        // Half open lies halfway between the curled and the open joint.
        const auto closed = view_finger_chain(f, i, 0.0f);
        const auto half = view_finger_chain(f, i, 0.5f);
        EXPECT_NEAR(length(half[3] - 0.5f * (closed[3] + chain[3])), 0.0f, 1e-6f);
    }
    // The open amount is clamped: beyond 1 is open.
    EXPECT_NEAR(length(view_finger_chain(f, 0, 3.0f)[3] - view_finger_chain(f, 0, 1.0f)[3]), 0.0f, 1e-7f);
}

TEST(ViewArm, LeftHandMirrorsTheRightInThePlaneOfGripAndNormal) {
    const Vec3 H{0, 1, 0};
    const ViewHandFrame right = view_hand_frame(Y, H, Y, 1.0f, 0.011f, X);
    const ViewHandFrame left = view_hand_frame(Y, H, Y, -1.0f, 0.011f, -X);
    EXPECT_NEAR(length(left.r + right.r), 0.0f, 1e-6f);  // r flips
    EXPECT_NEAR(length(left.n - right.n), 0.0f, 1e-6f);  // n keeps its direction
    const auto a = view_finger_chain(right, 2, 0.3f), b = view_finger_chain(left, 2, 0.3f);
    for (size_t k = 0; k < 4; ++k) {
        const Vec3 mirrored = a[k] - 2.0f * dot(a[k] - H, right.r) * right.r;
        EXPECT_NEAR(length(mirrored - b[k]), 0.0f, 1e-5f) << k;
    }
}

TEST(ViewArm, ReferenceAlongTheGripFallsBackToTheUpVector) {
    // The reference right nearly along the grip: −up stands in for it.
    const ViewHandFrame f = view_hand_frame(Y, Vec3{}, X, 1.0f, 0.011f, normalize_or_zero(Vec3{1, 0, 0.2f}));
    EXPECT_NEAR(length(f.r - (-Y)), 0.0f, 1e-6f);
    MeshBatch b = make_mesh_batch(10);
    draw_view_arm(Y, b, Vec3{}, X, Vec3{-0.3f, -0.1f, 0}, 1.0f, 0.5f, 0.011f, X);
    for (const Vertex& v : all_vertices(b)) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(CurvedBlade, ThirtyTwoQuadsAndAStraightBladeAtZeroBend) {
    struct Case { float bend; };
    for (Case c : {Case{0.0f}, Case{0.12f}, Case{-0.07f}}) {
        MeshBatch b = make_mesh_batch(10);
        const float len = 0.36f, w = 0.021f, h = 0.0065f;
        add_curved_blade(b, Vec3{}, Y, X, Z, len, w, h, c.bend, forge_colour(0), 0.06f);
        const std::vector<Vertex> vs = all_vertices(b);
        ASSERT_EQ(vs.size(), size_t(4 * CURVED_BLADE_QUADS)) << c.bend;
        float max_side = -1, min_side = 1;
        for (const Vertex& v : vs) {
            EXPECT_FLOAT_EQ(v.nw, SURFACE_METAL);
            // Off the centre line (x = bend·len·t² along W) by at most the width.
            const float t = v.y / len;
            const float off = v.x - c.bend * len * t * t;
            max_side = std::max(max_side, off);
            min_side = std::min(min_side, off);
        }
        EXPECT_NEAR(max_side, w, 1e-6f) << c.bend;
        EXPECT_NEAR(min_side, -w, 1e-6f) << c.bend;
        // The tip: both width corners on the centre line, a short edge 0.6 h long across T.
        float tip_lo = 1, tip_hi = -1;
        const Vec3 tip_centre{c.bend * len, len, 0};
        for (const Vertex& v : vs)
            if (std::fabs(v.y - len) < 1e-6f) {
                EXPECT_NEAR(v.x, tip_centre.x, 1e-6f);
                tip_lo = std::min(tip_lo, v.z), tip_hi = std::max(tip_hi, v.z);
            }
        EXPECT_NEAR(tip_hi - tip_lo, 0.6f * h, 1e-6f) << c.bend;
    }
    // The bend goes toward +W for a positive bend, −W for a negative one.
    MeshBatch up = make_mesh_batch(10), down = make_mesh_batch(10);
    add_curved_blade(up, Vec3{}, Y, X, Z, 0.2f, 0.02f, 0.005f, 0.1f, forge_colour(0), 0);
    add_curved_blade(down, Vec3{}, Y, X, Z, 0.2f, 0.02f, 0.005f, -0.1f, forge_colour(0), 0);
    EXPECT_GT(centroid(all_vertices(up)).x, 0.005f);
    EXPECT_LT(centroid(all_vertices(down)).x, -0.005f);
}

TEST(CurvedBlade, NormalsPointAwayFromTheBladesCore) {
    MeshBatch b = make_mesh_batch(10);
    add_curved_blade(b, Vec3{}, Y, X, Z, 0.3f, 0.02f, 0.006f, 0.0f, forge_colour(1), 0.0f);
    for (const Vertex& v : all_vertices(b)) {
        const Vec3 out{v.x, 0, v.z};  // from the centre line of a straight blade
        EXPECT_GE(dot(Vec3{v.nx, v.ny, v.nz}, out), -1e-7f);
    }
}

TEST(HeldItems, ForgeColourByLevelAndTheFangsSteel) {
    struct Case { uint64_t level; Colour colour; };
    const Case cases[] = {
        {0, {0.698f, 0.722f, 0.776f, 1}}, {1, {0.808f, 0.831f, 0.894f, 1}}, {2, {0.588f, 0.839f, 0.729f, 1}},
        {3, {0.769f, 0.690f, 1.0f, 1}},   {4, {0.769f, 0.690f, 1.0f, 1}},   {255, {0.769f, 0.690f, 1.0f, 1}},
    };
    for (const Case& c : cases) {
        const Colour got = forge_colour(c.level);
        EXPECT_FLOAT_EQ(got.r, c.colour.r) << c.level;
        EXPECT_FLOAT_EQ(got.g, c.colour.g) << c.level;
        EXPECT_FLOAT_EQ(got.b, c.colour.b) << c.level;
    }
    // Each weapon by forge level: the blade in the forge colour, except the
    // right-hand fang (fang steel at every level) and the Moonblade.
    for (uint64_t weapon = 0; weapon < 5; ++weapon)
        for (uint64_t level = 0; level < 4; ++level) {
            MeshBatch b = make_mesh_batch(10), glow = make_mesh_batch(10);
            draw_view_weapon(b, glow, weapon, forge_colour(level), Vec3{}, Y, X, Z, X, Y);
            const bool forged = weapon != 2 && weapon != 4;
            EXPECT_EQ(!vertices_of_colour(b, forge_colour(level)).empty(), forged) << weapon << " " << level;
            if (weapon == 2) {
                EXPECT_FALSE(vertices_of_colour(b, fang_steel_colour()).empty()) << level;
            }
            EXPECT_EQ(vertex_count(glow) > 0, weapon == 4) << weapon;  // the Moonblade's glow
        }
    // The left fang follows the forge level.
    for (uint64_t level = 0; level < 4; ++level) {
        MeshBatch b = make_mesh_batch(10);
        draw_view_left_fang(b, Vec3{}, Y, forge_colour(level), X, Y);
        EXPECT_EQ(vertices_of_colour(b, forge_colour(level)).size(), size_t(4 * CURVED_BLADE_QUADS)) << level;
        EXPECT_TRUE(vertices_of_colour(b, fang_steel_colour()).empty());
    }
}

TEST(HeldItems, WandCrystalTakesTheSpellColour) {
    MeshBatch b = make_mesh_batch(10);
    const Colour tip{0.2f, 0.9f, 0.4f, 1};
    draw_view_wand(b, Vec3{}, Y, tip);
    const auto crystal = vertices_of_colour(b, tip);
    ASSERT_FALSE(crystal.empty());
    for (const Vertex& v : crystal) EXPECT_GE(v.y, 0.224f - 1e-5f);  // from 0.011 below the tip up
}

TEST(OpenBook, PagesFormAShallowVAndQuadsFollowTheBox) {
    OpenBookView view;
    view.hand = Vec3{0, 1, 0};
    view.forward = Z;
    view.right = -X;  // looking along +z with y up: right is −x
    view.up = Y;
    view.screen_w = 1280;
    view.screen_h = 720;
    const OpenBookFrame f = open_book_frame(view);
    // The page normal points back toward the eye (−F side).
    EXPECT_LT(dot(f.normal, view.forward), 0.0f);
    // Spine at u 0.5; the outer edges 0.192 out and 0.02 above it.
    const Vec3 spine = book_page_point(f, 0.5f, 160);
    EXPECT_NEAR(length(spine - f.spine), 0.0f, 1e-6f);
    const Vec3 left = book_page_point(f, 0.0f, 160), right = book_page_point(f, 1.0f, 160);
    EXPECT_NEAR(dot(left - spine, f.normal), 0.02f, 1e-6f);
    EXPECT_NEAR(dot(right - spine, f.normal), 0.02f, 1e-6f);
    EXPECT_NEAR(dot(right - spine, view.right), 0.192f, 1e-6f);
    EXPECT_NEAR(dot(left - spine, view.right), -0.192f, 1e-6f);
    // Top row above the bottom row by two half heights.
    EXPECT_NEAR(length(book_page_point(f, 0.25f, 0) - book_page_point(f, 0.25f, 320)), 0.212f, 1e-6f);

    // Project with an identity matrix: clip = world, so screen x = (x/w·0.5+0.5)·W.
    MeshBatch b = make_mesh_batch(10);
    BookPageMesh pages;
    BookEntryQuads quads{};
    draw_open_book(b, view, pages, quads);
    const Vec3 corner = book_page_point(f, (320.0f + 297.0f) / 640.0f, 32.0f + 103.0f);  // box 2, corner 2
    EXPECT_NEAR(quads[2][2].x, (corner.x * 0.5f + 0.5f) * 1280.0f, 1e-3f);
    EXPECT_NEAR(quads[2][2].y, (0.5f - corner.y * 0.5f) * 720.0f, 1e-3f);
    // The page mesh: texture u runs 0 to 1 across, v 1 at the top.
    EXPECT_FLOAT_EQ(pages.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(pages.vertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(pages.vertices[6].u, 1.0f);
    EXPECT_FLOAT_EQ(pages.vertices[6].v, 0.0f);
    EXPECT_EQ(pages.indices[11], 7);
}

TEST(OpenBook, TurningPageSwingsFromRightToLeft) {
    OpenBookView view;
    view.hand = Vec3{};
    view.forward = Z;
    view.right = -X;
    view.up = Y;
    struct Case { float timer; float along_right; float along_normal; };
    // 0.25: flat over the right page; 0.125: upright; just above 0: flat over the left.
    for (Case c : {Case{0.25f, 0.184f, 0.0f}, Case{0.125f, 0.0f, 0.184f}, Case{1e-6f, -0.184f, 0.0f}}) {
        view.page_turn = c.timer;
        MeshBatch b = make_mesh_batch(10);
        BookPageMesh pages;
        BookEntryQuads quads{};
        draw_open_book(b, view, pages, quads);
        const OpenBookFrame f = open_book_frame(view);
        const auto vs = vertices_of_colour(b, Colour{0.804f, 0.682f, 0.514f, 1});
        ASSERT_EQ(vs.size(), 4u) << c.timer;
        const Vec3 out = Vec3{vs[2].x, vs[2].y, vs[2].z} - Vec3{vs[1].x, vs[1].y, vs[1].z};
        EXPECT_NEAR(dot(out, f.right), c.along_right, 1e-4f) << c.timer;
        EXPECT_NEAR(dot(out, f.normal), c.along_normal, 1e-4f) << c.timer;
    }
    view.page_turn = 0.0f;
    MeshBatch b = make_mesh_batch(10);
    BookPageMesh pages;
    BookEntryQuads quads{};
    draw_open_book(b, view, pages, quads);
    EXPECT_TRUE(vertices_of_colour(b, Colour{0.804f, 0.682f, 0.514f, 1}).empty());
}
