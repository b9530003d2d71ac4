/*
 * Checks what the tavern drawing puts into its batches at a given time: embers, flames with halos
 * and swaying lamps. Pass owns the map and the batches and its draw() fills them; the tests then
 * pick out sprites or vertices by size, colour or place. Positions and alphas are compared with
 * formulas of the time passed in, so a fresh Pass is drawn for each sampled time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/depth_map.h"
#include "game/terrain.h"
#include "models/village_tavern_pass.h"
#include "models/village_parts.h"
#include "tests/models/batch_probe.h"

namespace {

struct Pass {
    DepthMap map;
    MeshBatch opaque = make_mesh_batch(10);
    MeshBatch glow = make_mesh_batch(10);
    void draw(std::span<const FlamePoint> flames, float time) {
        draw_tavern_pass(map, {}, flames, opaque, glow, time, TEST_RIGHT, TEST_UP);
    }
};

// The ember sprites: half size 0.04 at x = 38.75.
std::vector<Sprite> embers(const MeshBatch& glow) {
    std::vector<Sprite> out;
    // The sprites keep the order in which they are read back, and the tests rely on it: out[k] has
    // to be ember k.
    for (const Sprite& s : sprites_of(glow))
        if (std::fabs(s.half - 0.04f) < 1e-4f && std::fabs(s.centre.x - 38.75f) < 1e-3f) out.push_back(s);
    return out;
}

TEST(TavernPass, EmbersAtTimeZero) {
    Pass p;
    p.draw({}, 0.0f);
    const std::vector<Sprite> e = embers(p.glow);
    ASSERT_EQ(e.size(), 4u);
    // Ember k starts at q = k / 4, with height 0.7 + 1.2 q and alpha 1 − q; k = 3 is at 1.6 with
    // alpha 0.25.
    const float heights[4] = {0.7f, 1.0f, 1.3f, 1.6f}, alphas[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    const float zs[4] = {45.2f, 45.4f, 45.6f, 45.8f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(e[k].centre.y, heights[k], 1e-4f) << k;
        EXPECT_NEAR(e[k].centre.z, zs[k], 1e-4f) << k;
        EXPECT_EQ(e[k].a, colour_byte(alphas[k])) << k;
    }
}

TEST(TavernPass, EmbersRiseAndFade) {
    // At t = 0.5 the first ember has q = 0.35: height 1.12, alpha 0.65.
    Pass p;
    p.draw({}, 0.5f);
    const std::vector<Sprite> e = embers(p.glow);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_NEAR(e[0].centre.y, 0.7f + 1.2f * 0.35f, 1e-4f);
    EXPECT_EQ(e[0].a, colour_byte(0.65f));
}

TEST(TavernPass, EveryFlameGetsASpriteAndAHalo) {
    Pass none, two;
    none.draw({}, 1.0f);
    const FlamePoint flames[2] = {{40.0f, 1.0f, 42.0f, 0.0f}, {41.0f, 1.2f, 43.0f, 1.5f}};
    two.draw(flames, 1.0f);
    // Both rooms are drawn at time 1, so the room's own sprites cancel and two for each of the two
    // flames remain.
    EXPECT_EQ(sprites_of(two.glow).size(), sprites_of(none.glow).size() + 4);
    // A room without flames still has hearth (3), embers (4), glows (2), lamps (6).
    EXPECT_GE(sprites_of(none.glow).size(), 15u);
    // The halo has the fixed half size 0.3. The flame's size pulses with 13 t plus the point's
    // fourth value: sin 14.5 ≈ 0.935 gives about 0.0495.
    int found = 0;
    for (const Sprite& s : sprites_of(two.glow))
        if (std::fabs(s.centre.x - 41.0f) < 1e-4f && std::fabs(s.centre.z - 43.0f) < 1e-4f) {
            if (std::fabs(s.half - 0.3f) < 1e-4f) ++found;
            if (std::fabs(s.half - 0.05f * (0.85f + 0.15f * std::sin(1.5f + 13.0f))) < 1e-4f) ++found;
        }
    EXPECT_EQ(found, 2);
}

TEST(TavernPass, LampsSwayOutOfPhaseAlongXOnly) {
    // The loop below indexes this array, so TAVERN_LAMP_COUNT must not exceed 6.
    const float home[6] = {41.5f, 49.5f, 41.5f, 49.5f, 57.0f, 49.5f};
    for (float t : {0.0f, 0.7f, 2.3f})
        for (int i = 0; i < TAVERN_LAMP_COUNT; ++i)
            EXPECT_NEAR(tavern_lamp_sway_x(i, t), home[i] + 0.04f * std::sin(float(i) + 0.9f * t), 1e-5f);
    // The flame of lamp 4 (at z 48.6, alone at x 57) moves along x only.
    for (float t : {0.0f, 1.3f}) {
        Pass p;
        p.draw({}, t);
        const std::vector<Vertex> flames = vertices_of_colour(p.opaque, rgb(1.0f, 0.824f, 0.510f));
        // The cut at 56 isolates lamp 4: it sways by at most 0.04 around 57, and the nearest other
        // lamp hangs at 49.5.
        std::vector<Vertex> lamp4;
        for (const Vertex& v : flames)
            if (v.x > 56.0f) lamp4.push_back(v);
        ASSERT_FALSE(lamp4.empty());
        const Vec3 c = bounds_middle(lamp4);
        EXPECT_NEAR(c.x, 57.0f + 0.04f * std::sin(4.0f + 0.9f * t), 1e-4f);
        EXPECT_NEAR(c.y, 3.05f, 1e-4f);
        EXPECT_NEAR(c.z, 48.6f, 1e-4f);
        EXPECT_EQ(p.opaque.material, 0.0f);
    }
}

}  // namespace
