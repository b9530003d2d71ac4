/*
 * Checks the geometry and poses that the village drawing code gives for the stall, the stations,
 * the elder tree, the mushroom houses and the walking folk. The drawing tests fill an opaque and a
 * glow MeshBatch and read them back, finding a part by its colour or place and comparing it with
 * numbers worked out by hand. The look and figure tests compare returned values directly, without
 * batches. Station holds the batches and builds the call record for the object tests; a fresh one
 * per draw keeps the vertices of one case out of the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/depth_map.h"
#include "models/village_models.h"
#include "models/village_stall.h"
#include "game/village_state.h"
#include "tests/models/batch_probe.h"
#include "tests/models/village_object_frame.h"

namespace {

TEST(MarketStall, DarkenedWoodOfTopAndPosts) {
    struct Case {
        Colour wood, top, post;
    };
    // The top takes 0.8 of the wood colour and the posts 0.7: red 0.518 gives about 0.414 and
    // 0.362. The third row fixes the order of scaling and clamping: 1.4 × 0.7 is 0.98, whereas
    // clamping the wood to 1 first would give 0.7.
    const Case cases[] = {
        {{0.518f, 0.361f, 0.227f, 1.0f}, {0.414f, 0.289f, 0.182f, 1.0f}, {0.362f, 0.253f, 0.159f, 1.0f}},
        {{1.0f, 0.5f, 0.0f, 1.0f}, {0.8f, 0.4f, 0.0f, 1.0f}, {0.7f, 0.35f, 0.0f, 1.0f}},
        {{1.4f, 2.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.8f, 1.0f}, {0.98f, 1.0f, 0.7f, 1.0f}},  // never raised above 1
    };
    for (const Case& c : cases) {
        MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
        draw_market_stall(frame_at({}, {0.0f, 0.0f, 1.0f}), c.wood, 0.5f, TEST_RIGHT, TEST_UP, opaque, glow,
                          {0.1f, 0.1f, 0.1f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f});
        // The stall stands at the origin facing +z, so z is the distance forward of the frame
        // point and y the height above the ground.
        const Vec3 top = centroid(vertices_of_colour(opaque, c.top));
        EXPECT_NEAR(top.y, 0.92f, 1e-3f) << c.wood.r;
        EXPECT_NEAR(top.z, 0.45f, 1e-3f) << c.wood.r;
        // Four posts from the ground to 2: their middle at height 1.
        const std::vector<Vertex> posts = vertices_of_colour(opaque, c.post);
        ASSERT_FALSE(posts.empty()) << c.wood.r;
        EXPECT_NEAR(centroid(posts).y, 1.0f, 1e-3f);
        EXPECT_EQ(opaque.material, 0.0f);
    }
}

TEST(MarketStall, AwningSlopesDownTowardTheCustomers) {
    // Facing −x: forward is (−1, 0, 0), so "forward" distances are −x.
    const Colour a{0.9f, 0.1f, 0.1f, 1.0f}, b{0.1f, 0.9f, 0.1f, 1.0f};
    // A position off the origin on all three axes shows up any part that is placed without the
    // frame's offset.
    const Vec3 P{10.0f, 1.0f, 20.0f};
    MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
    draw_market_stall(frame_at(P, {-1.0f, 0.0f, 0.0f}), {0.5f, 0.4f, 0.3f, 1.0f}, 0.5f, TEST_RIGHT, TEST_UP, opaque,
                      glow, a, b);
    const std::vector<Vertex> even = vertices_of_colour(opaque, a), odd = vertices_of_colour(opaque, b);
    // Three slats against two of the same shape.
    EXPECT_EQ(even.size() * 2, odd.size() * 3);
    // The starting values lie far beyond the stall's coordinates, so the first vertex replaces all
    // four.
    float front = -1e9f, back = 1e9f, low = 1e9f, high = -1e9f;
    for (const Vertex& v : even) {
        const float forward = P.x - v.x;
        front = std::max(front, forward), back = std::min(back, forward);
        low = std::min(low, v.y - P.y), high = std::max(high, v.y - P.y);
    }
    // Edges 0.75 along the slope from 2.05 high and 0.1 forward, plus the slats' thickness.
    EXPECT_NEAR(front, 0.78f, 0.015f);
    // Half the slope, 0.75, covers about 0.68 forward and 0.32 in height: 0.1 ± 0.68 gives 0.78
    // and −0.58, and 2.05 ± 0.32 gives 2.37 and 1.73.
    EXPECT_NEAR(back, -0.58f, 0.015f);
    EXPECT_NEAR(low, 1.73f, 0.025f);
    EXPECT_NEAR(high, 2.37f, 0.025f);
    // The front edge is the low one.
    for (const Vertex& v : even)
        if (P.x - v.x > 0.7f) {
            // An awning sloping the other way would pass the four extents above, because they are
            // taken separately. This ties them together: vertices near the front edge at 0.78 must
            // also be near the low end at 1.73.
            EXPECT_LT(v.y - P.y, 1.8f);
        }
    // The slats span the stall from side −0.95 to 0.95 (side S = (−F.z, 0, F.x) = (0, 0, −1)).
    float side_min = 1e9f, side_max = -1e9f;
    // With the side axis along −z, the distance to the side is P.z − v.z. Both colours are
    // searched because the slats of the two together make up the width.
    for (const std::vector<Vertex>* vs : {&even, &odd})
        for (const Vertex& v : *vs) side_min = std::min(side_min, P.z - v.z), side_max = std::max(side_max, P.z - v.z);
    EXPECT_NEAR(side_min, -0.95f, 0.01f);
    EXPECT_NEAR(side_max, 0.95f, 0.01f);
}

struct Station {
    DepthMap map;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    // The call must refer to this Station's own batches, since the tests read them after the draw,
    // so the Station has to outlive the call. The object stands at (5, 0, 5), and expected
    // positions count from there.
    VillageObjectCall call(uint32_t index, float time, Vec3 forward = {0.0f, 0.0f, 1.0f}) {
        VillageObjectCall c{map, opaque, glow, frame_at({5.0f, 0.0f, 5.0f}, forward), index, 0, 0.0f, 5.0f, 15.0f, time};
        return c;
    }
};

TEST(EldersStations, HearthHasTwelveSegmentsWhateverTheDetail) {
    const Colour stone{0.376f, 0.353f, 0.345f, 1.0f};
    // The count must be 52 at all three details; a hearth that followed the batch would change its
    // columns with them. Twelve segments need thirteen columns, as the last one closes the ring.
    for (uint64_t detail : {5u, 10u, 20u}) {
        Station s;
        s.opaque.detail = detail;
        draw_forge_station(s.call(1, 0.0f));
        // Two lathes of two profile rings of 12 + 1 columns.
        EXPECT_EQ(vertices_of_colour(s.opaque, stone).size(), 2u * 2u * 13u) << detail;
        // The fixed segment count must not stay behind in the batch, or whatever is drawn into it
        // next would get the wrong detail.
        EXPECT_EQ(s.opaque.detail, detail);
        EXPECT_EQ(s.opaque.material, 0.0f);
    }
}

// The biggest fire sprite of the forge is 0.448 f with f the flicker of the
// object index.
float forge_flame(uint32_t index, float time) {
    Station s;
    draw_forge_station(s.call(index, time));
    // Stays 0 when no sprite has the flame colour. The flicker lies between 0.6 and 1.0, so a real
    // flame gives at least about 0.269 and the two cannot be confused.
    float biggest = 0.0f;
    for (const Sprite& sp : sprites_of(s.glow))
        if (sp.r == 255 && sp.g == colour_byte(0.510f)) biggest = std::max(biggest, sp.half);
    return biggest;
}

TEST(EldersStations, StationFiresFlickerByTheirIndex) {
    struct Case {
        uint32_t index;
        float time;
    };
    for (Case c : {Case{0, 0.0f}, Case{3, 1.25f}, Case{7, 0.4f}}) {
        // Sine and cosine run at different rates and both take the index, which puts neighbouring
        // fires out of step. Index 0 at time 0 gives sin 0 · cos 0 = 0, hence f = 0.8 and a half
        // size of 0.3584.
        const float f = 0.8f + 0.2f * std::sin(11.0f * c.time + float(c.index)) *
                                   std::cos(2.0f * float(c.index) + 23.0f * c.time);
        EXPECT_NEAR(forge_flame(c.index, c.time), 0.448f * f, 1e-5f) << c.index;
    }
    // Exact equality, because two draws with the same index and time must not differ through
    // anything carried over. At time 0.9 index 2 gives about 0.31 and index 3 about 0.36.
    EXPECT_EQ(forge_flame(2, 0.9f), forge_flame(2, 0.9f));
    EXPECT_NE(forge_flame(2, 0.9f), forge_flame(3, 0.9f));
}

// The keeper turns to the camera even when the stall faces away from it.
TEST(EldersStations, KeeperFacesTheCameraFromBehindTheCounter) {
    const Colour buckle{0.902f, 0.745f, 0.314f, 1.0f};
    for (Vec3 forward : {Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 0.0f, -1.0f}}) {
        Station s;
        VillageObjectCall c = s.call(4, 0.0f, forward);
        // atan2 takes z first, so angles run from +x toward +z and this one is π/2. It is the same
        // for both stall directions, which separates facing the camera from facing with the stall.
        c.viewer_angle = std::atan2(c.camera_z - 5.0f, c.camera_x - 5.0f);  // the camera is at +z
        draw_post_station(c);
        // Forward +z gives 4.85 + 0.1727 = 5.0227, and forward −z gives 5.15 + 0.1727 = 5.3227. A
        // keeper turning with the stall would put the second buckle at about 4.977.
        const Vec3 at = centroid(vertices_of_colour(s.opaque, buckle));
        // The buckle sits 0.157 · 1.1 in front of the keeper's body, toward +z,
        // and the keeper stands 0.15 behind the counter's frame point.
        EXPECT_NEAR(at.z, 5.0f - 0.15f * forward.z + 0.157f * 1.1f, 0.01f);
    }
}

TEST(EldersTree, BentAxisAndTheElderFollowsTheCamera) {
    struct Case {
        float h;
        Vec3 point;
    };
    // The points fit x = 0.059 h², y = 2.5 + 2.9 h and z = −0.0175 h²; h = 0.6 gives 0.0212, 4.24
    // and −0.0063. Below h = 0 the squares keep the lean on the same side.
    for (Case c : {Case{-0.08f, {0.0004f, 2.268f, -0.0001f}}, Case{0.6f, {0.0212f, 4.24f, -0.0063f}},
                   Case{2.24f, {0.2961f, 8.996f, -0.0878f}}, Case{3.5f, {0.7229f, 12.65f, -0.2144f}},
                   Case{0.24f, {0.0034f, 3.196f, -0.001f}}}) {
        const Vec3 p = elder_tree_axis(c.h);
        EXPECT_NEAR(p.x, c.point.x, 1e-4f) << c.h;
        EXPECT_NEAR(p.y, c.point.y, 1e-4f) << c.h;
        EXPECT_NEAR(p.z, c.point.z, 1e-4f) << c.h;
    }
    // The tree does not turn with its frame; only the Elder does.
    const Colour bark{0.337f, 0.251f, 0.180f, 1.0f};
    Station a, b;
    draw_elder_tree(a.call(0, 1.0f, {0.0f, 0.0f, 1.0f}));
    draw_elder_tree(b.call(0, 1.0f, {1.0f, 0.0f, 0.0f}));
    const std::vector<Vertex> ba = vertices_of_colour(a.opaque, bark), bb = vertices_of_colour(b.opaque, bark);
    // The loop pairs vertices by drawing order, so the lists need equal lengths before bb may be
    // indexed.
    ASSERT_EQ(ba.size(), bb.size());
    for (size_t i = 0; i < ba.size(); ++i) ASSERT_EQ(ba[i].x, bb[i].x);
    EXPECT_EQ(a.opaque.detail, 10u);
}

TEST(MushroomHouses, TheIndexChoosesTheHouse) {
    // Worked out by hand from the two hashes of the index.
    struct Case {
        uint32_t index;
        float height;
        uint32_t cap;
    };
    // These heights are 1.5 plus whole steps of 0.006: index 0 has 3 steps, index 6 has 31 and
    // index 5 has 39. The upper bound used below, 2.0941, is 99 steps (2.094) with a little room
    // for rounding.
    for (Case c : {Case{0, 1.518f, 0}, Case{5, 1.734f, 1}, Case{6, 1.686f, 0}, Case{7, 1.524f, 3}, Case{1000, 1.572f, 3}}) {
        const MushroomLook look = mushroom_look(c.index);
        EXPECT_NEAR(look.stem_height, c.height, 1e-4f) << c.index;
        EXPECT_EQ(look.cap, c.cap) << c.index;
    }
    std::set<float> heights;
    for (uint32_t n = 0; n < 64; ++n) {
        const MushroomLook look = mushroom_look(n);
        EXPECT_GE(look.stem_height, 1.5f);
        EXPECT_LE(look.stem_height, 2.0941f);
        // Two calls with one index must agree exactly, or a house would change shape from one draw
        // to the next.
        EXPECT_EQ(look.stem_height, mushroom_look(n).stem_height);
        heights.insert(look.stem_height);
    }
    // A constant height would pass the checks in the loop; this one requires the index to spread
    // the 64 houses over more than 20 heights.
    EXPECT_GT(heights.size(), 20u);
}

TEST(MushroomHouses, CapStandsOnTheStem) {
    const Colour blue{0.235f, 0.431f, 0.627f, 1.0f};
    Station s;
    draw_mushroom_house(s.call(7, 0.0f));  // house 7 is blue, stem 1.524
    const std::vector<Vertex> cap = vertices_of_colour(s.opaque, blue);
    ASSERT_FALSE(cap.empty());
    // The search covers the cap's blue alone, so other parts cannot set the maximum. The house
    // stands at y = 0, which makes the expected top 2.624.
    float top = -1e9f;
    for (const Vertex& v : cap) top = std::max(top, v.y);
    EXPECT_NEAR(top, 1.524f + 0.25f + 0.85f, 1e-3f);
    EXPECT_EQ(s.opaque.material, 0.0f);
}

TEST(VillageFolk, VariantsChooseTheirLook) {
    struct Case {
        uint8_t variant;
        float coat_r, scale;
        uint8_t style, goblin;
    };
    // Variants 0, 5, 200 and 255 get the same look as 14, so numbers on both sides of the listed
    // range fall back to it.
    const Case cases[] = {
        {6, 0.588f, 0.95f, 3, 0},  {7, 0.431f, 1.0f, 4, 0},   {8, 0.157f, 1.12f, 5, 0},
        {11, 0.431f, 1.7f, 11, 1}, {13, 0.471f, 0.95f, 12, 1}, {14, 0.275f, 1.15f, 12, 1},
        {0, 0.275f, 1.15f, 12, 1}, {5, 0.275f, 1.15f, 12, 1},  {200, 0.275f, 1.15f, 12, 1},  // Old Noggin
        {255, 0.275f, 1.15f, 12, 1},
    };
    for (const Case& c : cases) {
        const VillagerLook look = folk_look(c.variant);
        // The casts to int make a failure print a number; a uint8_t would be streamed as a
        // character.
        EXPECT_NEAR(look.coat.r, c.coat_r, 1e-6f) << int(c.variant);
        EXPECT_NEAR(look.scale, c.scale, 1e-6f) << int(c.variant);
        EXPECT_EQ(look.style, c.style) << int(c.variant);
        EXPECT_EQ(look.goblin, c.goblin) << int(c.variant);
    }
}

Villager goblin_with(uint32_t seed, uint8_t effect) {
    Villager v;
    v.goblin = 1;
    v.id = seed;
    v.effect = effect;
    // Not zero, so that the goblins' stride factor shows: 2.0 × 1.3 is the 2.6 expected of the
    // figure.
    v.walk_phase = 2.0f;
    return v;
}

TEST(Walkers, GoblinEffectsOnTheFigure) {
    // Seed with (s >> 8) & 3 = 2: palette scale 0.96; (s >> 20) % 3 = 0: no tankard of its own.
    const uint32_t seed = 2u << 8;
    struct Case {
        uint8_t effect;
        float scale;
        float lift;  // at time 0.5, walker 1
        bool glowing;
    };
    // These effects change at most one of scale, lift and glow. Effect 1 takes 0.96 to 1.824 and
    // effect 2 to 0.432; effect 3 floats at about 1.14. For effect 8 the absolute value keeps the
    // hop from going below the ground. Numbers 4, 10 and 255 leave all three alone.
    const Case cases[] = {
        {0, 0.96f, 0.0f, false},
        {1, 0.96f * 1.9f, 0.0f, false},
        {2, 0.96f * 0.45f, 0.0f, false},
        {3, 0.96f, 1.1f + 0.3f * std::sin(3.0f), false},
        {4, 0.96f, 0.0f, false},
        {5, 0.96f, 0.0f, true},
        {8, 0.96f, 0.8f * std::abs(std::sin(9.0f)), false},
        {10, 0.96f, 0.0f, false},
        {255, 0.96f, 0.0f, false},
    };
    for (const Case& c : cases) {
        const WalkerFigure fig = walker_figure(goblin_with(seed, c.effect), 1, 0.5f);
        EXPECT_NEAR(fig.look.scale, c.scale, 1e-5f) << int(c.effect);
        EXPECT_NEAR(fig.lift, c.lift, 1e-5f) << int(c.effect);
        EXPECT_EQ(fig.glowing, c.glowing) << int(c.effect);
        EXPECT_EQ(fig.look.goblin, 1);
        EXPECT_EQ(fig.look.style, STYLE_PLAIN) << int(c.effect);
        EXPECT_NEAR(fig.walk_phase, 2.6f, 1e-5f) << int(c.effect);
    }
    // The rainbow coat at a = 3 (t + i).
    const WalkerFigure rainbow = walker_figure(goblin_with(seed, 9), 2, 0.25f);
    // For walker 2, a = 3 · (0.25 + 2) = 6.75. Amplitude 0.5 lets the coat's channel cover 0 to 1,
    // while 0.4 keeps the skin's between 0.1 and 0.9.
    EXPECT_NEAR(rainbow.look.coat.g, 0.5f + 0.5f * std::sin(6.75f + 2.1f), 1e-5f);
    EXPECT_NEAR(rainbow.look.skin.b, 0.5f + 0.4f * std::sin(6.75f + 5.2f), 1e-5f);
}

TEST(Walkers, TankardsPausesAndTheSecondFlag) {
    struct Case {
        const char* what;
        uint32_t seed;
        uint8_t goblin, guard;
        float wait, walk;
        uint8_t style;
        float walk_phase;
        float scale;
    };
    // The seed is read in bit fields. For gnomes the bits from 12 up choose farmer (0), satchel
    // (1), tankard (2) or, with 5, nothing; the field at bit 8 sets the size, 0.82 for 0 and 1.03
    // for 3. A wait above 0 sets the stride to 0, and a guard stands even with a phase of 4 and no
    // wait.
    const Case cases[] = {
        {"goblin without a tankard", 0, 1, 0, 0.0f, 1.0f, STYLE_PLAIN, 1.3f, 0.8f},
        {"goblin pausing holds a tankard", 0, 1, 0, 0.5f, 1.0f, STYLE_DRINKER, 0.0f, 0.8f},
        {"goblin whose seed gives a tankard", 1u << 20, 1, 0, 0.0f, 1.0f, STYLE_DRINKER, 1.3f, 0.8f},
        {"gnome farmer", 0, 0, 0, 0.0f, 1.0f, STYLE_FARMER, 1.0f, 0.82f},
        {"gnome with a satchel", (1u << 12) | (3u << 8), 0, 0, 0.0f, 1.0f, STYLE_POSTMASTER, 1.0f, 1.03f},
        {"gnome with a tankard", 2u << 12, 0, 0, 0.3f, 1.0f, STYLE_DRINKER, 0.0f, 0.82f},
        {"plain gnome", 5u << 12, 0, 0, 0.0f, 1.0f, STYLE_PLAIN, 1.0f, 0.82f},
        {"archer on watch stands", 0, 0, 1, 0.0f, 4.0f, STYLE_ARCHER, 0.0f, 1.05f},
    };
    for (const Case& c : cases) {
        Villager v;
        v.id = c.seed;
        v.goblin = c.goblin;
        v.guard = c.guard;
        v.wait = c.wait;
        v.walk_phase = c.walk;
        const WalkerFigure fig = walker_figure(v, 0, 0.0f);
        EXPECT_EQ(fig.look.style, c.style) << c.what;
        EXPECT_NEAR(fig.walk_phase, c.walk_phase, 1e-5f) << c.what;
        EXPECT_NEAR(fig.look.scale, c.scale, 1e-5f) << c.what;
    }
}

TEST(Walkers, PalettesBySeed) {
    Villager gnome;
    gnome.id = 80u;  // coat 80 mod 7 = 3, hat (80 >> 4) mod 7 = 5
    const WalkerFigure g = walker_figure(gnome, 0, 0.0f);
    EXPECT_NEAR(g.look.coat.b, 0.588f, 1e-6f);
    EXPECT_NEAR(g.look.hat.g, 0.471f, 1e-6f);
    // The remainders run over all the higher bits, not over a masked field: the low 1 alone would
    // pick coat 1, but the 3 at bit 16 moves it to 5. Changing one field of a seed can therefore
    // change several choices.
    Villager goblin = goblin_with(1u | (4u << 4) | (3u << 16), 0);  // coat 196673 mod 6 = 5, hat 12292 mod 6 = 4, skin 3
    const WalkerFigure b = walker_figure(goblin, 0, 0.0f);
    EXPECT_NEAR(b.look.coat.b, 0.431f, 1e-6f);
    EXPECT_NEAR(b.look.hat.b, 0.196f, 1e-6f);
    EXPECT_NEAR(b.look.skin.b, 0.353f, 1e-6f);
}

TEST(Walkers, TorchAndDustSprites) {
    struct Case {
        uint8_t effect;
        size_t sprites;
    };
    for (Case c : {Case{6, 3}, Case{7, 3}, Case{5, 1}, Case{1, 0}}) {
        MeshBatch opaque = make_mesh_batch(10), glow = make_mesh_batch(10);
        Villager v = goblin_with(0, c.effect);  // style plain, so the figure adds no sprite
        v.x = 2.0f, v.z = 3.0f, v.yaw = 0.0f;
        draw_walker(opaque, glow, v, 0, 0.0f, 0.5f, 0.0f, TEST_RIGHT, TEST_UP);
        const std::vector<Sprite> sp = sprites_of(glow);
        // An assertion rather than an expectation, because the checks below index up to sp[2].
        ASSERT_EQ(sp.size(), c.sprites) << int(c.effect);
        if (c.effect == 7) {  // behind the goblin, which faces +x
            // The puffs lie at x = 1.65, 1.30 and 0.95. Their spacing does not shrink with the
            // goblin's scale of 0.8.
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(sp[k].centre.x, 2.0f - 0.35f * float(k + 1), 1e-5f);
        }
        if (c.effect == 6) {  // the hand 0.25 scale ahead and 0.6 scale up, scale 0.8
            // These checks rely on drawing order: the sprite at the hand must stay third. It is
            // centred at x = 2.2 and y = 0.48 + 0.024 = 0.504, with half size 0.064, so these
            // lengths do follow the scale.
            EXPECT_NEAR(sp[2].centre.x, 2.0f + 0.25f * 0.8f, 1e-5f);
            EXPECT_NEAR(sp[2].centre.y, 0.6f * 0.8f + 0.3f * 0.08f, 1e-5f);
            EXPECT_NEAR(sp[2].half, 0.8f * 0.08f, 1e-5f);
        }
    }
}

}  // namespace
