#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"

namespace {

const Colour BARK = colour_from_bytes(68, 59, 63);
const Vec3 BASE{10.0f, 0.5f, 20.0f};

MeshBatch tree(uint32_t seed, uint64_t variant, bool full, float scale = 0.9f) {
    MeshBatch batch = make_mesh_batch(10);
    draw_scenery_prop(batch, BASE, scale, seed, variant, BARK, 0.41f, full);
    return batch;
}

TEST(SceneryProp, VertexAndIndexCountsOfEachLook) {
    // Tubes are drawn at detail 5 or 7: 5 sides, 12 vertices and 30 indices each.
    struct Case {
        const char* name;
        uint32_t seed;
        uint64_t variant;
        bool full;
        size_t vertices, indices;
    };
    const Case cases[] = {
        // 3 tubes and 4 layers × 6 segments × 2 triangles.
        {"green conifer", 77, PROP_CONIFER, false, 3 * 12 + 48 * 3, 3 * 30 + 48 * 3},
        // 6 tubes, 12 sheets of 4 triangles (each laid both ways: twice the
        // indices), 40 segments of 2 triangles.
        {"green conifer in full", 77, PROP_CONIFER, true, 6 * 12 + 128 * 3, 6 * 30 + 128 * 3 + 48 * 3},
        // Sheets of 5 triangles (4 laid both ways and the snow on top);
        // segments of a triangle, a quad and a triangle.
        {"snowy conifer in full", 77, PROP_SNOWY_CONIFER, true, 6 * 12 + 140 * 3 + 40 * 4,
         6 * 30 + 140 * 3 + 48 * 3 + 40 * 6},
        {"snowy conifer", 77, PROP_SNOWY_CONIFER, false, 3 * 12 + 48 * 3 + 24 * 4, 3 * 30 + 48 * 3 + 24 * 6},
        // 3 trunk, 3 roots, 4 branches of 3 tubes, 3 fungi of 30 vertices and
        // 30 triangles.
        {"bare tree with fungi", 3, PROP_BARE_TREE, true, 18 * 12 + 3 * 30, 18 * 30 + 3 * 90},
        {"bare tree without fungi", 4, PROP_BARE_TREE, true, 18 * 12, 18 * 30},
        {"bare tree, plain", 6, PROP_BARE_TREE, false, 11 * 12 + 3 * 30, 11 * 30 + 3 * 90},
        // 3 trunk, 3 roots, 3 branches of 3 tubes and an ember cone of 3 rings of 6.
        {"ember snag in full", 5, PROP_EMBER_SNAG, true, 15 * 12 + 18, 15 * 30 + 60},
        {"ember snag", 5, PROP_EMBER_SNAG, false, 9 * 12 + 18, 9 * 30 + 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBatch batch = tree(c.seed, c.variant, c.full);
        EXPECT_TRUE(batch.meshes.empty());
        EXPECT_EQ(batch.vertices.size(), c.vertices);
        EXPECT_EQ(batch.indices.size(), c.indices);
    }
}

TEST(SceneryProp, LeavesDetailTenAndMaterialZeroButKeepsMoving) {
    for (uint64_t variant : {0u, 1u, 2u, 3u}) {
        MeshBatch batch = make_mesh_batch(3);
        batch.material = SURFACE_METAL;
        batch.moving = MOVING_SURFACE;
        draw_scenery_prop(batch, BASE, 1.0f, 9, variant, BARK, 0.4f, true);
        EXPECT_EQ(batch.detail, 10u);
        EXPECT_EQ(batch.material, 0.0f);
        EXPECT_EQ(batch.moving, MOVING_SURFACE);
        EXPECT_EQ(batch.vertices[0].nw, float(SURFACE_BARK) + MOVING_SURFACE);  // trunk
    }
}

TEST(SceneryProp, UnknownVariantsDrawTheGreenConifer) {
    MeshBatch a = tree(1234, 0, true);
    MeshBatch b = tree(1234, 7, true);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)));
}

TEST(SceneryProp, TheLowTenSeedBitsSetTheLean) {
    const float scale = 0.9f;
    for (uint32_t seed : {0u, 256u, 700u}) {
        MeshBatch batch = tree(seed, PROP_CONIFER, false, scale);
        // The trunk's top ring (odd vertices of the third tube) circles
        // centreline(H) = base + s × (0.26 cos θ, 3.5, 0.26 sin θ).
        float theta = (static_cast<float>(seed & 1023u) / 1024.0f) * FULL_TURN;
        Vec3 sum{};
        for (int k = 0; k < 5; ++k) {
            const Vertex& v = batch.vertices[24 + 2 * k + 1];
            sum = sum + Vec3{v.x, v.y, v.z};
        }
        Vec3 top = sum / 5.0f;
        EXPECT_NEAR(top.x, BASE.x + scale * 0.26f * std::cos(theta), 1e-4f) << seed;
        EXPECT_NEAR(top.y, BASE.y + scale * 3.5f, 1e-4f) << seed;
        EXPECT_NEAR(top.z, BASE.z + scale * 0.26f * std::sin(theta), 1e-4f) << seed;
    }
    // Seeds that differ only above bit 9 give the snag the same shape.
    MeshBatch a = tree(5, PROP_EMBER_SNAG, true);
    MeshBatch b = tree(5 + 1024 * 7, PROP_EMBER_SNAG, true);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)));
    // The conifer's tones use the seed's low bits beyond the lean: 1 and 1025 share a lean only.
    MeshBatch c = tree(1, PROP_CONIFER, false);
    MeshBatch d = tree(1025, PROP_CONIFER, false);
    EXPECT_EQ(0, std::memcmp(c.vertices.data(), d.vertices.data(), 36 * sizeof(Vertex)));  // trunk
}

TEST(SceneryProp, GlowingPartsCarryTheirOwnLight) {
    MeshBatch snag = tree(5, PROP_EMBER_SNAG, false);
    size_t ember_start = snag.vertices.size() - 18;
    for (size_t i = 0; i < snag.vertices.size(); ++i) {
        const Vertex& v = snag.vertices[i];
        if (i >= ember_start) {
            EXPECT_EQ(v.u, 0.85f);
            EXPECT_EQ(v.v, 0.68f);
            EXPECT_EQ(v.nw, 0.0f);
            EXPECT_EQ(v.r, 239);
        } else {
            EXPECT_EQ(v.u, 0.41f);
            EXPECT_EQ(v.v, 0.0f);
            EXPECT_EQ(v.nw, 8.0f);
        }
    }
    MeshBatch bare = tree(3, PROP_BARE_TREE, false);
    const Vertex& fungus = bare.vertices.back();
    EXPECT_EQ(fungus.u, 0.75f);
    EXPECT_EQ(fungus.v, 0.56f);
    EXPECT_EQ(fungus.g, 227);
}

TEST(SceneryProp, SkirtsFaceAwayFromTheTreeAndUndersidesDown) {
    MeshBatch batch = tree(99, PROP_CONIFER, false);
    // After the trunk: per segment an underside then an upper triangle.
    size_t undersides = 0;
    for (size_t t = 36; t < batch.vertices.size(); t += 6) {
        const Vertex& under = batch.vertices[t];
        const Vertex& upper = batch.vertices[t + 3];
        EXPECT_EQ(under.ny, -1.0f);
        EXPECT_GT(upper.ny, 0.0f);  // outward and upward
        EXPECT_EQ(under.nw, SURFACE_EARTH);
        ++undersides;
    }
    EXPECT_EQ(undersides, 24u);
}

}  // namespace

// The far stand-in: one trunk tube (5 sides: 12 vertices, 30 indices), the
// conifer's four layers of four segments of two triangles, every branch of
// the tree (two tubes each) on bare trees and snags, the snag's ember; the
// batch left at detail 10 and material 0; and it stands where the tree does.
TEST(SceneryProp, FarStandInCountsAndPlace) {
    struct Case {
        const char* name;
        uint32_t seed;
        uint64_t variant;
        size_t vertices, indices;
    } cases[] = {
        {"green conifer", 77, PROP_CONIFER, 12 + 32 * 3, 30 + 32 * 3},
        {"snowy conifer: snow blended, no caps", 77, PROP_SNOWY_CONIFER, 12 + 32 * 3, 30 + 32 * 3},
        {"bare tree: four branches, no fungi", 3, PROP_BARE_TREE, 9 * 12, 9 * 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBatch far = make_mesh_batch(10);
        far.detail = 3;
        far.material = 4.0f;
        draw_far_scenery_prop(far, BASE, 0.9f, c.seed, c.variant, BARK, 0.41f);
        EXPECT_EQ(far.detail, 10u);
        EXPECT_EQ(far.material, 0.0f);
        finish_batch(far);
        size_t v = 0, i = 0;
        for (const FinishedMesh& m : far.meshes) v += m.vertices.size(), i += m.indices.size();
        EXPECT_EQ(v, c.vertices);
        EXPECT_EQ(i, c.indices);

        MeshBatch near = tree(c.seed, c.variant, false);
        finish_batch(near);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const FinishedMesh& m : near.meshes)
            for (const Vertex& x : m.vertices) {
                const float p[3] = {x.x, x.y, x.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            }
        for (const FinishedMesh& m : far.meshes)
            for (const Vertex& x : m.vertices) {
                const float p[3] = {x.x, x.y, x.z};
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(p[k], lo[k] - 0.3f);
                    EXPECT_LE(p[k], hi[k] + 0.3f);
                }
            }
    }
}

// The distant snag: its trunk tube, and its ember as two crossed triangles
// carrying the ember's colour and light, reaching the full ember's tip.
TEST(SceneryProp, DistantSnagEmberIsTwoTrianglesUpToTheFullTip) {
    MeshBatch full = tree(5, PROP_EMBER_SNAG, false);
    float full_tip = -1e9f;
    for (size_t i = full.vertices.size() - 18; i < full.vertices.size(); ++i)
        full_tip = std::max(full_tip, full.vertices[i].y);

    MeshBatch distant = make_mesh_batch(10);
    draw_distant_scenery_prop(distant, BASE, 0.9f, 5, PROP_EMBER_SNAG, BARK, 0.41f);
    // The trunk and three branches, tubes of five sides, then two triangles,
    // each laid both ways.
    ASSERT_EQ(distant.vertices.size(), 4u * 12u + 6u);
    ASSERT_EQ(distant.indices.size(), 4u * 30u + 12u);
    float tip = -1e9f, low = 1e9f;
    for (size_t i = 4 * 12; i < distant.vertices.size(); ++i) {
        const Vertex& v = distant.vertices[i];
        EXPECT_EQ(v.r, 239);
        EXPECT_EQ(v.u, 0.85f);
        EXPECT_EQ(v.v, 0.68f);
        tip = std::max(tip, v.y);
        low = std::min(low, v.y);
    }
    EXPECT_NEAR(tip, full_tip, 1e-4f);
    EXPECT_NEAR(tip - low, 0.18f * 0.9f, 1e-4f);
    // The two triangles stand across each other.
    const size_t e = 4 * 12;  // the ember's first vertex
    const Vertex &a0 = distant.vertices[e], &a1 = distant.vertices[e + 1], &b0 = distant.vertices[e + 3],
                 &b1 = distant.vertices[e + 4];
    const float ax = a1.x - a0.x, az = a1.z - a0.z, bx = b1.x - b0.x, bz = b1.z - b0.z;
    EXPECT_NEAR(ax * bx + az * bz, 0.0f, 1e-5f);
    EXPECT_GT(std::hypot(ax, az), 0.08f);
}

// Against the sky a tree far off shows its outline whatever the fog: the far
// and distant bare trees and snags reach as far round and as high as the
// tree itself (a tier that dropped branches would fall short).
TEST(SceneryProp, FarAndDistantTreesKeepTheOutline) {
    for (uint64_t variant : {PROP_BARE_TREE, PROP_EMBER_SNAG})
        for (uint32_t seed : {3u, 5u, 901u}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " seed " << seed);
            auto extent = [](MeshBatch& b) {
                finish_batch(b);
                std::array<float, 4> e{1e9f, -1e9f, 1e9f, -1e9f};  // x low, x high, z low, z high
                for (const FinishedMesh& m : b.meshes)
                    for (const Vertex& v : m.vertices) {
                        if (v.y < BASE.y + 0.9f) continue;  // the branches, above the roots
                        e[0] = std::min(e[0], v.x), e[1] = std::max(e[1], v.x);
                        e[2] = std::min(e[2], v.z), e[3] = std::max(e[3], v.z);
                    }
                return e;
            };
            MeshBatch near = tree(seed, variant, false);
            const std::array<float, 4> whole = extent(near);
            MeshBatch far = make_mesh_batch(10), distant = make_mesh_batch(10);
            draw_far_scenery_prop(far, BASE, 0.9f, seed, variant, BARK, 0.41f);
            draw_distant_scenery_prop(distant, BASE, 0.9f, seed, variant, BARK, 0.41f);
            for (MeshBatch* b : {&far, &distant}) {
                const std::array<float, 4> e = extent(*b);
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(e[k], whole[k], 0.06f) << k;
            }
        }
}
