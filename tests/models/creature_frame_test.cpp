// The creature model frame: heights, detail, batch state, shadow disc, pose,
// lean, the fall and corrupt creatures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "tests/models/creature_test_support.h"

namespace {

// Counts the finished meshes as well as the open part, since a detailed model may not fit into one
// mesh.
size_t total_vertices(const MeshBatch& b) {
    size_t n = b.vertices.size();
    for (const FinishedMesh& m : b.meshes) n += m.vertices.size();
    return n;
}

// Visits the finished meshes first and the open part last, so a check made through it covers a
// model wherever the batch's limits split it.
template <typename F>
void for_each_vertex(const MeshBatch& b, F f) {
    for (const FinishedMesh& m : b.meshes)
        for (const Vertex& v : m.vertices) f(v);
    for (const Vertex& v : b.vertices) f(v);
}

// Looks at every float of a vertex that drawing computes: position, u and v, normal and surface
// code. The colour is left out because its components are bytes and cannot be NaN.
bool all_finite(const MeshBatch& b) {
    bool ok = true;
    for_each_vertex(b, [&](const Vertex& v) {
        for (float x : {v.x, v.y, v.z, v.u, v.v, v.nx, v.ny, v.nz, v.nw})
            if (!std::isfinite(x)) ok = false;
    });
    return ok;
}

// The height under test is what draw_at returns. An elite that grows does so by 1.25, as in 1.17 ×
// 1.25 = 1.4625 for the Hollow and 1.85 × 1.25 = 2.3125 for the Brute. The two corpse rows fit a
// factor of 1 − 0.7 × fall: 1.17 × 0.3 = 0.351 lying, 2.05 × 0.65 = 1.3325 half fallen.
TEST(CreatureFrame, HeightsOfStandingAndPosedCreatures) {
    struct Case {
        const char* what;
        uint8_t kind;
        bool elite;
        float windup, swing;
        uint8_t state;
        float state_time;
        float fall;
        float height;
    };
    // The striking rows leave the swing at 0 and set state_time to 1, because in that state the
    // strike follows the time and not the swing, as the pose test below shows.
    const Case cases[] = {
        {"Hollow at rest", CREATURE_HOLLOW, false, 0, 0, CREATURE_CHASE, 0, 0, 1.17f},
        {"elite Hollow", CREATURE_HOLLOW, true, 0, 0, CREATURE_CHASE, 0, 0, 1.4625f},
        {"Hollow winding up keeps its height", CREATURE_HOLLOW, false, 1, 0, CREATURE_WINDUP, 0, 0, 1.17f},
        {"Skeletal Archer", CREATURE_SKELETAL_ARCHER, false, 0, 0, CREATURE_CHASE, 0, 0, 1.17f},
        {"Skeleton Knight", CREATURE_SKELETON_KNIGHT, false, 0, 0, CREATURE_CHASE, 0, 0, 2.05f},
        {"elite Skeleton Knight does not grow taller", CREATURE_SKELETON_KNIGHT, true, 0, 0, CREATURE_CHASE, 0, 0, 2.05f},
        {"Knight wound up", CREATURE_SKELETON_KNIGHT, false, 1, 0, CREATURE_WINDUP, 0, 0, 1.91f},
        {"Knight striking", CREATURE_SKELETON_KNIGHT, false, 0, 0, CREATURE_STRIKE, 1.0f, 0, 1.85f},
        {"Wraith at rest", CREATURE_WRAITH, false, 0, 0, CREATURE_CHASE, 0, 0, 1.67f},
        {"Wraith wound up rises", CREATURE_WRAITH, false, 1, 0, CREATURE_WINDUP, 0, 0, 1.89f},
        {"Crawler", CREATURE_CRAWLER, false, 0, 0, CREATURE_CHASE, 0, 0, 0.34f},
        {"Crawler striking rises", CREATURE_CRAWLER, false, 0, 0, CREATURE_STRIKE, 1.0f, 0, 0.68f},
        {"Brute", CREATURE_BRUTE, false, 0, 0, CREATURE_CHASE, 0, 0, 1.85f},
        {"elite Brute grows", CREATURE_BRUTE, true, 0, 0, CREATURE_CHASE, 0, 0, 2.3125f},
        {"Brute wound up keeps its height", CREATURE_BRUTE, false, 1, 0, CREATURE_WINDUP, 0, 0, 1.85f},
        {"Cultist", CREATURE_CULTIST, false, 0, 0, CREATURE_CHASE, 0, 0, 1.17f},
        {"elite Cultist", CREATURE_CULTIST, true, 0, 0, CREATURE_CHASE, 0, 0, 1.4625f},
        {"Bell Warden", CREATURE_BELL_WARDEN, false, 0, 0, CREATURE_CHASE, 0, 0, 2.85f},
        {"elite Bell Warden the same size", CREATURE_BELL_WARDEN, true, 0, 0, CREATURE_CHASE, 0, 0, 2.85f},
        {"Hollow King at rest", CREATURE_HOLLOW_KING, false, 0, 0, CREATURE_CHASE, 0, 0, 2.48f},
        {"elite Hollow King the same size", CREATURE_HOLLOW_KING, true, 0, 0, CREATURE_CHASE, 0, 0, 2.48f},
        {"Hollow King wound up rises", CREATURE_HOLLOW_KING, false, 1, 0, CREATURE_WINDUP, 0, 0, 2.76f},
        {"Gnome Witch", CREATURE_GNOME_WITCH, false, 0, 0, CREATURE_CHASE, 0, 0, 1.70f},
        {"elite Gnome Witch, height not scaled", CREATURE_GNOME_WITCH, true, 0, 0, CREATURE_CHASE, 0, 0, 1.70f},
        {"Gnome Witch wound up crouches", CREATURE_GNOME_WITCH, false, 1, 0, CREATURE_WINDUP, 0, 0, 1.65f},
        {"Bone Spider", CREATURE_BONE_SPIDER, false, 0, 0, CREATURE_CHASE, 0, 0, 0.58f},
        {"Bone Spider striking rises", CREATURE_BONE_SPIDER, false, 0, 0, CREATURE_STRIKE, 1.0f, 0, 0.88f},
        {"Spirit Wolf", CREATURE_SPIRIT_WOLF, false, 0, 0, CREATURE_CHASE, 0, 0, 1.0f},
        {"elite Spirit Wolf, height not scaled", CREATURE_SPIRIT_WOLF, true, 0, 0, CREATURE_CHASE, 0, 0, 1.0f},
        {"Spirit Wolf wound up crouches", CREATURE_SPIRIT_WOLF, false, 1, 0, CREATURE_WINDUP, 0, 0, 0.88f},
        {"Hollow corpse lying", CREATURE_HOLLOW, false, 0, 0, CREATURE_RECOVER, 2.0f, 1.0f, 0.351f},
        {"Knight corpse half fallen", CREATURE_SKELETON_KNIGHT, false, 0, 0, CREATURE_RECOVER, 2.0f, 0.5f, 1.3325f},
    };
    for (const Case& k : cases) {
        // A fresh pair for each case, so that nothing carries over from the creature drawn before.
        BatchPair b;
        Creature c = standing_creature(k.kind, k.elite);
        c.windup_pose = k.windup;
        c.lunge_pose = k.swing;
        c.state = k.state;
        c.state_time = k.state_time;
        EXPECT_NEAR(draw_at(b, c, {3, 1, 4}, 5.0f, k.fall), k.height, 1e-4f) << k.what;
    }
}

TEST(CreatureFrame, BatchStateIsRestoredAfterEveryKindAtEveryDistance) {
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind) {
        // One distance from each detail step: below 7, between 7 and 15, and beyond 15.
        for (float distance : {2.0f, 10.0f, 30.0f}) {
            BatchPair b;
            // None of these is the value expected afterwards. Drawing must leave the opaque batch
            // at the fixed state 10, 0, 0, not put back what it found; code that draws after a
            // creature can count on that state.
            b.opaque.detail = 3;
            b.opaque.material = 9.0f;
            b.opaque.moving = 5.0f;
            b.glow.moving = 2.0f;
            draw_at(b, standing_creature(kind), {0, 0, 0}, distance);
            EXPECT_EQ(b.opaque.detail, 10u) << int(kind);
            EXPECT_EQ(b.opaque.material, 0.0f) << int(kind);
            EXPECT_EQ(b.opaque.moving, 0.0f) << int(kind);
            EXPECT_EQ(b.glow.moving, 2.0f) << "the glow batch is not touched";
            // Every opaque vertex was built as a moving body.
            size_t still = 0;
            // A surface code below MOVING_SURFACE marks a vertex built without the moving flag.
            // One such vertex is enough to show that some part was drawn before the flag was set
            // or after it was cleared.
            for_each_vertex(b.opaque, [&](const Vertex& v) { still += v.nw < MOVING_SURFACE ? 1 : 0; });
            EXPECT_EQ(still, 0u) << int(kind);
            EXPECT_GT(total_vertices(b.opaque), 0u) << int(kind);
        }
    }
}

TEST(CreatureFrame, DetailStepsAtSevenAndFifteen) {
    const struct {
        float distance;
        uint64_t detail;
    } cases[] = {{0.0f, 10}, {6.99f, 10}, {7.0f, 7}, {14.99f, 7}, {15.0f, 5}, {80.0f, 5}};
    // Each limit belongs to the coarser step: at exactly 7 the detail is already 7, and at exactly
    // 15 it is 5.
    for (const auto& k : cases) EXPECT_EQ(model_detail(k.distance), k.detail) << k.distance;

    // Between 14.99 and 15 only the detail changes for the Knight (its
    // smaller parts go at 7 and 13), so the model must shrink.
    BatchPair mid, far;
    // Two batches, because the finer and the coarser model have to be counted separately.
    draw_at(mid, standing_creature(CREATURE_SKELETON_KNIGHT), {}, 14.99f);
    draw_at(far, standing_creature(CREATURE_SKELETON_KNIGHT), {}, 15.0f);
    EXPECT_GT(total_vertices(mid.opaque), total_vertices(far.opaque));
}

// The alpha falls with the fall as 0.42 × (1 − 0.5 × fall), so half fallen gives 0.42 × 0.75 =
// 0.315. The byte is cut off, not rounded: 53.55 becomes 53.
TEST(CreatureFrame, ShadowDiscAlphaSizeAndKindsWithout) {
    const struct {
        uint8_t kind;
        float fall;
        bool disc;
        uint8_t alpha;
    } cases[] = {
        {CREATURE_HOLLOW, 0.0f, true, 107},   // 0.42 × 255 = 107.1
        {CREATURE_HOLLOW, 1.0f, true, 53},    // 0.21 × 255 = 53.55
        {CREATURE_CRAWLER, 0.5f, true, 80},   // 0.315 × 255 = 80.3
        {CREATURE_WRAITH, 0.0f, false, 0},
        {CREATURE_HOLLOW_KING, 0.0f, false, 0},
        {CREATURE_SPIRIT_WOLF, 0.0f, false, 0},
        {CREATURE_BELL_WARDEN, 0.0f, true, 107},
    };
    for (const auto& k : cases) {
        BatchPair b;
        Creature c = standing_creature(k.kind);
        c.radius = 0.4f;
        c.state = CREATURE_RECOVER;
        draw_at(b, c, {2, 1, 3}, 5.0f, k.fall);
        // Kinds without a disc must also put at least one sprite into the glow batch, or the
        // colour check below would have nothing to look at.
        ASSERT_GE(b.glow.vertices.size(), 4u);
        // The disc is expected as the first thing in the glow batch. For the kinds without one,
        // the first sprite is some other glow and must not be pure black.
        const Vertex& v0 = b.glow.vertices[0];
        const bool black_disc = v0.r == 0 && v0.g == 0 && v0.b == 0;
        EXPECT_EQ(black_disc, k.disc) << int(k.kind);
        // The alpha in these rows is a filler, as there is no disc to compare it with.
        if (!k.disc) continue;
        EXPECT_EQ(v0.a, k.alpha) << int(k.kind);
        // Flat on the ground 0.025 up, 0.6 (1.5 × radius) from the centre.
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = b.glow.vertices[size_t(i)];
            EXPECT_NEAR(v.y, 1.025f, 1e-5f);
            EXPECT_NEAR(std::fabs(v.x - 2.0f), 0.6f, 1e-5f);
            EXPECT_NEAR(std::fabs(v.z - 3.0f), 0.6f, 1e-5f);
        }
    }
}

// The recoil values follow 1 − (3x² − 2x³) with x = t / 0.42: at 0.21 s x is 0.5 and the recoil
// 0.5, at 0.047 s x is 0.112 and the recoil 0.965. It belongs to the recover state alone; striking
// and chasing give 0.
TEST(CreatureFrame, PoseValuesOfReleaseStrikeAndRecovery) {
    const struct {
        const char* what;
        uint8_t kind, state;
        float windup, swing, hurt, t;
        float strike, recoil;
    } cases[] = {
        {"archer release at t = 0", CREATURE_SKELETAL_ARCHER, CREATURE_RECOVER, 0.5f, 0.3f, 0.0f, 0.0f, 0.42088f, 1.0f},
        {"archer release peak", CREATURE_SKELETAL_ARCHER, CREATURE_RECOVER, 0.5f, 0.3f, 0.0f, 0.047f, 1.0f, 0.96523f},
        {"archer release faded", CREATURE_SKELETAL_ARCHER, CREATURE_RECOVER, 0.5f, 0.3f, 0.0f, 0.31f, 0.0f, 0.16985f},
        {"hurt archer takes its swing", CREATURE_SKELETAL_ARCHER, CREATURE_RECOVER, 0.5f, 0.3f, 0.05f, 0.0f, 0.3f, 1.0f},
        {"low wind-up is no release", CREATURE_SKELETAL_ARCHER, CREATURE_RECOVER, 0.12f, 0.3f, 0.0f, 0.0f, 0.3f, 1.0f},
        {"a Hollow never releases", CREATURE_HOLLOW, CREATURE_RECOVER, 0.5f, 0.3f, 0.0f, 0.0f, 0.3f, 1.0f},
        {"strike at t = 0", CREATURE_HOLLOW, CREATURE_STRIKE, 0.0f, 0.7f, 0.0f, 0.0f, 0.12262f, 0.0f},
        {"strike at 0.06 s", CREATURE_HOLLOW, CREATURE_STRIKE, 0.0f, 0.7f, 0.0f, 0.06f, 0.63898f, 0.0f},
        {"chasing", CREATURE_HOLLOW, CREATURE_CHASE, 0.2f, 0.4f, 0.0f, 3.0f, 0.4f, 0.0f},
        {"recovering at 0.21 s", CREATURE_HOLLOW, CREATURE_RECOVER, 0.0f, 0.4f, 0.0f, 0.21f, 0.4f, 0.5f},
    };
    for (const auto& k : cases) {
        Creature c = standing_creature(k.kind);
        c.state = k.state;
        c.windup_pose = k.windup;
        c.lunge_pose = k.swing;
        c.hurt = k.hurt;
        c.state_time = k.t;
        // The pose is asked for directly, without drawing, so both values can be checked as
        // numbers and not through the geometry.
        const CreaturePose p = pose_of(c, 0.0f, 0.0f);
        EXPECT_NEAR(p.strike, k.strike, 2e-4f) << k.what;
        EXPECT_NEAR(p.recoil, k.recoil, 2e-4f) << k.what;
    }
}

// The colour moves toward white by hurt / 0.12, held between 0 and 1. At 0.06 that is half way:
// 0.4 + 0.6 × 0.5 = 0.7 for red and 0.2 + 0.8 × 0.5 = 0.6 for green. A negative timer leaves the
// colour as it is, and a long one stops at white.
TEST(CreatureFrame, HurtFlashWhitensByTheTimer) {
    MeshBatch a = make_mesh_batch(10), g = make_mesh_batch(10);
    ModelFrame f{.batch = a, .glow = g, .origin = {}, .forward = {}, .move_dir = {}, .lean = {}, .side = {}, .cam_right = {}, .cam_up = {}};
    const struct {
        float hurt;
        Colour out;
    } cases[] = {{0.06f, {0.7f, 0.6f, 0.6f, 1}}, {0.12f, {1, 1, 1, 1}}, {0.5f, {1, 1, 1, 1}},
                 {0.0f, {0.4f, 0.2f, 0.2f, 1}}, {-0.3f, {0.4f, 0.2f, 0.2f, 1}}, {0.03f, {0.55f, 0.4f, 0.4f, 1}}};
    for (const auto& k : cases) {
        f.hurt = k.hurt;
        // The input alpha of 0.3 is there to show that the result is opaque whatever came in.
        const Colour c = hurt_flash(f, Colour{0.4f, 0.2f, 0.2f, 0.3f});
        EXPECT_NEAR(c.r, k.out.r, 1e-6f) << k.hurt;
        EXPECT_NEAR(c.g, k.out.g, 1e-6f) << k.hurt;
        EXPECT_NEAR(c.b, k.out.b, 1e-6f) << k.hurt;
        EXPECT_EQ(c.a, 1.0f);
    }
}

// Each expected value is origin + scale × the model point along side, up and forward. The side
// vector is (−1, 0, 0), so a positive model x moves the point toward negative world x.
TEST(CreatureFrame, FramePointTiltsBackFloorsAndLeansAboveTheHips) {
    MeshBatch a = make_mesh_batch(10), g = make_mesh_batch(10);
    ModelFrame f{.batch = a,
                 .glow = g,
                 .origin = {1, 2, 3},
                 .forward = {0, 0, 1},
                 .move_dir = {0, 0, 1},
                 .lean = {},
                 .side = {-1, 0, 0},
                 .cam_right = {},
                 .cam_up = {}};
    // A scale other than 1 makes a forgotten factor visible: the floor lies 0.03 × 2 = 0.06 above
    // the origin's y of 2, so at 2.06.
    f.scale = 2.0f;
    // Lying (tilt 1.45 rad): straight up goes against the facing, and no
    // point comes below 0.03 × scale.
    f.tilt_sin = std::sin(1.45f);
    f.tilt_cos = std::cos(1.45f);
    const Vec3 head = frame_point(f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(head.z, 3.0f - 2.0f * std::sin(1.45f), 1e-5f);
    EXPECT_NEAR(head.y, 2.0f + 2.0f * std::cos(1.45f), 1e-5f);
    for (float z : {-0.5f, -0.2f, 0.0f, 0.3f})
        for (float y : {0.0f, 0.5f, 1.5f}) EXPECT_GE(frame_point(f, 0.2f, y, z).y, 2.0f + 0.06f - 1e-6f);
    // With tilt 1.45 this point would come out at y = −0.99 before scaling, deep under the ground,
    // so it is lifted to the floor height.
    const Vec3 toe = frame_point(f, 0.0f, 0.0f, -1.0f);  // y·cos + z·sin < 0: floored
    EXPECT_NEAR(toe.y, 2.06f, 1e-6f);
    // Upright with a lean: nothing below 0.4 leans; above, by (y − 0.4).
    f.tilt_sin = 0.0f;
    f.tilt_cos = 1.0f;
    f.lean = {0.1f, 0, 0};
    EXPECT_NEAR(frame_point(f, 0.0f, 0.3f, 0.0f).x, 1.0f, 1e-6f);
    EXPECT_NEAR(frame_point(f, 0.0f, 1.4f, 0.0f).x, 1.0f + 2.0f * 0.1f * 1.0f, 1e-6f);
    // x is 1 − 2 × 0.5 = 0 from the side offset, plus 2 × 0.1 × (1.4 − 0.4) = 0.2 from the lean.
    // The lean acts on the height alone, so z stays 3 + 2 × 0.25.
    EXPECT_NEAR(frame_point(f, 0.5f, 1.4f, 0.25f).x, 1.0f - 1.0f + 0.2f, 1e-6f);
    EXPECT_NEAR(frame_point(f, 0.5f, 1.4f, 0.25f).z, 3.5f, 1e-6f);
}

// The midpoint of the Hollow's two eyes, the last four sprites of its glow.
Vec3 hollow_eyes(const Creature& c) {
    // The two offsets are vertex numbers, four to a sprite: 16 and 8 before the end are the first
    // vertices of the first and third of those sprites, one for each eye. A sprite added after the
    // eyes would break this.
    BatchPair b;
    draw_at(b, c, {0, 0, 0}, 5.0f);
    const size_t n = b.glow.vertices.size();
    return (sprite_centre(b.glow, n - 16) + sprite_centre(b.glow, n - 8)) * 0.5f;
}

// Measures the lean by how far the eyes move against the same creature upright. Without a usable
// velocity it leans along its facing, which is +z here; with one it leans along the movement, even
// when that is sideways.
TEST(CreatureFrame, LeanFollowsTheVelocityOrElseTheFacing) {
    Creature still = standing_creature(CREATURE_HOLLOW);
    still.walk_phase = HALF_TURN / 4.0f;  // no leg bob at this phase
    // The reference for all the comparisons below, taken with the same walk phase so that only the
    // lean differs.
    const Vec3 upright = hollow_eyes(still);
    // Lean = 0.11 × A along the direction, × (1.745 − 0.4) × scale 0.6.
    const float lean = 0.11f * 1.0f * 1.345f * 0.6f;
    Creature walking_still = still;
    // A full walk amount but no velocity: this is the case that falls back to the facing.
    walking_still.walk_blend = 1.0f;
    const Vec3 a = hollow_eyes(walking_still);
    EXPECT_NEAR(a.x - upright.x, 0.0f, 1e-4f);
    EXPECT_NEAR(a.z - upright.z, lean, 1e-4f);
    Creature sidestep = walking_still;
    // Movement along +x while the creature still faces +z, so the whole shift must go from z to x.
    sidestep.walk_vel = {2.0f, 0.0f};
    const Vec3 b = hollow_eyes(sidestep);
    EXPECT_NEAR(b.x - upright.x, lean, 1e-4f);
    EXPECT_NEAR(b.z - upright.z, 0.0f, 1e-4f);
    Creature slow = walking_still;
    slow.walk_vel = {0.07f, 0.07f};  // speed² 0.0098: standing still
    const Vec3 s = hollow_eyes(slow);
    EXPECT_NEAR(s.z - upright.z, lean, 1e-4f);
    // A lying corpse has no lean at all: the walk amount goes with the fall.
    BatchPair lying_walk, lying_still;
    draw_at(lying_walk, sidestep, {}, 5.0f, 1.0f);
    Creature lying = still;
    draw_at(lying_still, lying, {}, 5.0f, 1.0f);
    // The same n is used for both batches below, so the counts have to agree first.
    ASSERT_EQ(lying_walk.glow.vertices.size(), lying_still.glow.vertices.size());
    const size_t n = lying_walk.glow.vertices.size();
    EXPECT_NEAR(sprite_centre(lying_walk.glow, n - 4).x, sprite_centre(lying_still.glow, n - 4).x, 1e-5f);
}

// The ground lies at y = 5 and not at 0, so a floor applied to world heights instead of heights
// above the creature's feet would fail here.
TEST(CreatureFrame, ALyingCorpseStaysAboveTheGround) {
    for (uint8_t kind : {CREATURE_HOLLOW, CREATURE_SKELETAL_ARCHER, CREATURE_SKELETON_KNIGHT, CREATURE_CRAWLER}) {
        BatchPair b;
        Creature c = standing_creature(kind);
        c.state = CREATURE_RECOVER;
        c.state_time = 1.0f;
        draw_at(b, c, {0, 5, 0}, 3.0f, 1.0f);
        // Every part's anchor is at least 0.03 × scale up; radii reach lower
        // but the biggest body parts are under 0.3 × scale thick.
        float lowest = 1e9f, highest = -1e9f;
        // The eyes and the shadow disc go into the glow batch and are not measured; only the solid
        // body counts.
        for_each_vertex(b.opaque, [&](const Vertex& v) {
            lowest = std::fmin(lowest, v.y);
            highest = std::fmax(highest, v.y);
        });
        EXPECT_GT(lowest, 5.0f - 0.3f) << int(kind);
        // Lying, not standing: the top of a body that stood upright is far
        // below its standing height (the Crawler lies on its back, head up).
        if (kind != CREATURE_CRAWLER) {
            EXPECT_LT(highest - 5.0f, 0.5f * CREATURE_MODEL_ROWS[kind].rest_height) << int(kind);
        }
    }
}

// Puts each bad value into one field at a time and then into all of them, for every kind. The
// height returned and every vertex in both batches must stay finite, since one NaN in a pose would
// spread to all the points computed from it.
TEST(CreatureFrame, CorruptCreaturesNeverGiveNaNVertices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite, but close to the float limit of about 3.4e38: squaring or doubling it overflows to
    // infinity. A check for finite input alone would let it through and still end in NaN.
    const float huge = 3.0e38f;
    struct Corruption {
        const char* what;
        // The entries without captures turn into plain function pointers; a lambda that captured
        // something would not fit here.
        void (*apply)(Creature&, float);
    };
    const Corruption corruptions[] = {
        {"facing", [](Creature& c, float v) { c.look = {v, v}; }},
        {"aim", [](Creature& c, float v) { c.aim = {v, 0.5f}; }},
        {"velocity", [](Creature& c, float v) { c.walk_vel = {v, -v}; }},
        {"radius", [](Creature& c, float v) { c.radius = v; }},
        {"hurt", [](Creature& c, float v) { c.hurt = v; }},
        {"idle clock", [](Creature& c, float v) { c.clock = v; }},
        {"walk phase", [](Creature& c, float v) { c.walk_phase = v; }},
        {"walk amount", [](Creature& c, float v) { c.walk_blend = v; }},
        {"wind-up", [](Creature& c, float v) { c.windup_pose = v; }},
        {"swing", [](Creature& c, float v) { c.lunge_pose = v; }},
        {"state time", [](Creature& c, float v) { c.state_time = v; }},
        {"everything", [](Creature& c, float v) {
             c.look = c.aim = c.walk_vel = {v, v};
             c.radius = c.hurt = c.clock = c.walk_phase = c.walk_blend = c.windup_pose = c.lunge_pose =
                 c.state_time = v;
         }},
    };
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind) {
        for (const Corruption& k : corruptions) {
            for (float v : {nan, inf, -inf, huge, -huge}) {
                BatchPair b;
                Creature c = standing_creature(kind);
                // The wind-up state makes the corrupted wind-up amount and state time matter to
                // the pose.
                c.state = CREATURE_WINDUP;
                k.apply(c, v);
                const float h = draw_at(b, c, {1, 0, 1}, 3.0f);
                EXPECT_TRUE(std::isfinite(h)) << int(kind) << " " << k.what << " " << v;
                EXPECT_TRUE(all_finite(b.opaque)) << int(kind) << " " << k.what << " " << v;
                EXPECT_TRUE(all_finite(b.glow)) << int(kind) << " " << k.what << " " << v;
            }
        }
        // Corrupt arguments of the call itself.
        for (float v : {nan, inf, huge}) {
            BatchPair b;
            const Creature c = standing_creature(kind);
            // The creature and its position are sound here; the camera vectors and the plain
            // numbers of the call are the bad ones. Something may still be drawn, as long as it is
            // finite.
            draw_creature(b.opaque, b.glow, c, {0, 0, 0}, v, v, {v, 0, 0}, {0, v, 0}, v, v);
            EXPECT_TRUE(all_finite(b.opaque)) << int(kind) << " arguments " << v;
            EXPECT_TRUE(all_finite(b.glow)) << int(kind) << " arguments " << v;
        }
        // A creature nowhere draws nothing, and leaves the batch as always.
        for (float v : {nan, inf, huge}) {
            BatchPair b;
            // Set to show that the early way out also resets the batch; otherwise the next thing
            // drawn would inherit this material.
            b.opaque.material = 4.0f;
            EXPECT_EQ(draw_at(b, standing_creature(kind), {v, 0, 0}, 3.0f), 0.0f);
            EXPECT_EQ(total_vertices(b.opaque) + total_vertices(b.glow), 0u);
            EXPECT_EQ(b.opaque.material, 0.0f);
        }
    }
    // An unknown kind byte draws nothing.
    BatchPair b;
    Creature c = standing_creature(CREATURE_HOLLOW);
    // The kind selects a row of per-kind values such as rest_height, so a byte past the last kind
    // has to be turned away before any row is read.
    c.kind = 40;
    EXPECT_EQ(draw_at(b, c, {}, 3.0f), 0.0f);
    EXPECT_EQ(total_vertices(b.opaque) + total_vertices(b.glow), 0u);
}

}  // namespace
