// The scene's short-lived things, level objects, torches, exit marker and
// ambient extras, built into batches without a window: the hashes, the
// formulas at their stated moments, and what each step puts in the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/terrain.h"
#include "mesh/frustum.h"
#include "mesh/primitives.h"
#include "render/ambient_extras.h"
#include "render/effects_pass.h"
#include "render/exit_marker.h"
#include "render/level_objects_pass.h"
#include "render/torch_props.h"
#include "tests/models/batch_probe.h"
#include "tests/render/scene_worlds.h"

namespace {

// A depth with every list emptied, the eye at `eye` looking along the
// camera axes (1, 0, 0) and (0, 1, 0), with no frustum test.
struct SceneFixture {
    // The dungeon scene supplies a valid world to build on. Each test has its own fixture, so what
    // a test adds to the lists or moves on the map does not reach the next one.
    WorldState world = make_scene_world("dungeon");
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    Vec3 eye{20.0f, 1.6f, 20.0f};
    float reach = 34.0f;
    float time = 2.0f;

    // Emptying the lists, the torches and the wisp's time leaves nothing to draw but what a test
    // adds, which is what lets the tests compare exact vertex and sprite counts.
    SceneFixture() {
        clear_place_lists(world);
        world.map.place = PlaceKind::Rooms;  // under a ceiling, flat ground
        world.map.torches.clear();
        world.player.wisp_time = 0.0f;
    }
    // Built afresh on each call, so it follows later changes to the fixture's eye, reach and time.
    // Tests that need view planes or a far detail distance set them on their own copy.
    CreaturePassView view() const { return {eye, TEST_RIGHT, TEST_UP, reach, time, nullptr, {}}; }
    // Detail is left alone here while material is put back to 0, so a test that finds another
    // detail afterwards knows the pass changed it.
    void reset() {
        reset_batch(opaque);
        reset_batch(glow);
        opaque.material = 0.0f;
    }
    // Empties both batches first, so a count read afterwards belongs to this one pass and not to
    // the sum of several.
    void effects() {
        reset();
        draw_effects_pass(world, view(), opaque, glow);
        finish_batch(opaque);
        finish_batch(glow);
    }
    // Takes world x and z. Things on the map keep their place as x and y, so a map y is passed
    // here as z: an object at (22, 20) stands on ground(22, 20).
    float ground(float x, float z) const { return ground_height(world.map, x, z); }
};

TEST(EffectHash, GivesTheStatedValues) {
    // The hashes are pinned exactly because positions and sizes hang on them. The last two decimal
    // digits of this hash and the next, 80 and 39, are the fractions 0.80 and 0.39 expected of
    // particle_random below.
    EXPECT_EQ(effect_hash(0, PARTICLE_STREAM), 45040080u);
    EXPECT_EQ(effect_hash(0x165667B1u, PARTICLE_STREAM), 165591139u);
    // The key steps by the same amount for each entry: 2 × 0x165667B1 is the 0x2CACCF62 of the
    // next line.
    EXPECT_EQ(effect_key(1), 0x165667B1u);
    EXPECT_EQ(effect_key(2), 0x2CACCF62u);  // wraps
    EXPECT_FLOAT_EQ(particle_random(0), 0.80f);
    EXPECT_FLOAT_EQ(particle_random(1), 0.39f);
    EXPECT_EQ(effect_hash(0, 0x844D8EBCu), 2182031583u);
    const StarPlacement first = star_placement(0);
    EXPECT_NEAR(first.azimuth, 2.230f, 1e-6f);
    EXPECT_NEAR(first.elevation, 0.61f * 1.2f + 0.12f, 1e-6f);
    EXPECT_NEAR(first.elevation, 0.852f, 1e-6f);
    EXPECT_FLOAT_EQ(first.half_size, 0.22f);
    // The product m is the step before the last shift.
    const EffectHash h = effect_hash_of(0, PARTICLE_STREAM);
    EXPECT_EQ(h.hash, h.product ^ (h.product >> 16));
}

TEST(EffectFormulas, RingRadiusTelegraphAndParticleFractions) {
    struct RingCase { float start, end, age, duration, radius; };
    // The radius follows start + (end − start) × (1 − (1 − age/duration)²), fast at first and
    // slowing toward the end. Halfway that is 0.2 + 1.8 × 0.75 = 1.55; in the last row a quarter
    // of the time is gone, so 0.75² = 0.5625 and the radius is 1 + 2 × 0.4375 = 1.875.
    const RingCase rings[] = {
        {0.2f, 2.0f, 0.0f, 0.3f, 0.2f},    // starts at the start radius
        {0.2f, 2.0f, 0.15f, 0.3f, 1.55f},  // halfway: 1 − 0.25 of the way, not half
        {0.2f, 2.0f, 0.3f, 0.3f, 2.0f},
        {1.0f, 3.0f, 0.5f, 2.0f, 1.0f + 2.0f * (1.0f - 0.5625f)},
    };
    for (const RingCase& c : rings)
        EXPECT_NEAR(effect_ring_radius(c.start, c.end, c.age, c.duration), c.radius, 1e-5f) << c.age;

    struct FillCase { float elapsed, duration, fill; };
    // The fill is elapsed over duration held to 0..1, so 2.0 of 1.0 gives 1 and a negative time
    // gives 0. A duration of 0 must not divide: it counts as already full.
    const FillCase fills[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.25f}, {2.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f},
                              {0.5f, 0.0f, 1.0f}};
    for (const FillCase& c : fills) EXPECT_FLOAT_EQ(telegraph_fill(c.elapsed, c.duration), c.fill) << c.elapsed;

    struct LifeCase { float life, full, p; };
    // Life left over full life, also held to 0..1. Here a full life of 0 gives 0, the opposite of
    // the telegraph's answer, so such a particle counts as spent.
    const LifeCase lives[] = {{0.4f, 0.8f, 0.5f}, {1.2f, 0.8f, 1.0f}, {-0.3f, 0.8f, 0.0f}, {0.5f, 0.0f, 0.0f}};
    for (const LifeCase& c : lives) EXPECT_FLOAT_EQ(particle_fraction(c.life, c.full), c.p) << c.life;

    // An ember rises as it ages; a spark falls as its life runs out.
    const ParticleSprite young = particle_sprite(1.0f, 0.8f, 0.1f, 0.5f, true);
    // Only the first argument, the share of life left, differs from the young one, so the extra
    // 0.4 of lift comes from age alone: 0.91 grows to 1.31.
    const ParticleSprite old = particle_sprite(0.0f, 0.8f, 0.1f, 0.5f, true);
    // The 0.56 is 0.7 times the random 0.8. The same formula with 0.39 gives the height checked in
    // the particle part of the effects pass test.
    EXPECT_NEAR(young.lift, 0.35f + 0.56f, 1e-6f);
    EXPECT_NEAR(old.lift, 0.35f + 0.56f + 0.4f, 1e-6f);
    EXPECT_NEAR(young.half_size, 1.3f * 0.1f * 1.2f, 1e-6f);
    EXPECT_FLOAT_EQ(young.alpha, 1.0f);
    const ParticleSprite spark = particle_sprite(0.5f, 0.39f, 0.1f, 0.5f, false);
    // In numbers: 0.2 + 0.8 × 0.39 = 0.512, a quarter of it is 0.128, and the base of 0.03 makes
    // 0.158.
    EXPECT_NEAR(spark.lift, 0.03f + 0.25f * (0.2f + 0.8f * 0.39f), 1e-6f);
    EXPECT_NEAR(spark.half_size, 0.1f * 0.9f, 1e-6f);
    EXPECT_NEAR(spark.alpha, 0.5f * 0.7f, 1e-6f);

    // The strength equals the time left during the last unit of time and is held at 1 before that,
    // so the wisp fades out instead of vanishing at once.
    EXPECT_FLOAT_EQ(wisp_strength(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(wisp_strength(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(wisp_strength(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(wisp_strength(-1.0f), 0.0f);
}

TEST(EffectsPass, ProjectilesDrawAtRestAndTheStreakIgnoresItsRadius) {
    SceneFixture f;
    Projectile still;
    still.x = 22.0f, still.y = 20.0f;
    still.radius = 0.2f;
    still.look = LOOK_BOLT;
    // With no velocity set there is no direction of flight to lay the trail along. The three
    // sprites must still come out, with the trail at the halo's own place.
    f.world.projectiles = {still};
    f.effects();
    std::vector<Sprite> s = sprites_of(f.glow);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[0].half, 2.6f * 0.2f, 1e-5f);
    EXPECT_NEAR(s[1].half, 1.8f * 0.2f, 1e-5f);
    EXPECT_NEAR(s[1].centre.x, s[0].centre.x, 1e-5f) << "the trail coincides with the halo";
    EXPECT_NEAR(s[0].centre.y, f.ground(22.0f, 20.0f) + 0.72f, 1e-4f);

    std::vector<float> halves[2];
    for (int k = 0; k < 2; ++k) {
        Projectile wave = still;
        wave.look = LOOK_BLADE_WAVE;
        wave.vx = 3.0f;
        // The two radii are thirty times apart. The lists of half sizes are compared exactly
        // below, so even a slight influence of the radius on the blade wave would show.
        wave.radius = k ? 3.0f : 0.1f;
        f.world.projectiles = {wave};
        f.effects();
        for (const Sprite& sp : sprites_of(f.glow)) halves[k].push_back(sp.half);
    }
    // Stops the test here if a sprite is missing, since the third half size is read by index
    // below.
    ASSERT_EQ(halves[0].size(), 3u);
    EXPECT_EQ(halves[0], halves[1]);
    EXPECT_NEAR(halves[0][2], 0.4f, 1e-5f);

    Projectile arrow = still;
    arrow.look = LOOK_ARROW;
    arrow.vx = 5.0f;
    f.world.projectiles = {arrow};
    f.effects();
    // An arrow is a solid body: it goes into the opaque batch and adds no glow.
    EXPECT_EQ(vertex_count(f.glow), 0u);
    EXPECT_GT(vertex_count(f.opaque), 0u);

    // At the draw distance a projectile is skipped.
    arrow.x = f.eye.x + f.reach;
    f.world.projectiles = {arrow};
    f.effects();
    EXPECT_EQ(vertex_count(f.opaque), 0u);
}

TEST(EffectsPass, RingsOfNoDurationAndSigilsBeyondReach) {
    SceneFixture f;
    EffectRing ring;
    ring.x = 24.0f, ring.y = 20.0f;
    ring.start_radius = 0.2f, ring.end_radius = 2.0f;
    ring.age = 0.1f, ring.duration = 0.3f;
    ring.color = {1, 0, 0, 1};
    f.world.rings = {ring};
    f.effects();
    const size_t plain = vertex_count(f.glow);
    // 112 vertices for a ring without a sigil. The cases below measure against this number.
    EXPECT_EQ(plain, 28u * 4u);

    EffectRing spell = ring;
    spell.style = 6;
    f.world.rings = {spell};
    f.effects();
    EXPECT_GT(vertex_count(f.glow), plain) << "a spell ring lays its sigil";

    // One unit past the reach the count falls back to exactly the plain ring's: the distance drops
    // the sigil but not the ring itself.
    spell.x = f.eye.x + f.reach + 1.0f;
    f.world.rings = {spell};
    f.effects();
    EXPECT_EQ(vertex_count(f.glow), plain) << "beyond the draw distance the ring keeps no sigil";

    // The ring's growth divides its age by its duration, so a duration of zero or less has no
    // meaningful radius and the ring must add no vertices at all.
    for (float duration : {0.0f, -1.0f}) {
        EffectRing none = ring;
        none.duration = duration;
        f.world.rings = {none};
        f.effects();
        EXPECT_EQ(vertex_count(f.glow), 0u) << duration;
    }
}

TEST(EffectsPass, TelegraphsLootWispAndParticles) {
    SceneFixture f;
    SlamZone zone;
    zone.x = 25.0f, zone.y = 22.0f;
    zone.radius = 2.0f;
    zone.delay = 1.0f;
    f.world.slam_zones = {zone};
    f.effects();
    // The zone is built of three parts of 26 quads each, 312 vertices. The filling disc is among
    // them even while it has no area, so the count does not depend on the elapsed time.
    EXPECT_EQ(vertex_count(f.glow), 3u * 26u * 4u);
    // With elapsed 0 the filling disc has no area: its quads all sit at the centre.
    const Colour fill{1, 0.27451f, 0.117647f, 0.3f};
    for (const Vertex& v : vertices_of_colour(f.glow, fill)) EXPECT_NEAR(std::hypot(v.x - 25.0f, v.z - 22.0f), 0.0f, 1e-5f);
    // Elapsed 5 of a delay of 1 is far past the end. The fill is held at 1, so the disc stops at
    // the zone's radius of 2 instead of growing to 10.
    f.world.slam_zones[0].elapsed = 5.0f;
    f.effects();
    // This stays 0 if no vertex has the fill colour, so reaching 2.0 below also proves that the
    // colour picks out a real disc.
    float widest = 0.0f;
    for (const Vertex& v : vertices_of_colour(f.glow, fill)) widest = std::max(widest, std::hypot(v.x - 25.0f, v.z - 22.0f));
    EXPECT_NEAR(widest, 2.0f, 1e-4f) << "the filling disc covers the zone once the attack lands";
    f.world.slam_zones.clear();

    LootDrop souls;
    souls.x = 21.0f, souls.y = 21.0f;
    souls.bulb_flag = 1;
    f.world.loot = {souls};
    f.effects();
    std::vector<Sprite> s = sprites_of(f.glow);
    // The checks below go by index: the wide glow comes first, the small core second.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].r, colour_byte(0.666667f));
    EXPECT_NEAR(s[0].half, 0.16f, 1e-5f);
    EXPECT_NEAR(s[1].half, 0.045f, 1e-5f);
    // The pass draws every list it finds filled, so the loot has to go before the wisp's sprites
    // can be counted alone.
    f.world.loot.clear();

    // A time of 0.5 gives a strength of 0.5, which is expected as the alpha of the third sprite.
    f.world.player.wisp_time = 0.5f;
    f.effects();
    s = sprites_of(f.glow);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].a, colour_byte(0.5f)) << "half strength";
    // At strength 0 the wisp is left out altogether, not drawn as transparent sprites.
    f.world.player.wisp_time = 0.0f;
    f.effects();
    EXPECT_EQ(vertex_count(f.glow), 0u);

    Particle p;
    p.x = 22.0f, p.y = 20.0f;
    p.life = 0.5f, p.full_life = 0.5f;
    p.size = 0.1f;
    p.color = {1, 1, 1, 1};
    p.glow = 1;
    Particle dead = p;
    dead.full_life = 0.0f;
    // The order matters: the skipped particle stands first, so the drawn one has index 1 and the
    // random 0.39, lifting it 0.35 + 0.273 = 0.623. If skipped entries did not count, it would
    // take 0.80 and rise 0.91. Its life is full, so age adds nothing.
    f.world.particles = {dead, p};
    f.effects();
    s = sprites_of(f.glow);
    ASSERT_EQ(s.size(), 1u) << "a particle without a life to fade over is skipped";
    // The key advanced past the skipped entry: the drawn one is the second.
    EXPECT_NEAR(s[0].centre.y, f.ground(22.0f, 20.0f) + 0.35f + 0.7f * 0.39f, 1e-4f);
}

TEST(LevelObjects, ReliquaryLidAndGlowOverTheOpening) {
    struct Case { std::optional<double> opened; double now; bool used; float f, angle, glow; };
    // The opening takes 0.55: at 10.275 half of it has passed. The lid eases in and out as f²(3 −
    // 2f) of 1.46 rad, so a quarter of the time gives 0.0625 × 2.5 = 0.15625 of the turn. The glow
    // is a steady 0.2 before use; once used it follows 1.2 × f × (1 − f), which is 0.225 at a
    // quarter, 0.3 at its peak halfway and 0 at both ends.
    const Case cases[] = {
        {std::nullopt, 10.0, false, 0.0f, 0.0f, 0.2f},
        {10.0, 10.275, true, 0.5f, 0.73f, 0.3f},
        {10.0, 10.55, true, 1.0f, 1.46f, 0.0f},
        {10.0, 12.0, true, 1.0f, 1.46f, 0.0f},
        {10.0, 9.0, true, 0.0f, 0.0f, 0.0f},   // a clock before the opening
        {10.0, 10.1375, true, 0.25f, 0.15625f * 1.46f, 0.225f},
    };
    for (const Case& c : cases) {
        // Without an opening time the fraction is 0, as it is for a clock before the opening. Only
        // the used flag then tells the two apart, and it decides between a glow of 0.2 and none.
        const float f = reliquary_opening(c.opened, c.now);
        EXPECT_NEAR(f, c.f, 1e-5f) << c.now;
        EXPECT_NEAR(reliquary_lid_angle(f), c.angle, 1e-5f) << c.now;
        EXPECT_NEAR(reliquary_glow(f, c.used), c.glow, 1e-5f) << c.now;
    }
}

TEST(LevelObjects, VillageKindsAndObjectsAtTheDrawDistanceDrawNothing) {
    SceneFixture f;
    // Walks the kinds by number, so it relies on the village kinds lying together from the elder
    // to the fixture. A kind added outside that range is not covered here.
    for (uint8_t kind = OBJECT_ELDER; kind <= OBJECT_FIXTURE; ++kind) {
        LevelObject o;
        o.kind = kind;
        o.x = 22.0f, o.y = 20.0f;
        f.world.objects.push_back(o);
    }
    f.reset();
    draw_level_objects(f.world, f.view(), f.opaque, f.glow);
    EXPECT_EQ(vertex_count(f.opaque) + vertex_count(f.glow), 0u);

    for (uint8_t kind = OBJECT_RELIQUARY; kind <= OBJECT_GNOME_TRADER; ++kind) {
        LevelObject o;
        o.kind = kind;
        // Places the foot exactly one reach from the eye along x, where it must be left out. Moved
        // 0.01 nearer below, the same object must be drawn, which fixes the limit from both sides.
        o.x = f.eye.x + f.reach, o.y = f.eye.z;
        f.world.objects = {o};
        f.reset();
        draw_level_objects(f.world, f.view(), f.opaque, f.glow);
        EXPECT_EQ(vertex_count(f.opaque) + vertex_count(f.glow), 0u) << int(kind);
        f.world.objects[0].x -= 0.01f;
        f.reset();
        draw_level_objects(f.world, f.view(), f.opaque, f.glow);
        EXPECT_GT(vertex_count(f.opaque), 0u) << int(kind);
        // The batch is shared by whatever is drawn next, so a pass that changes material or detail
        // for one object must put both back, or later shapes would take them over.
        EXPECT_EQ(f.opaque.material, 0.0f) << int(kind);
        EXPECT_EQ(f.opaque.detail, 10u) << int(kind);
    }
}

TEST(LevelObjects, UsedObjectsChangeTheirLook) {
    SceneFixture f;
    auto draw_one = [&](uint8_t kind, uint8_t used) {
        LevelObject o;
        o.kind = kind;
        o.x = 23.0f, o.y = 20.0f;
        o.used = used;
        f.world.objects = {o};
        f.reset();
        draw_level_objects(f.world, f.view(), f.opaque, f.glow);
    };
    draw_one(OBJECT_WEEPING_SAINT, 0);
    EXPECT_EQ(sprites_of(f.glow).size(), 2u);
    // Kept to show that praying changes the glow alone: the used saint must have the same number
    // of solid vertices.
    const size_t stone = vertex_count(f.opaque);
    draw_one(OBJECT_WEEPING_SAINT, 1);
    EXPECT_EQ(vertex_count(f.glow), 0u) << "a saint prayed at loses both glows";
    EXPECT_EQ(vertex_count(f.opaque), stone);
    draw_one(OBJECT_CONTAINER, 0);
    const size_t whole = vertex_count(f.opaque);
    draw_one(OBJECT_CONTAINER, 1);
    EXPECT_EQ(vertex_count(f.opaque), 3u * 91u) << "three shards";
    // Without this, the count of 273 would prove nothing if the whole container happened to have
    // as many vertices.
    EXPECT_NE(whole, 3u * 91u);
}

TEST(TorchProps, PhasesSmokeAndTheBatchLeftPlain) {
    EXPECT_FLOAT_EQ(torch_flame_phase(0), 0.0f);
    EXPECT_FLOAT_EQ(torch_flame_phase(1), 3.1f);
    EXPECT_FLOAT_EQ(torch_flame_phase(4), 12.4f);
    struct SmokeCase { uint32_t torch, puff; float t, phase; };
    // The phase is the fractional part of 0.37 × torch + 0.5 × puff + 0.51 × time. For the last
    // row 0.74 + 0.5 + 0.51 = 1.75, which wraps to 0.75. The half step between the two puffs keeps
    // one rising while the other starts again.
    const SmokeCase smokes[] = {
        {0, 0, 0.0f, 0.0f}, {0, 1, 0.0f, 0.5f}, {1, 0, 0.0f, 0.37f}, {0, 0, 1.0f, 0.51f}, {2, 1, 1.0f, 0.75f},
    };
    for (const SmokeCase& c : smokes) {
        const SmokePuff p = torch_smoke(c.torch, c.puff, c.t);
        EXPECT_NEAR(p.phase, c.phase, 1e-5f) << c.torch << " " << c.puff << " " << c.t;
        EXPECT_NEAR(p.height, 1.62f + 0.55f * c.phase, 1e-5f);
        EXPECT_NEAR(p.half_size, 0.1f + 0.18f * c.phase, 1e-5f);
        // The alpha falls to 0 as the phase nears 1, so a puff has faded out by the time it jumps
        // back down to its start. At phase 0.75 it is 0.03.
        EXPECT_NEAR(p.alpha, 0.12f * (1.0f - c.phase), 1e-5f);
        EXPECT_NEAR(p.sway, 0.075f * c.phase * std::sin(float(c.torch) + 4.0f * c.phase), 1e-5f);
    }

    SceneFixture f;
    // A value other than the fixture's 10, so the check below shows that the caller's own detail
    // is kept and not some fixed number written back.
    f.opaque.detail = 7;
    auto draw_at = [&](float dx) {
        f.world.map.torches = {Vec2{f.eye.x + dx, f.eye.z}};
        reset_batch(f.opaque);
        reset_batch(f.glow);
        draw_torch_props(f.world, f.view(), f.opaque, f.glow);
    };
    draw_at(5.0f);
    const size_t near_glow = vertex_count(f.glow);
    EXPECT_EQ(f.opaque.material, 0.0f);
    EXPECT_EQ(f.opaque.detail, 7u);
    draw_at(12.0f);
    // The two smoke puffs are one quad each, so eight vertices go while the flames and the solid
    // torch stay.
    EXPECT_EQ(vertex_count(f.glow), near_glow - 2u * 4u) << "no smoke 12 units away";
    EXPECT_GT(vertex_count(f.opaque), 0u);
    draw_at(f.reach);
    EXPECT_EQ(vertex_count(f.opaque) + vertex_count(f.glow), 0u);
}

// Under open sky: a torch post and its flames lie inside its view sphere and
// within POST_REACH of its foot; a post whose sphere lies beyond a view
// plane is left out, one reaching back over it drawn; a post wholly beyond
// the far detail distance has plain boxes (fewer vertices), nearer it is
// whole; the batch's detail is kept.
TEST(TorchProps, PostsOutOfViewAreLeftOutAndFarPostsArePlain) {
    SceneFixture f;
    f.world.map.place = PlaceKind::Village;
    // With a zero normal and zero distance no plane can put a sphere outside, so nothing is culled
    // until a test fills in the first plane.
    FrustumPlanes planes{};
    auto draw_post = [&](float dx, float far_detail) {
        f.world.map.torches = {Vec2{f.eye.x + dx, f.eye.z}};
        f.reset();
        CreaturePassView v = f.view();
        v.planes = &planes;
        v.far_detail = far_detail;
        draw_torch_props(f.world, v, f.opaque, f.glow);
        EXPECT_EQ(f.opaque.detail, 10u);
        return vertex_count(f.opaque);
    };
    const float x = f.eye.x + 25.0f;
    const float g = f.ground(x, f.eye.z);
    const size_t whole = draw_post(25.0f, 1e30f);
    ASSERT_GT(whole, 0u);
    const Vec3 centre{x + POST_CULL_OFFSET, g + POST_CULL_LIFT, f.eye.z};
    for (const MeshBatch* b : {&f.opaque, &f.glow})
        for (const Vertex& v : all_vertices(*b)) {
            // Culling tests the sphere and not the vertices. A vertex outside it could still be in
            // view when the whole post is dropped, and would vanish at the screen's edge.
            EXPECT_LE(length(Vec3{v.x, v.y, v.z} - centre), POST_CULL_RADIUS);
            EXPECT_LE(std::hypot(v.x - x, v.z - f.eye.z), POST_REACH);
        }
    // The post's nearest possible point is 25 − POST_REACH away, here 0.05 short of the limit, so
    // it keeps its full shape. The next call moves the limit 0.05 to the other side of that point.
    EXPECT_EQ(draw_post(25.0f, 25.0f - POST_REACH + 0.05f), whole);
    const size_t plain = draw_post(25.0f, 25.0f - POST_REACH - 0.05f);
    EXPECT_LT(plain, whole);
    EXPECT_GT(plain, 0u);
    for (float margin : {-0.02f, 0.02f}) {
        // The sphere's centre lies POST_CULL_RADIUS − margin beyond the plane. At −0.02 the sphere
        // ends 0.02 short of the view and the post is dropped; at 0.02 it reaches 0.02 back in and
        // is drawn.
        planes.planes[0] = {-1.0f, 0.0f, 0.0f, centre.x - POST_CULL_RADIUS + margin};  // keeps x <= d
        EXPECT_EQ(draw_post(25.0f, 1e30f) > 0, margin > 0.0f) << margin;
    }
}

// The village portal lies inside its view sphere, its stones inside the
// smaller one and within PORTAL_REACH of its foot. Out of view it is left
// out; with only its stones out of view the disc and sprites stay; wholly
// beyond the far detail distance the stones are plain boxes.
TEST(ExitMarker, PortalOutOfViewAndFarOff) {
    SceneFixture f;
    // The exit takes the portal's look from this flag, while the place set below puts it under
    // open sky.
    f.world.in_village = 1;
    f.world.map.place = PlaceKind::Village;
    f.world.map.exit = Vec2{f.eye.x + 25.0f, f.eye.z};
    const float ex = f.world.map.exit.x, ez = f.world.map.exit.y;
    const Vec3 c{ex, f.ground(ex, ez) + PORTAL_LIFT, ez};
    FrustumPlanes planes{};
    auto draw = [&](float far_detail) {
        f.reset();
        CreaturePassView v = f.view();
        v.planes = &planes;
        v.far_detail = far_detail;
        draw_exit_marker(f.world, v, f.opaque, f.glow);
        EXPECT_EQ(f.opaque.detail, 10u);
    };
    draw(1e30f);
    const size_t stones = vertex_count(f.opaque), sprites = vertex_count(f.glow);
    ASSERT_GT(stones, 0u);
    for (const Vertex& v : all_vertices(f.opaque)) {
        EXPECT_LE(length(Vec3{v.x, v.y, v.z} - c), PORTAL_SOLID_RADIUS);
        EXPECT_LE(std::hypot(v.x - ex, v.z - ez), PORTAL_REACH);
    }
    // The disc and sprites reach farther out than the stones, hence the larger sphere for the
    // whole portal.
    for (const Vertex& v : all_vertices(f.glow)) EXPECT_LE(length(Vec3{v.x, v.y, v.z} - c), PORTAL_CULL_RADIUS);
    draw(25.0f - PORTAL_REACH + 0.05f);
    EXPECT_EQ(vertex_count(f.opaque), stones);
    draw(25.0f - PORTAL_REACH - 0.05f);
    EXPECT_LT(vertex_count(f.opaque), stones);
    EXPECT_GT(vertex_count(f.opaque), 0u);
    // Distance simplifies the stones only; the glow must be unchanged.
    EXPECT_EQ(vertex_count(f.glow), sprites);

    struct Case {
        float plane_d;  // the view keeps x <= plane_d
        bool stones, sprites;
    };
    // The plane moves toward the eye from case to case. It first passes the near side of the
    // stones' smaller sphere, then that of the whole portal's larger one, with 0.02 to either side
    // of each. Between the two the stones are gone and the sprites remain.
    for (Case k : {Case{c.x - PORTAL_SOLID_RADIUS + 0.02f, true, true}, Case{c.x - PORTAL_SOLID_RADIUS - 0.02f, false, true},
                   Case{c.x - PORTAL_CULL_RADIUS + 0.02f, false, true}, Case{c.x - PORTAL_CULL_RADIUS - 0.02f, false, false}}) {
        planes.planes[0] = {-1.0f, 0.0f, 0.0f, k.plane_d};
        draw(1e30f);
        EXPECT_EQ(vertex_count(f.opaque) > 0, k.stones) << k.plane_d;
        EXPECT_EQ(vertex_count(f.glow), k.sprites ? sprites : 0u) << k.plane_d;
    }
}

// Every level object of kinds 0 to 4 lies within LEVEL_OBJECT_REACH of its
// foot; one wholly beyond the far detail distance has its boxes built with
// fewer vertices, nearer it is whole. Lathes keep their detail of 12 either
// way, so the urn and the brazier (lathes only) do not change at all.
TEST(LevelObjects, ObjectsWhollyBeyondTheFarDetailDistanceAreSimple) {
    SceneFixture f;
    for (uint8_t kind = OBJECT_RELIQUARY; kind <= OBJECT_GNOME_TRADER; ++kind) {
        const bool lathes_only = kind == OBJECT_CONTAINER || kind == OBJECT_BRAZIER;
        LevelObject o;
        o.kind = kind;
        o.x = f.eye.x + 25.0f, o.y = f.eye.z;
        f.world.objects = {o};
        auto draw = [&](float far_detail) {
            f.reset();
            CreaturePassView v = f.view();
            v.far_detail = far_detail;
            draw_level_objects(f.world, v, f.opaque, f.glow);
            EXPECT_EQ(f.opaque.detail, 10u) << int(kind);
            return vertex_count(f.opaque);
        };
        const size_t whole = draw(1e30f);
        for (const MeshBatch* b : {&f.opaque, &f.glow})
            for (const Vertex& v : all_vertices(*b))
                EXPECT_LE(std::hypot(v.x - o.x, v.z - o.y), LEVEL_OBJECT_REACH) << int(kind);
        EXPECT_EQ(draw(25.0f - LEVEL_OBJECT_REACH + 0.05f), whole) << int(kind);
        const size_t simple = draw(25.0f - LEVEL_OBJECT_REACH - 0.05f);
        if (lathes_only) EXPECT_EQ(simple, whole) << int(kind);
        else EXPECT_LT(simple, whole) << int(kind);
        EXPECT_GT(simple, 0u) << int(kind);
    }
}

TEST(ExitMarker, LooksByPlaceAndDistance) {
    SceneFixture f;
    f.world.map.exit = Vec2{f.eye.x + 10.0f, f.eye.z};
    EXPECT_EQ(exit_marker_look(f.world, f.eye, f.reach), EXIT_DOORWAY);
    EXPECT_EQ(exit_marker_look(f.world, f.eye, 10.0f), EXIT_HIDDEN) << "exactly at the draw distance";
    // The distance is taken on the ground: counting the eye's height of 1.6 it would be about
    // 10.13, and a reach of 10.001 would still hide the exit.
    EXPECT_EQ(exit_marker_look(f.world, f.eye, 10.001f), EXIT_DOORWAY);
    f.world.in_village = 1;
    EXPECT_EQ(exit_marker_look(f.world, f.eye, f.reach), EXIT_PORTAL);
    // Both flags are set now, so this also checks that the tavern goes before the village.
    f.world.village.in_tavern = 1;
    EXPECT_EQ(exit_marker_look(f.world, f.eye, f.reach), EXIT_TAVERN_DOOR);
    f.world.in_village = 0;
    f.world.village.in_tavern = 0;
    f.world.map.place = PlaceKind::Arena;
    f.world.map.exit = Vec2{20.0f, 25.0f};
    // In the arena the exit hides from 6 units off, however large the reach: from z 31 to 25 is 6
    // and hidden, from 30.9 it is 5.9 and shown.
    EXPECT_EQ(exit_marker_look(f.world, Vec3{20.0f, 1.6f, 31.0f}, 105.0f), EXIT_HIDDEN);
    EXPECT_EQ(exit_marker_look(f.world, Vec3{20.0f, 1.6f, 30.9f}, 105.0f), EXIT_DOORWAY);

    // All three inputs lie in the cell from 12 to 13 and give the same plane, 0.96 into that cell,
    // wherever in it the door's point is.
    EXPECT_FLOAT_EQ(tavern_door_plane(12.0f), 12.96f);
    EXPECT_FLOAT_EQ(tavern_door_plane(12.93f), 12.96f);
    EXPECT_FLOAT_EQ(tavern_door_plane(12.5f), 12.96f);

    for (int arm = 0; arm < 4; ++arm) {
        const Vec3 first = portal_swirl_offset(arm, 0, 0.0f);
        EXPECT_NEAR(first.x, 1.5f * std::cos(float(arm) * HALF_TURN / 2.0f), 1e-5f) << arm;
        EXPECT_NEAR(first.y, 1.5f * std::sin(float(arm) * HALF_TURN / 2.0f), 1e-5f) << arm;
        // The arms start a quarter turn apart at radius 1.5 and wind inward. Point 17 is the last
        // step before the centre, at 1.5/18 = 0.08333.
        EXPECT_NEAR(length(portal_swirl_offset(arm, 17, 0.0f)), 0.0833333f, 1e-5f) << arm;
    }
    // m = 0 at t = 0 has e = 0: at radius 3.6, 1.2 in front, with alpha 0.
    const PortalMote edge = portal_mote(0, 0.0f);
    EXPECT_NEAR(std::hypot(edge.offset.x, edge.offset.y), 3.6f, 1e-5f);
    EXPECT_NEAR(edge.offset.z, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(edge.alpha, 0.0f);
    // The time is solved from 0.071 × m + 0.35 × t = 0.5, so mote 1 is exactly halfway: half of
    // the 1.2 depth remains, on the other side, and the alpha is half of 0.85.
    const PortalMote half = portal_mote(1, (0.5f - 0.071f) / 0.35f);
    EXPECT_NEAR(half.alpha, 0.425f, 1e-4f);
    EXPECT_NEAR(half.offset.z, -0.6f, 1e-4f) << "odd motes come from behind";
}

TEST(ExitMarker, DoorwayVeilTurnsBlueWhenTheExitOpens) {
    SceneFixture f;
    f.world.map.exit = Vec2{f.eye.x + 5.0f, f.eye.z};
    auto veil_red = [&]() {
        f.reset();
        draw_exit_marker(f.world, f.view(), f.opaque, f.glow);
        finish_batch(f.glow);
        std::vector<Sprite> s = sprites_of(f.glow);
        // EXPECT and not ASSERT, because a fatal check returns no value and cannot stand in a
        // lambda that returns one. The next line therefore deals with an empty list itself.
        EXPECT_EQ(s.size(), 2u);  // the veil quad and the glow sprite
        return s.empty() ? 0 : int(s.back().r);
    };
    f.world.exit_open = 0;
    EXPECT_EQ(veil_red(), colour_byte(0.784314f));
    f.world.exit_open = 1;
    EXPECT_EQ(veil_red(), colour_byte(0.54902f));
}

TEST(AmbientExtras, WeatherByDepthBand) {
    struct Case { uint32_t depth, flecks; float speed; };
    // Bands of three depths that repeat every twelve: 1 to 3 clear, 4 to 6, 7 to 9 and 10 to 12
    // each with their own flecks, 13 clear again, and 16 back to the values of 4. Depth 0 lies
    // below the first band and is clear.
    const Case cases[] = {{0, 0, 0.0f},     {1, 0, 0.0f},    {3, 0, 0.0f},    {4, 60, -0.12f}, {6, 60, -0.12f},
                          {7, 170, -1.5f},  {9, 170, -1.5f}, {10, 100, 0.8f}, {12, 100, 0.8f}, {13, 0, 0.0f},
                          {15, 0, 0.0f},    {16, 60, -0.12f}};
    for (const Case& c : cases) {
        const Weather w = weather_for_depth(c.depth);
        EXPECT_EQ(w.flecks, c.flecks) << c.depth;
        EXPECT_FLOAT_EQ(w.speed, c.speed) << c.depth;
    }
    // A plain remainder would leave −3 negative; the result must lie from 0 up to the size, so it
    // becomes 17. 43 loses two whole turns of 20 and leaves 3.
    EXPECT_FLOAT_EQ(wrap_positive(-3.0f, 20.0f), 17.0f);
    EXPECT_FLOAT_EQ(wrap_positive(43.0f, 20.0f), 3.0f);
}

TEST(AmbientExtras, SkyAndWeatherOnlyUnderOpenSky) {
    SceneFixture f;
    // Indoors: dust motes only, never more than forty and none on rock.
    std::fill(f.world.map.floor.begin(), f.world.map.floor.end(), 1);
    // With floor everywhere and nothing blocked no mote can land on rock, so the count reaches its
    // full number.
    std::fill(f.world.map.blocked.begin(), f.world.map.blocked.end(), 0);
    f.reset();
    draw_ambient_extras(f.world, f.view(), f.glow);
    EXPECT_EQ(sprites_of(f.glow).size(), FLOATING_LIGHT_COUNT);
    for (const Sprite& s : sprites_of(f.glow)) EXPECT_NEAR(s.half, 0.02f, 1e-6f);
    std::fill(f.world.map.floor.begin(), f.world.map.floor.end(), 0);
    f.reset();
    draw_ambient_extras(f.world, f.view(), f.glow);
    EXPECT_EQ(vertex_count(f.glow), 0u) << "no light over rock";

    // A snowy valley depth: moon, halo, 70 stars, and 170 flecks.
    WorldState snow = make_scene_world("snow");
    ASSERT_TRUE(is_outdoor(snow.map));
    // Replaces the whole world, including what the fixture emptied, while the eye, reach and
    // batches stay the fixture's.
    f.world = std::move(snow);
    f.world.depth = 8;
    // Rock everywhere removes the floating lights, so the count below holds only the sky and the
    // weather. Depth 8 lies in the band of 170 flecks.
    std::fill(f.world.map.floor.begin(), f.world.map.floor.end(), 0);
    f.reset();
    draw_ambient_extras(f.world, f.view(), f.glow);
    const std::vector<Sprite> sky = sprites_of(f.glow);
    ASSERT_EQ(sky.size(), 2u + STAR_COUNT + 170u);
    // The sprites are read by position: moon, halo, stars, then flecks. The halo lies one unit
    // nearer than the moon, so the two do not share a depth.
    EXPECT_NEAR(length(sky[0].centre - f.eye), 90.0f, 1e-2f);
    EXPECT_NEAR(length(sky[1].centre - f.eye), 89.0f, 1e-2f);
    EXPECT_EQ(sky[0].code, UNFOGGED_SPRITE);
    for (size_t i = 2 + STAR_COUNT; i < sky.size(); ++i) {
        // The flecks fill a box that goes with the eye, 16 units wide and from 2 below to 4 above
        // it, so a fixed number is enough wherever the player stands.
        EXPECT_LE(std::fabs(sky[i].centre.x - f.eye.x), 8.0f);
        EXPECT_GE(sky[i].centre.y, f.eye.y - 2.0f);
        EXPECT_LE(sky[i].centre.y, f.eye.y + 4.0f);
    }
}

}  // namespace
