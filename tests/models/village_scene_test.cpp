#include <gtest/gtest.h>

#include <cmath>

#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_frame.h"
#include "models/village_fixtures.h"
#include "models/village_reach.h"
#include "models/village_scene.h"
#include "tests/models/batch_probe.h"

namespace {

// A flat, unlit village with nothing in it; the camera far from the plot.
struct Scene {
    WorldState world;
    LevelMeshCache level;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    FrustumPlanes frustum{};  // all planes zero: everything is inside

    Scene() {
        world.in_village = 1;
        world.depth = 0;
    }
    void draw(float camera_x, float camera_z, float time = 0.0f, float simple_beyond = 1e30f) {
        draw_village(world, level, opaque, glow, camera_x, camera_z, TEST_RIGHT, TEST_UP, time, frustum,
                     simple_beyond);
    }
    void draw_far(float camera_x, float camera_z, float far_detail) {
        draw_village(world, level, opaque, glow, camera_x, camera_z, TEST_RIGHT, TEST_UP, 0.0f, frustum, 1e30f,
                     far_detail);
    }
    void add_object(uint8_t kind, uint8_t variant, float x, float z) {
        LevelObject o;
        o.kind = kind;
        o.variant = variant;
        o.x = x;
        o.y = z;
        world.objects.push_back(o);
    }
};

constexpr float FAR_FROM_PLOT_X = 0.0f;  // the plot's centre (83, 50) is farther than 48 from x = 0

TEST(VillageScene, ObjectsAreDrawnOnlyStrictlyNearerThan48) {
    struct Case {
        float distance;
        bool drawn;
    };
    for (Case c : {Case{47.99f, true}, Case{48.0f, false}, Case{48.01f, false}, Case{0.0f, true}}) {
        Scene s;
        // Village folk straight along -z of the camera; the plot is out of reach.
        s.add_object(OBJECT_VILLAGE_FOLK, 6, FAR_FROM_PLOT_X, 100.0f - c.distance);
        s.draw(FAR_FROM_PLOT_X, 100.0f);
        EXPECT_EQ(vertex_count(s.opaque) > 0, c.drawn) << "distance " << c.distance;
    }
}

// A model whose foot lies beyond `simple_beyond` is built at detail 5 (fewer
// vertices), one nearer at the batch's own; the batch's detail is kept.
TEST(VillageScene, ModelsBeyondTheSimpleDistanceAtTheLeastDetail) {
    for (uint8_t kind : {uint8_t(OBJECT_FORGE), uint8_t(OBJECT_YARD_PIECE), uint8_t(OBJECT_OVEN)}) {
        SCOPED_TRACE(int(kind));
        auto vertices = [&](float distance, float simple_beyond) {
            Scene s;
            s.add_object(kind, 0, FAR_FROM_PLOT_X, 100.0f - distance);
            s.draw(FAR_FROM_PLOT_X, 100.0f, 0.0f, simple_beyond);
            EXPECT_EQ(s.opaque.detail, 10u);
            return vertex_count(s.opaque);
        };
        const size_t full = vertices(35.0f, 1e30f);
        EXPECT_EQ(vertices(35.0f, 35.5f), full);
        EXPECT_LT(vertices(35.0f, 34.5f), full);
        EXPECT_GT(vertices(35.0f, 34.5f), 0u);
    }
}

// With a far detail distance, a model is built simply (fewer vertices) once
// its foot lies farther than that distance plus its own ground reach, so no
// part of it nearer changes; the Elder's tree, the fountain and the tavern,
// whose parts pick their own detail, and the folk, as far figures, too.
TEST(VillageScene, ModelsWhollyBeyondTheFarDetailDistanceAreSimple) {
    struct Case {
        uint8_t kind, variant;
    };
    for (Case c : {Case{OBJECT_ELDER, 0}, Case{OBJECT_FORGE, 0}, Case{OBJECT_POST, 0}, Case{OBJECT_YARD_PIECE, 0},
                   Case{OBJECT_VILLAGE_FOLK, 9}, Case{OBJECT_FIXTURE, FIXTURE_FOUNTAIN},
                   Case{OBJECT_FIXTURE, FIXTURE_WINDMILL}, Case{OBJECT_FIXTURE, FIXTURE_TAVERN}}) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.variant));
        const float ground = village_model_reach(c.kind, c.variant).ground;
        auto vertices = [&](float far_detail) {
            Scene s;
            s.add_object(c.kind, c.variant, FAR_FROM_PLOT_X, 100.0f - 30.0f);
            s.draw_far(FAR_FROM_PLOT_X, 100.0f, far_detail);
            EXPECT_EQ(s.opaque.detail, 10u);
            return vertex_count(s.opaque);
        };
        const size_t full = vertices(1e30f);
        EXPECT_EQ(vertices(30.0f - ground + 0.05f), full);
        const size_t simple = vertices(30.0f - ground - 0.05f);
        EXPECT_LT(simple, full);
        EXPECT_GT(simple, 0u);
    }
}

// A walker whose feet lie farther than the far detail distance plus
// WALKER_FIGURE_REACH is the far figure; nearer, the full one.
TEST(VillageScene, WalkersWhollyBeyondTheFarDetailDistanceAreFarFigures) {
    auto vertices = [](float far_detail) {
        Scene s;
        Villager v;
        v.x = 25.0f;
        v.id = 777;
        s.world.village.villagers.push_back(v);
        s.draw_far(0.0f, 0.0f, far_detail);
        EXPECT_EQ(s.opaque.detail, 10u);
        return vertex_count(s.opaque);
    };
    const size_t full = vertices(1e30f);
    EXPECT_EQ(vertices(25.0f - WALKER_FIGURE_REACH + 0.05f), full);
    EXPECT_LT(vertices(25.0f - WALKER_FIGURE_REACH - 0.05f) * 4, full);
}

// The view test takes each model's own sphere: a mushroom house and the
// tavern are culled once their sphere lies wholly beyond a plane, drawn while
// it reaches back over it.
TEST(VillageScene, ModelsAreCulledByTheirOwnSphere) {
    for (auto [kind, variant] :
         {std::pair{int(OBJECT_YARD_PIECE), 0}, std::pair{int(OBJECT_FIXTURE), int(FIXTURE_TAVERN)}}) {
        const VillageModelReach r = village_model_reach(uint8_t(kind), uint8_t(variant));
        for (float margin : {-0.02f, 0.02f}) {
            Scene s;
            s.add_object(uint8_t(kind), uint8_t(variant), 20.0f, 0.0f);
            s.frustum.planes[0] = {-1.0f, 0.0f, 0.0f, 20.0f - r.radius + margin};  // keeps x <= d
            s.draw(0.0f, 0.0f);
            EXPECT_EQ(vertex_count(s.opaque) > 0, margin > 0.0f) << kind << " margin " << margin;
        }
    }
}

TEST(VillageScene, KindsOutsideTheVillageSetDrawNothing) {
    for (uint8_t kind : {uint8_t(OBJECT_RELIQUARY), uint8_t(OBJECT_GNOME_TRADER), uint8_t(12), uint8_t(255)}) {
        Scene s;
        s.add_object(kind, 0, 10.0f, 10.0f);
        s.draw(10.0f, 12.0f);
        EXPECT_EQ(vertex_count(s.opaque) + vertex_count(s.glow), 0u) << int(kind);
    }
}

TEST(VillageScene, FacingRule) {
    struct Case {
        float x, z;
        bool tavern;
        Vec3 forward, side;
    };
    const Case cases[] = {
        {70.0f, 46.0f, false, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {60.0f, 56.0f, false, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}},
        {63.0f, 50.0f, false, {-0.6f, 0.0f, -0.8f}, {0.8f, 0.0f, -0.6f}},
        {60.0f, 46.0f, false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // on the plaza point
        {70.0f, 46.0f, true, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
        {60.0f, 46.0f, true, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        ObjectFrame f;
        f.position = {c.x, 0.0f, c.z};
        face_object(f, c.tavern);
        EXPECT_NEAR(f.forward.x, c.forward.x, 1e-6f) << c.x << "," << c.z;
        EXPECT_NEAR(f.forward.z, c.forward.z, 1e-6f) << c.x << "," << c.z;
        EXPECT_NEAR(f.side.x, c.side.x, 1e-6f) << c.x << "," << c.z;
        EXPECT_NEAR(f.side.z, c.side.z, 1e-6f) << c.x << "," << c.z;
    }
}

// The mushroom house's door stands 0.98 in front of the house: toward the
// plaza outside, toward +z in the tavern, on the house itself on the plaza point.
TEST(VillageScene, ObjectPassTurnsTheHouseDoor) {
    const Colour door{0.431f, 0.275f, 0.157f, 1.0f};
    struct Case {
        float x, z;
        uint8_t tavern;
        float door_x, door_z;
    };
    for (Case c : {Case{70.0f, 46.0f, 0, 69.02f, 46.0f}, Case{60.0f, 36.0f, 0, 60.0f, 36.98f},
                   Case{70.0f, 46.0f, 1, 70.0f, 46.98f}, Case{60.0f, 46.0f, 0, 60.0f, 46.0f}}) {
        Scene s;
        s.world.village.in_tavern = c.tavern;
        s.add_object(OBJECT_YARD_PIECE, 0, c.x, c.z);
        s.draw(c.x + 5.0f, c.z + 5.0f);
        const Vec3 at = bounds_middle(vertices_of_colour(s.opaque, door));
        EXPECT_NEAR(at.x, c.door_x, 0.01f) << c.x << "," << c.z << " tavern " << int(c.tavern);
        EXPECT_NEAR(at.z, c.door_z, 0.01f) << c.x << "," << c.z << " tavern " << int(c.tavern);
    }
}

TEST(VillageScene, WalkerDetailByDistance) {
    struct Case {
        float d;
        uint64_t detail;
    };
    for (Case c : {Case{0.0f, 10}, Case{5.99f, 10}, Case{6.0f, 7}, Case{11.99f, 7}, Case{12.0f, 5}, Case{47.0f, 5}})
        EXPECT_EQ(walker_detail(c.d), c.detail) << c.d;
}

TEST(VillageScene, WalkersAreCulledByDistanceAndViewAndTheDetailIsRestored) {
    struct Case {
        float walker_x;        // the camera stands at (0, 0); the walker at (x, 0)
        float plane_d;         // the view keeps x <= plane_d (plane -x + d >= 0)
        bool drawn;
    };
    const Case cases[] = {
        {3.0f, 100.0f, true},
        {47.99f, 100.0f, true},
        {48.0f, 100.0f, false},
        {3.0f, 0.29f, false},  // sphere at x = 3 of radius 2.7 lies wholly beyond x = 0.29
        {3.0f, 0.31f, true},   // it reaches back to x = 0.3
    };
    for (const Case& c : cases) {
        Scene s;
        Villager v;
        v.x = c.walker_x;
        v.z = 0.0f;
        v.id = 12345;
        s.world.village.villagers.push_back(v);
        s.frustum.planes[0] = {-1.0f, 0.0f, 0.0f, c.plane_d};
        s.opaque.detail = 9;
        s.draw(0.0f, 0.0f);
        EXPECT_EQ(vertex_count(s.opaque) > 0, c.drawn) << c.walker_x << " " << c.plane_d;
        EXPECT_EQ(s.opaque.detail, 9u);
    }
}

TEST(VillageScene, NearWalkersGetMoreSegments) {
    size_t counts[3];
    int n = 0;
    for (float d : {3.0f, 8.0f, 20.0f}) {
        Scene s;
        Villager v;
        v.x = d;
        s.world.village.villagers.push_back(v);
        s.draw(0.0f, 0.0f);
        counts[n++] = vertex_count(s.opaque);
    }
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], counts[2]);
}

TEST(VillageScene, FireworkParticles) {
    struct Case {
        const char* what;
        uint8_t kind;
        float size, life, max_life;
        size_t sprites;
        float half0;   // half size of the first sprite
        uint8_t alpha0;
        float half1;   // of the second sprite, when there is one
        uint8_t alpha1;
    };
    const Case cases[] = {
        {"rocket", 0, 0.5f, 1.0f, 2.0f, 2, 0.12f, 255, 0.55f, colour_byte(0.35f)},
        // k = 0.5: half (0.55 + 0.225) s, alpha min(0.7, 1) f with f = 1 at size 1
        {"big spark", 1, 1.0f, 1.0f, 2.0f, 1, 0.775f, colour_byte(0.7f), 0.0f, 0},
        {"full-life big spark", 1, 2.0f, 3.0f, 3.0f, 1, 2.0f, 255, 0.0f, 0},
        {"spark of size 0.08", 1, 0.08f, 1.0f, 1.0f, 1, 0.08f, colour_byte(0.65f), 0.0f, 0},
        {"spark with a halo", 1, 0.5f, 0.5f, 1.0f, 2, 0.3875f, colour_byte(0.65f * 0.7f), 2.0f, colour_byte(0.15f)},
        {"no life span", 1, 0.5f, 1.0f, 0.0f, 2, 0.275f, 0, 2.0f, 0},
        {"negative life span", 1, 2.0f, 1.0f, -1.0f, 1, 1.1f, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        VillageParticle p;
        p.x = 0.0f, p.y = 5.0f, p.z = 0.0f;  // at time 0 the flicker of a small spark is 0.65 + 0.35 sin 0
        p.red = 0.2f, p.green = 0.4f, p.blue = 1.0f;
        p.kind = c.kind;
        p.size = c.size;
        p.life = c.life;
        p.max_life = c.max_life;
        s.world.village.village_particles.push_back(p);
        s.draw(0.0f, 0.0f);
        const std::vector<Sprite> sp = sprites_of(s.glow);
        ASSERT_EQ(sp.size(), c.sprites) << c.what;
        EXPECT_NEAR(sp[0].half, c.half0, 1e-5f) << c.what;
        EXPECT_EQ(sp[0].code, UNFOGGED_SPRITE) << c.what;
        EXPECT_EQ(sp[0].a, c.alpha0) << c.what;
        if (c.kind == 1) {  // the core is lightened toward white
            EXPECT_EQ(sp[0].r, colour_byte(0.45f + 0.55f * 0.2f)) << c.what;
        }
        if (c.sprites > 1) {
            EXPECT_NEAR(sp[1].half, c.half1, 1e-5f) << c.what;
            EXPECT_EQ(sp[1].a, c.alpha1) << c.what;
        }
    }
}

TEST(VillageScene, LeavesMaterialPlainAndMovingUntouched) {
    Scene s;
    s.add_object(OBJECT_FORGE, 0, 10.0f, 10.0f);
    s.add_object(OBJECT_ELDER, 0, 14.0f, 10.0f);
    Villager v;
    v.x = 12.0f, v.z = 12.0f, v.goblin = 1, v.effect = 6;
    s.world.village.villagers.push_back(v);
    s.opaque.moving = 2.0f;
    s.glow.moving = 3.0f;
    s.opaque.material = 5.0f;
    s.draw(12.0f, 14.0f, 1.5f);
    EXPECT_GT(vertex_count(s.opaque), 0u);
    EXPECT_EQ(s.opaque.material, 0.0f);
    EXPECT_EQ(s.opaque.moving, 2.0f);
    EXPECT_EQ(s.glow.moving, 3.0f);
    EXPECT_EQ(s.opaque.detail, 10u);
}

}  // namespace
