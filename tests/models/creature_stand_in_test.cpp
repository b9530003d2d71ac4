// The box stand-ins of the creatures deep in the fog: each kind's stand-in
// fills the place and outline of its own model (turned and tilted as the
// model is), takes its colours and light, and costs a small share of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "models/creature_stand_in.h"
#include "tests/models/creature_test_support.h"

namespace {

struct Bounds {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void add(Vec3 p) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
};

Bounds bounds_of(const MeshBatch& batch) {
    Bounds b;
    for (const Vertex& v : all_vertices(batch)) b.add(position_of(v));
    return b;
}

// The stand-in drawn as the creature pass draws it far off, with the test camera.
float stand_in_at(BatchPair& b, const Creature& c, Vec3 origin, float light, float fall, float time = 0.0f) {
    MeshBatch scratch = make_mesh_batch(10);
    return draw_creature_stand_in(b.opaque, b.glow, scratch, c, origin, light, time, origin + Vec3{0.0f, 2.0f, -30.0f},
                                  CAMERA_RIGHT, CAMERA_UP, MODEL_FAR_DISTANCE + 1.0f, fall);
}

// Triangles whose every corner glows on its own (emissive 0.5 or more).
size_t glowing_triangles_of(const MeshBatch& batch) {
    size_t n = 0;
    auto count = [&](const std::vector<Vertex>& v, const std::vector<uint16_t>& idx) {
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            n += v[idx[i]].v >= 0.5f && v[idx[i + 1]].v >= 0.5f && v[idx[i + 2]].v >= 0.5f;
    };
    for (const FinishedMesh& m : batch.meshes) count(m.vertices, m.indices);
    count(batch.vertices, batch.indices);
    return n;
}

size_t triangles_of(const MeshBatch& batch) {
    size_t n = batch.indices.size() / 3;
    for (const FinishedMesh& m : batch.meshes) n += m.indices.size() / 3;
    return n;
}

}  // namespace

// Standing and lying, facing along either axis, elite or not: every corner of
// the stand-in lies inside the box of the full model drawn at its least
// detail in the same place (a lying body's tilted boxes reach a little past
// the model's rounded ends and into the ground), the stand-in reaches the model's top and foot,
// gives the same height back and has at least five times fewer triangles.
// The bosses are never stood in and are left out.
TEST(CreatureStandIn, FillsTheModelsOwnOutline) {
    const Vec3 origin{12.0f, 1.5f, -7.0f};
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind)
        for (bool elite : {false, true})
            for (Vec2 look : {Vec2{0.0f, 1.0f}, Vec2{1.0f, 0.0f}})
                for (float fall : {0.0f, 1.0f}) {
                    if (kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING) continue;
                    const float slack = fall > 0.0f ? 0.15f : 0.06f;  // world units
                    SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " elite " << elite << " look "
                                                    << look.x << "," << look.y << " fall " << fall);
                    Creature c = standing_creature(kind, elite);
                    c.state = CREATURE_IDLE;
                    c.look = c.aim = look;
                    BatchPair full, simple;
                    const float h_full = draw_at(full, c, origin, MODEL_FAR_DISTANCE + 1.0f, fall);
                    const float h = stand_in_at(simple, c, origin, 0.7f, fall);
                    EXPECT_NEAR(h, h_full, 1e-4f);
                    const Bounds model = bounds_of(full.opaque), stand_in = bounds_of(simple.opaque);
                    EXPECT_GE(stand_in.lo.x, model.lo.x - slack);
                    if (fall == 0.0f) {  // lying, it may dip into the ground
                        EXPECT_GE(stand_in.lo.y, model.lo.y - slack);
                    }
                    EXPECT_GE(stand_in.lo.z, model.lo.z - slack);
                    EXPECT_LE(stand_in.hi.x, model.hi.x + slack);
                    EXPECT_LE(stand_in.hi.y, model.hi.y + slack);
                    EXPECT_LE(stand_in.hi.z, model.hi.z + slack);
                    if (fall == 0.0f) {
                        EXPECT_NEAR(stand_in.hi.y, model.hi.y, slack);
                        EXPECT_NEAR(stand_in.lo.y, model.lo.y, slack);
                    }
                    // Its spread covers a good part of the model's footprint.
                    const float model_area = (model.hi.x - model.lo.x) * (model.hi.z - model.lo.z);
                    const float stand_in_area = (stand_in.hi.x - stand_in.lo.x) * (stand_in.hi.z - stand_in.lo.z);
                    EXPECT_GT(stand_in_area, 0.2f * model_area);
                    // Its boxes, and the model's parts that glow on their own.
                    EXPECT_LE(triangles_of(simple.opaque),
                              size_t(12 * STAND_IN_BANDS) + glowing_triangles_of(full.opaque));
                    EXPECT_LT(5 * triangles_of(simple.opaque), triangles_of(full.opaque));
                    // The shadow disc and the glows come with it, as with the model.
                    EXPECT_EQ(all_vertices(simple.glow).size(), all_vertices(full.glow).size());
                    EXPECT_EQ(simple.opaque.detail, MODEL_DETAIL_NEAR);
                    EXPECT_EQ(simple.opaque.moving, 0.0f);
                    EXPECT_EQ(simple.opaque.material, 0.0f);
                }
}

// A long creature stays long along its facing: the Spirit Wolf's stand-in
// turned a quarter turn swaps its long side (a stand-in that mixed up the
// creature's side and facing would not).
TEST(CreatureStandIn, TurnsWithTheFacing) {
    for (uint8_t kind : {uint8_t(CREATURE_SPIRIT_WOLF)}) {
        SCOPED_TRACE(int(kind));
        float along[2] = {0, 0}, across[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            Creature c = standing_creature(kind);
            c.look = k == 0 ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
            BatchPair full, simple;
            draw_at(full, c, Vec3{}, MODEL_FAR_DISTANCE + 1.0f);
            stand_in_at(simple, c, Vec3{}, 0.7f, 0.0f);
            const Bounds m = bounds_of(full.opaque), s = bounds_of(simple.opaque);
            const float mx = m.hi.x - m.lo.x, mz = m.hi.z - m.lo.z, sx = s.hi.x - s.lo.x, sz = s.hi.z - s.lo.z;
            along[k] = k == 0 ? sz : sx;
            across[k] = k == 0 ? sx : sz;
            // The stand-in is long the way the model is.
            EXPECT_EQ(mz > mx, sz > sx) << mx << " " << mz << " " << sx << " " << sz;
            EXPECT_GT(std::fabs(sz - sx), 0.1f);
        }
        EXPECT_NEAR(along[0], along[1], 1e-3f);
        EXPECT_NEAR(across[0], across[1], 1e-3f);
    }
}

// Each box takes the light it is given, and a fresh hit whitens it as it
// whitens the model; colours are the model's own (a Hollow's bands are not
// all one colour, and none is white).
TEST(CreatureStandIn, ColoursLightAndHurtFlash) {
    for (float hurt : {0.0f, 0.12f}) {
        Creature c = standing_creature(CREATURE_HOLLOW);
        c.hurt = hurt;
        BatchPair simple;
        stand_in_at(simple, c, Vec3{}, 0.37f, 0.0f);
        const std::vector<Vertex> v = all_vertices(simple.opaque);
        ASSERT_FALSE(v.empty());
        bool varied = false, white = true;
        for (const Vertex& x : v) {
            EXPECT_FLOAT_EQ(x.u, 0.37f);
            EXPECT_GE(x.nw, MOVING_SURFACE);  // a moving body's surface
            varied |= x.r != v[0].r || x.g != v[0].g || x.b != v[0].b;
            white &= x.r == 255 && x.g == 255 && x.b == 255;
        }
        EXPECT_EQ(white, hurt > 0.0f);
        if (hurt == 0.0f) {
            EXPECT_TRUE(varied);
        }
    }
}

TEST(CreatureStandIn, NothingForAnUnplacedCreatureOrUnknownKind) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Creature c = standing_creature(CREATURE_HOLLOW);
    BatchPair b;
    EXPECT_EQ(stand_in_at(b, c, Vec3{nan, 0.0f, 0.0f}, 0.5f, 0.0f), 0.0f);
    c.kind = CREATURE_KIND_COUNT;
    EXPECT_EQ(stand_in_at(b, c, Vec3{}, 0.5f, 0.0f), 0.0f);
    EXPECT_TRUE(all_vertices(b.opaque).empty());
    EXPECT_TRUE(all_vertices(b.glow).empty());
    EXPECT_EQ(creature_stand_in(CREATURE_KIND_COUNT, false).count, 0);
}

// Far off a stand-in keeps every glowing part of its model as the model lays
// it (eyes, orb glows, auras, the charge's ground strip), its shadow disc,
// and the solid parts that glow on their own (the Cultist's crystal): for
// every kind that stands in, elite or not, standing, winding up, striking,
// hurt, burning and lying, at several clocks. Each glow corner is the
// model's, or on the same line of sight from the eye a little nearer (out of
// a box that would hide it), in the same colour. (A stand-in with its shadow
// disc alone loses them all.)
TEST(CreatureStandIn, KeepsEveryGlowOfItsModel) {
    struct Pose {
        uint8_t state;
        float windup, lunge, hurt, fall, time;
    } poses[] = {
        {CREATURE_IDLE, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},    {CREATURE_CHASE, 0.0f, 0.0f, 0.0f, 0.0f, 1.3f},
        {CREATURE_WINDUP, 0.8f, 0.0f, 0.0f, 0.0f, 2.1f},  {CREATURE_STRIKE, 1.0f, 0.9f, 0.0f, 0.0f, 3.7f},
        {CREATURE_RECOVER, 0.5f, 0.2f, 0.1f, 0.0f, 5.0f}, {CREATURE_RECOVER, 0.0f, 0.0f, 0.0f, 0.6f, 7.5f},
        {CREATURE_RECOVER, 0.0f, 0.0f, 0.0f, 1.0f, 9.0f},
    };
    const Vec3 origin{3.0f, 0.4f, -21.0f};
    const Vec3 right{0.8f, 0.0f, 0.6f}, up{-0.1f, 0.99f, 0.05f};
    size_t sprites = 0, brought_out = 0, glowing_parts = 0;
    for (uint8_t kind = 0; kind < CREATURE_KIND_COUNT; ++kind)
        for (bool elite : {false, true})
            for (const Pose& pose : poses)
                for (const Vec3 eye : {origin + Vec3{-6.0f, 1.7f, 30.0f}, origin + Vec3{25.0f, 4.0f, -3.0f}}) {
                    if (kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING) continue;
                    SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " elite " << elite << " state "
                                                    << int(pose.state) << " fall " << pose.fall << " eye " << eye.x);
                    Creature c = standing_creature(kind, elite);
                    c.state = pose.state;
                    c.windup_pose = pose.windup;
                    c.lunge_pose = pose.lunge;
                    c.state_time = 0.05f;
                    c.hurt = pose.hurt;
                    c.burn = 1.0f;
                    c.look = c.aim = Vec2{0.6f, -0.8f};
                    c.walk_vel = {0.5f, 0.2f};
                    c.walk_blend = 0.7f;
                    BatchPair full, simple;
                    MeshBatch scratch = make_mesh_batch(10);
                    const float distance = 30.0f;
                    draw_creature(full.opaque, full.glow, c, origin, 0.6f, pose.time, right, up, distance, pose.fall);
                    draw_creature_stand_in(simple.opaque, simple.glow, scratch, c, origin, 0.6f, pose.time, eye,
                                           right, up, distance, pose.fall);
                    const std::vector<Vertex> want = all_vertices(full.glow), got = all_vertices(simple.glow);
                    ASSERT_EQ(got.size(), want.size());
                    for (size_t i = 0; i < want.size(); ++i) {
                        SCOPED_TRACE(i);
                        const Vec3 to_want = position_of(want[i]) - eye, to_got = position_of(got[i]) - eye;
                        const float along = length(to_want) - length(to_got);  // brought nearer by
                        EXPECT_GE(along, -1e-4f);
                        EXPECT_LE(along, 1.5f);
                        EXPECT_LT(length(to_got / length(to_got) - to_want / length(to_want)), 1e-5f);
                        brought_out += along > 1e-3f;
                        EXPECT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b &&
                                    got[i].a == want[i].a);
                    }
                    sprites += want.size() / 4;
                    // Every corner of a part that glows on its own is in the stand-in as built.
                    const std::vector<Vertex> solid = all_vertices(simple.opaque);
                    for (const Vertex& v : all_vertices(full.opaque)) {
                        if (v.v < 0.5f) continue;
                        EXPECT_TRUE(std::any_of(solid.begin(), solid.end(), [&](const Vertex& s) {
                            return position_of(s) == position_of(v) && s.r == v.r && s.g == v.g && s.b == v.b &&
                                   s.v == v.v && s.nw == v.nw;
                        })) << position_of(v).x << " " << position_of(v).y << " " << position_of(v).z;
                    }
                    glowing_parts += glowing_triangles_of(full.opaque);
                    // The model's other solid parts stay out of the picture.
                    EXPECT_LT(5 * triangles_of(simple.opaque), triangles_of(full.opaque));
                }
    // Not just the shadow discs: eyes and glows are among them, some of
    // them inside a box; and some solid parts glow.
    EXPECT_GT(sprites, 10u * 3u * 7u);
    EXPECT_GT(brought_out, 0u);
    EXPECT_GT(glowing_parts, 0u);
}
