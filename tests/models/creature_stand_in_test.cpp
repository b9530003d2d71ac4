// The box stand-ins of the creatures deep in the fog: each kind's stand-in
// fills the place and outline of its own model (turned and tilted as the
// model is), takes its colours and light, and costs a small share of it.
#include <gtest/gtest.h>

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
                    const float h = draw_creature_stand_in(simple.opaque, simple.glow, c, origin, 0.7f, fall);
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
                    EXPECT_LE(triangles_of(simple.opaque), size_t(12 * STAND_IN_BANDS));
                    EXPECT_LT(5 * triangles_of(simple.opaque), triangles_of(full.opaque));
                    // The shadow disc comes with it, as with the model.
                    EXPECT_EQ(all_vertices(simple.glow).size() > 0, CREATURE_MODEL_ROWS[kind].shadow_disc);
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
            draw_creature_stand_in(simple.opaque, simple.glow, c, Vec3{}, 0.7f, 0.0f);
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
        draw_creature_stand_in(simple.opaque, simple.glow, c, Vec3{}, 0.37f, 0.0f);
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
    EXPECT_EQ(draw_creature_stand_in(b.opaque, b.glow, c, Vec3{nan, 0.0f, 0.0f}, 0.5f, 0.0f), 0.0f);
    c.kind = CREATURE_KIND_COUNT;
    EXPECT_EQ(draw_creature_stand_in(b.opaque, b.glow, c, Vec3{}, 0.5f, 0.0f), 0.0f);
    EXPECT_TRUE(all_vertices(b.opaque).empty());
    EXPECT_TRUE(all_vertices(b.glow).empty());
    EXPECT_EQ(creature_stand_in(CREATURE_KIND_COUNT, false).count, 0);
}
