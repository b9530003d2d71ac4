// The creature and corpse steps of the frame and the flames, without a window:
// where each creature is drawn, its rings, flames and health-bar anchors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/creature_zoo.h"
#include "game/terrain.h"
#include "mesh/primitives.h"
#include "models/creature_frame.h"
#include "models/creature_stand_in.h"
#include "render/creature_pass.h"
#include "render/frame_camera.h"
#include "tests/render/scene_worlds.h"

namespace {

struct PassFixture {
    WorldState world = make_scene_world("dungeon");
    FrameCamera cam;
    FrustumPlanes planes;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    std::vector<HealthBarAnchor> bars;

    PassFixture() {
        world.creatures.clear();
        world.corpses.clear();
        cam = build_frame_camera(world, CameraSettings{}, 16.0f / 9.0f);
        planes = frustum_planes_of(cam.view_proj);
    }
    CreaturePassView view() const { return {cam.eye, cam.right, cam.camera_up, 40.0f, 2.0f, &planes, {}}; }
    // A lean frame's view: stand-ins beyond 20 units where the fog of this
    // density hides enough of a creature.
    CreaturePassView lean_view(float density, float reach = 60.0f) const {
        CreaturePassView v = view();
        v.reach = reach;
        v.stand_in_beyond = 20.0f;
        v.fog_density = density;
        v.forward = cam.forward;
        v.eye_ground = cam.ground;
        return v;
    }
    // A point `ahead` units in front of the eye, on the ground plane.
    Vec2 ahead(float ahead, float aside = 0.0f) const {
        const float fx = cam.forward.x, fz = cam.forward.z, n = std::hypot(fx, fz);
        return {cam.eye.x + ahead * fx / n + aside * cam.right.x, cam.eye.z + ahead * fz / n + aside * cam.right.z};
    }
    Creature& add(uint8_t kind, Vec2 at) {
        Creature c;
        c.kind = kind;
        c.pos = at;
        c.radius = creature_kind_row(kind).radius;
        c.look = {1.0f, 0.0f};
        c.state = CREATURE_CHASE;
        c.health = c.max_health = 30.0f;
        c.serial = 7;
        world.creatures.push_back(c);
        return world.creatures.back();
    }
    void run() {
        reset_batch(opaque);
        reset_batch(glow);
        draw_creature_pass(world, view(), opaque, glow, bars);
        draw_corpse_pass(world, view(), opaque, glow);
        finish_batch(opaque);
        finish_batch(glow);
    }
    std::vector<Vertex> glow_vertices() const {
        std::vector<Vertex> out;
        for (const FinishedMesh& m : glow.meshes) out.insert(out.end(), m.vertices.begin(), m.vertices.end());
        return out;
    }
    size_t opaque_vertices() const {
        size_t n = 0;
        for (const FinishedMesh& m : opaque.meshes) n += m.vertices.size();
        return n;
    }
    float ground(Vec2 p) const { return ground_height(world.map, p.x, p.y); }
};

Vec3 centre_of(const std::vector<Vertex>& v, size_t first) {
    Vec3 s;
    for (size_t i = first; i < first + 4; ++i) s = s + Vec3{v[i].x, v[i].y, v[i].z};
    return s * 0.25f;
}

TEST(CreaturePass, KnockBackAndLungeMoveTheModelAlongItsFacing) {
    const struct {
        float hurt, swing, windup, offset;
    } cases[] = {
        {0.2f, 0.0f, 0.0f, -0.28f}, {-0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.16f},
        {0.0f, 0.0f, 1.0f, -0.07f}, {0.1f, 0.5f, 0.5f, -0.14f + 0.08f - 0.035f},
    };
    for (const auto& k : cases) {
        EXPECT_NEAR(creature_offset(k.hurt, k.swing, k.windup), k.offset, 1e-6f);
        PassFixture f;
        const Vec2 at = f.ahead(5.0f);
        Creature& c = f.add(CREATURE_HOLLOW, at);
        c.hurt = k.hurt;
        c.lunge_pose = k.swing;
        c.windup_pose = k.windup;
        c.clock = 0.0f;  // no idle bob
        f.run();
        // The shadow disc, first sprite of the glow, sits under the drawn point.
        const Vec3 disc = centre_of(f.glow_vertices(), 0);
        EXPECT_NEAR(disc.x, at.x + k.offset, 1e-4f) << k.hurt;
        EXPECT_NEAR(disc.z, at.y, 1e-4f);
        EXPECT_NEAR(disc.y, f.ground(at) + 0.025f, 1e-4f);
    }
}

TEST(CreaturePass, WindUpRingStaysPutWhileTheEliteRingFollowsTheModel) {
    PassFixture f;
    const Vec2 at = f.ahead(5.0f);
    Creature& c = f.add(CREATURE_CRAWLER, at);
    c.state = CREATURE_WINDUP;
    c.windup_pose = 1.0f;
    c.hurt = 0.1f;  // drawn 0.14 back and 0.07 more for the wind-up
    c.elite = 1;
    f.run();
    const std::vector<Vertex> g = f.glow_vertices();
    // Shadow 4, two eye pairs 32, wind-up ring 24 quads, spark 4, elite ring 14 quads.
    ASSERT_EQ(g.size(), 4u + 32u + 96u + 4u + 56u);
    const float r = c.radius;
    // Wind-up ring around the creature's own point, from r + 0.12 to r + 0.23.
    for (size_t i = 36; i < 132; ++i) {
        const float d = std::hypot(g[i].x - at.x, g[i].z - at.y);
        EXPECT_TRUE(std::fabs(d - (r + 0.12f)) < 1e-4f || std::fabs(d - (r + 0.23f)) < 1e-4f) << d;
        EXPECT_NEAR(g[i].y, f.ground(at) + 0.035f, 1e-4f);
        EXPECT_EQ(g[i].a, colour_byte(0.57f));
    }
    // Elite ring around the drawn point, 0.21 back along +x.
    for (size_t i = 136; i < 192; ++i) {
        const float d = std::hypot(g[i].x - (at.x - 0.21f), g[i].z - at.y);
        EXPECT_TRUE(std::fabs(d - 1.2f * r) < 1e-4f || std::fabs(d - 1.35f * r) < 1e-4f) << d;
    }
    // The spark above the model's height: the Crawler's 0.34 − 0.07 at full wind-up.
    const Vec3 spark = centre_of(g, 132);
    EXPECT_NEAR(spark.y, f.ground(at) + 0.27f + 0.3f, 1e-3f);
}

TEST(CreaturePass, HealthBarAnchorsForHurtCreaturesOnly) {
    PassFixture f;
    const struct {
        uint8_t kind;
        float health, max_health;
        bool bar;
        float fraction;
    } cases[] = {
        {CREATURE_HOLLOW, 30.0f, 30.0f, false, 0},  {CREATURE_HOLLOW, 45.0f, 30.0f, false, 0},
        {CREATURE_HOLLOW, 15.0f, 30.0f, true, 0.5f}, {CREATURE_WRAITH, -4.0f, 30.0f, true, 0.0f},
        {CREATURE_BELL_WARDEN, 5.0f, 300.0f, false, 0}, {CREATURE_HOLLOW_KING, 5.0f, 300.0f, false, 0},
        {CREATURE_SKELETON_KNIGHT, 24.0f, 96.0f, true, 0.25f},
    };
    float aside = -3.0f;
    for (const auto& k : cases) {
        Creature& c = f.add(k.kind, f.ahead(6.0f, aside));
        c.health = k.health;
        c.max_health = k.max_health;
        c.clock = 0.0f;
        c.elite = k.kind == CREATURE_SKELETON_KNIGHT;
        aside += 1.0f;
    }
    f.run();
    ASSERT_EQ(f.bars.size(), 3u);
    size_t next = 0;
    for (const auto& k : cases) {
        if (!k.bar) continue;
        EXPECT_FLOAT_EQ(f.bars[next].fraction, k.fraction);
        ++next;
    }
    // The Knight at rest is 2.05 high: its bar 0.28 above that.
    const Creature& knight = f.world.creatures.back();
    EXPECT_NEAR(f.bars[2].y, f.ground(knight.pos) + 2.05f + 0.28f, 1e-4f);
    EXPECT_EQ(f.bars[2].elite, 1);
    EXPECT_EQ(f.bars[0].elite, 0);
    // The list starts empty every frame.
    f.world.creatures.clear();
    f.run();
    EXPECT_TRUE(f.bars.empty());
}

TEST(CreaturePass, BurningCreaturesAreBrighterAndCarryAFlame) {
    float light[2] = {};
    size_t sprites[2] = {};
    for (int burning = 0; burning < 2; ++burning) {
        PassFixture f;
        Creature& c = f.add(CREATURE_WRAITH, f.ahead(5.0f));
        c.burn = burning ? 2.0f : 0.0f;
        f.run();
        light[burning] = f.opaque.meshes.at(0).vertices.at(0).u;
        sprites[burning] = f.glow_vertices().size() / 4;
    }
    EXPECT_NEAR(light[1] - light[0], 0.5f, 1e-5f);
    EXPECT_EQ(sprites[1] - sprites[0], 4u);
}

TEST(CreaturePass, DistanceAndViewCullingButNeverForBosses) {
    PassFixture f;
    f.add(CREATURE_HOLLOW, f.ahead(40.5f));       // beyond the reach
    f.add(CREATURE_HOLLOW, f.ahead(-8.0f));       // behind the eye
    f.run();
    EXPECT_EQ(f.opaque_vertices(), 0u);
    EXPECT_TRUE(f.glow_vertices().empty());
    f.add(CREATURE_BELL_WARDEN, f.ahead(-8.0f));  // behind, but a boss
    f.run();
    EXPECT_GT(f.opaque_vertices(), 0u);
    // The same for corpses: a boss corpse behind the eye is drawn.
    f.world.creatures.clear();
    Corpse body;
    body.body.kind = CREATURE_HOLLOW;
    body.body.pos = f.ahead(-8.0f);
    body.body.state = CREATURE_RECOVER;
    f.world.corpses.push_back(body);
    f.run();
    EXPECT_EQ(f.opaque_vertices(), 0u);
    f.world.corpses[0].body.kind = CREATURE_HOLLOW_KING;
    f.run();
    EXPECT_GT(f.opaque_vertices(), 0u);
}

// Beyond the stand-in distance a creature or corpse is drawn as its box
// stand-in (a handful of triangles), nearer as its model; a boss never.
// The health bar stands at the same height either way.
TEST(CreaturePass, StandInsBeyondTheirDistanceButNeverForBosses) {
    struct Case {
        uint8_t kind;
        float ahead;
        bool corpse;
        bool stands_in;
    } cases[] = {
        {CREATURE_HOLLOW, 25.0f, false, true},        {CREATURE_HOLLOW, 15.0f, false, false},
        {CREATURE_SPIRIT_WOLF, 30.0f, false, true},   {CREATURE_BELL_WARDEN, 25.0f, false, false},
        {CREATURE_HOLLOW, 25.0f, true, true},         {CREATURE_HOLLOW, 19.0f, true, false},
        {CREATURE_HOLLOW_KING, 25.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " at " << c.ahead << (c.corpse ? " corpse" : ""));
        size_t triangles[2] = {0, 0};
        float bar[2] = {0, 0};
        for (int lean = 0; lean < 2; ++lean) {
            PassFixture f;
            Creature& body = f.add(c.kind, f.ahead(c.ahead));
            body.health = 10.0f;  // hurt: it gets a bar
            if (c.corpse) {
                f.world.corpses.push_back(Corpse{body, 1.0f});
                f.world.creatures.clear();
            }
            CreaturePassView view = lean ? f.lean_view(0.2f, 40.0f) : f.view();
            reset_batch(f.opaque);
            reset_batch(f.glow);
            draw_creature_pass(f.world, view, f.opaque, f.glow, f.bars);
            draw_corpse_pass(f.world, view, f.opaque, f.glow);
            finish_batch(f.opaque);
            for (const FinishedMesh& m : f.opaque.meshes) triangles[lean] += m.indices.size() / 3;
            if (!c.corpse && c.kind != CREATURE_BELL_WARDEN) {
                ASSERT_EQ(f.bars.size(), 1u);
                bar[lean] = f.bars[0].y;
            }
        }
        ASSERT_GT(triangles[0], 0u);
        if (c.stands_in) {
            EXPECT_LE(triangles[1], size_t(12 * STAND_IN_BANDS));
        } else {
            EXPECT_EQ(triangles[1], triangles[0]);
        }
        EXPECT_NEAR(bar[1], bar[0], 1e-4f);
    }
}

// The switch follows the fog the creature gets itself, as the world material
// fogs it: along the view (a creature to the side lies less deep in it than
// its ground distance) and at its top (the fog thickens within two units of
// the ground under the eye, so a creature up on a rise is fogged less). The
// place's fog here hides 85 % at 60.8 units with no thickening.
TEST(CreaturePass, StandInsWhereTheirOwnFogHidesEnough) {
    struct Case {
        float distance, angle;  // ground distance and angle off the view's middle (radians)
        float rise;             // its ground above the ground under the eye
        bool stands_in;
    } cases[] = {
        {50.0f, 0.0f, 0.0f, true},    // thickened near the eye's ground: 86 %
        {50.0f, 0.0f, 3.0f, false},   // up on a rise: 79 %
        {63.0f, 0.0f, 3.0f, true},    // 86 %
        {63.0f, 0.7f, 3.0f, false},   // to the side, 48.2 deep: 78 %
        {56.0f, 0.7f, 0.0f, false},   // to the side, 42.8 deep, thickened: 82 %
        {19.0f, 0.0f, 0.0f, false},   // within the least distance, whatever the fog
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " units, " << k.angle << " rad aside, rise " << k.rise);
        PassFixture f;
        f.add(CREATURE_HOLLOW, f.ahead(k.distance * std::cos(k.angle), k.distance * std::sin(k.angle)));
        CreaturePassView view = f.lean_view(k.distance < 20.0f ? 0.2f : 0.0312f, 80.0f);
        view.eye_ground = f.ground(f.world.creatures[0].pos) - k.rise;
        reset_batch(f.opaque);
        reset_batch(f.glow);
        const FiguresBuilt built = draw_creature_pass(f.world, view, f.opaque, f.glow, f.bars);
        ASSERT_EQ(built.drawn, 1u);
        EXPECT_EQ(built.stand_ins, k.stands_in ? 1u : 0u);
    }
}

TEST(CreaturePass, CorpsesFallThenSink) {
    const struct {
        float seconds, fall, sink;
    } cases[] = {{0.0f, 0.0f, 0.0f},    {0.275f, 0.5f, 0.0f}, {0.55f, 1.0f, 0.0f}, {1.4f, 1.0f, 0.0f},
                 {1.8f, 1.0f, -0.25f},  {2.2f, 1.0f, -0.5f},  {3.0f, 1.0f, -0.5f}, {0.11f, 0.104f, 0.0f}};
    for (const auto& k : cases) {
        EXPECT_NEAR(corpse_fall(k.seconds), k.fall, 1e-6f) << k.seconds;
        EXPECT_NEAR(corpse_sink(k.seconds), k.sink, 1e-6f) << k.seconds;
    }
    // A corpse 1.8 s dead lies 0.25 below the ground, its shadow at 0.21.
    PassFixture f;
    Corpse body;
    body.body.kind = CREATURE_HOLLOW;
    body.body.radius = 0.34f;
    body.body.look = {1, 0};
    body.body.state = CREATURE_RECOVER;
    body.body.pos = f.ahead(5.0f);
    body.clock = 1.8f;
    f.world.corpses.push_back(body);
    f.run();
    const std::vector<Vertex> g = f.glow_vertices();
    ASSERT_FALSE(g.empty());
    EXPECT_NEAR(centre_of(g, 0).y, f.ground(body.body.pos) - 0.25f + 0.025f, 1e-4f);
    EXPECT_EQ(g[0].a, colour_byte(0.21f));
}

TEST(Flames, FourSpritesThatScaleWithTheFlameExceptTheGlowLift) {
    const FlameContext context{1.7f, {1, 0, 0}, {0, 1, 0}};
    const Vec3 q{2, 1, 3};
    MeshBatch small = make_mesh_batch(10), large = make_mesh_batch(10);
    draw_flames(context, small, q, 0.1f, 3.0f);
    draw_flames(context, large, q, 0.3f, 3.0f);
    ASSERT_EQ(small.vertices.size(), 16u);
    for (int s = 0; s < 3; ++s) {
        const Vec3 a = centre_of(small.vertices, size_t(4 * s)) - q;
        const Vec3 b = centre_of(large.vertices, size_t(4 * s)) - q;
        EXPECT_NEAR(b.x, 3.0f * a.x, 1e-5f);
        EXPECT_NEAR(b.y, 3.0f * a.y, 1e-5f);
        EXPECT_NEAR(b.z, 3.0f * a.z, 1e-5f);
        // Half sizes 1, 0.75 and 0.5 × h × the shared flicker.
        const float ha = small.vertices[size_t(4 * s + 1)].x - small.vertices[size_t(4 * s)].x;
        const float hb = large.vertices[size_t(4 * s + 1)].x - large.vertices[size_t(4 * s)].x;
        EXPECT_NEAR(hb, 3.0f * ha, 1e-5f);
    }
    // The middle tongue's worked-out centre: d = 9t + b + 1.
    const float t = 1.7f, b = 3.0f, h = 0.1f, d = 9.0f * t + b + 1.0f;
    const Vec3 mid = centre_of(small.vertices, 4);
    EXPECT_NEAR(mid.x, q.x + 0.15f * h * std::sin(d), 1e-5f);
    EXPECT_NEAR(mid.y, q.y + 0.24f * h * std::fabs(std::sin(1.3f * d)) + 0.36f * h, 1e-5f);
    EXPECT_NEAR(mid.z, q.z + 0.15f * h * std::cos(0.8f * d), 1e-5f);
    const float flicker = 0.8f + 0.2f * std::sin(11.0f * t + b) * std::cos(23.0f * t + 2.0f * b);
    EXPECT_NEAR(small.vertices[5].x - small.vertices[4].x, 2.0f * 0.75f * h * flicker, 1e-5f);
    // The glow: 0.1 up whatever the scale, half size 4.5 h.
    EXPECT_NEAR(centre_of(small.vertices, 12).y, q.y + 0.1f, 1e-6f);
    EXPECT_NEAR(centre_of(large.vertices, 12).y, q.y + 0.1f, 1e-6f);
    EXPECT_NEAR(large.vertices[13].x - large.vertices[12].x, 2.0f * 4.5f * 0.3f, 1e-5f);
    EXPECT_EQ(small.vertices[0].r, 255);
    EXPECT_EQ(small.vertices[0].g, colour_byte(0.470588f));
}

}  // namespace

namespace {

// The zoo's group 4 puts the Hollow King first in its arc, posed
// mid-wind-up (0.8), with a Cultist beside it: the pass draws the King's
// crimson mantle (0.439, 0.078, 0.157) around the King's own place, and the
// Cultist's nowhere near it.
TEST(CreaturePass, ZooGroupFourShowsThePosedHollowKing) {
    PassFixture f;
    f.world.creatures.clear();
    f.world.objects.clear();
    setenv("ORVEK_ZOO", "4", 1);
    run_zoo(f.world);
    unsetenv("ORVEK_ZOO");
    ASSERT_EQ(f.world.creatures.size(), 2u);
    const Creature& king = f.world.creatures[0];
    ASSERT_EQ(king.kind, CREATURE_HOLLOW_KING);
    ASSERT_FLOAT_EQ(king.windup_pose, 0.8f);
    f.cam = build_frame_camera(f.world, CameraSettings{}, 16.0f / 9.0f);
    f.planes = frustum_planes_of(f.cam.view_proj);
    f.run();
    const Colour mantle{0.439f, 0.078f, 0.157f, 1.0f};
    size_t near_king = 0, elsewhere = 0;
    for (const FinishedMesh& m : f.opaque.meshes)
        for (const Vertex& v : m.vertices) {
            if (v.r != colour_byte(mantle.r) || v.g != colour_byte(mantle.g) || v.b != colour_byte(mantle.b)) continue;
            if (std::hypot(v.x - king.pos.x, v.z - king.pos.y) < 1.5f) ++near_king;
            else ++elsewhere;
        }
    EXPECT_GT(near_king, 50u);
    EXPECT_EQ(elsewhere, 0u);
}

}  // namespace
