/*
 * Draws the tavern interior into a fresh batch before each fixture test and checks what came out:
 * the flame points returned, the number of light samples, the batch state left behind and the
 * geometry itself. Pieces of the room are recognised in the flat vertex list by colour, height and
 * radius, which works because the vertices keep the order they were built in. The rug test needs
 * no room: it draws one rug into its own batch and measures the boxes and quads at their known
 * offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "mesh/tavern_interior.h"

namespace {

// A light sampler that counts its calls and lights everything at 0.25.
struct CountingLight {
    // Mutable because the call operator is const. The tests read this count after drawing, so the
    // calls have to reach this very object and not a copy.
    mutable int calls = 0;
    float operator()(float, float) const {
        ++calls;
        return 0.25f;
    }
};

// Keeps the build order across mesh boundaries, which rings_at needs to find each ring's vertices
// side by side.
std::vector<Vertex> all_vertices(const std::vector<FinishedMesh>& meshes) {
    std::vector<Vertex> out;
    for (const FinishedMesh& m : meshes) out.insert(out.end(), m.vertices.begin(), m.vertices.end());
    return out;
}

bool has_colour(const Vertex& v, uint8_t r, uint8_t g, uint8_t b) { return v.r == r && v.g == g && v.b == b; }

// Centres and radii of the rings of the vertical tubes of one colour whose
// bottom ring lies at height y (each tube at detail 10 has 8 vertices a ring).
struct Ring {
    float x, z, radius;
};
std::vector<Ring> rings_at(const std::vector<Vertex>& vertices, float y, uint8_t r, uint8_t g, uint8_t b) {
    // The height is compared exactly, and the matches are cut into runs of eight in build order.
    // This holds only while no other piece of the same colour has vertices at that height.
    std::vector<const Vertex*> picked;
    for (const Vertex& v : vertices) {
        if (v.y == y && has_colour(v, r, g, b)) picked.push_back(&v);
    }
    std::vector<Ring> rings;
    for (size_t i = 0; i + 8 <= picked.size(); i += 8) {
        float sx = 0, sz = 0;
        // Counting the repeated vertex would pull the mean toward it and shift the centre.
        for (size_t k = 0; k < 7; ++k) {  // the eighth repeats the first
            sx += picked[i + k]->x;
            sz += picked[i + k]->z;
        }
        Ring ring{sx / 7, sz / 7, 0};
        ring.radius = std::hypot(picked[i]->x - ring.x, picked[i]->z - ring.z);
        rings.push_back(ring);
    }
    // A remainder means that something besides whole rings matched, so the runs may be out of
    // step.
    EXPECT_EQ(picked.size() % 8, 0u);
    return rings;
}

class TavernInterior : public testing::Test {
protected:
    void SetUp() override {
        MeshBatch batch = make_mesh_batch(10);
        // Set beforehand so that the 0 expected afterwards shows a reset by the drawing code.
        batch.material = SURFACE_METAL;
        flames = draw_tavern_interior(batch, floor_light_of(light));
        // Read before take_meshes works on the batch, so these are the values the drawing left.
        material_after = batch.material;
        detail_after = batch.detail;
        meshes = take_meshes(batch);
        vertices = all_vertices(meshes);
    }
    CountingLight light;
    std::array<FlamePoint, TAVERN_FLAME_COUNT> flames{};
    // These two start at values other than the expected 0 and 10, so they cannot pass without
    // being filled in.
    float material_after = -1;
    uint64_t detail_after = 0;
    std::vector<FinishedMesh> meshes;
    std::vector<Vertex> vertices;
};

TEST_F(TavernInterior, ReturnsThirtyFourFlamePoints) {
    EXPECT_EQ(flames.size(), 34u);
    EXPECT_EQ(flames[0].x, 39.33f);
    EXPECT_EQ(flames[0].y, 2.265f);
    EXPECT_EQ(flames[0].z, 44.0f);
    EXPECT_EQ(flames[0].phase, 0.0f);
    EXPECT_EQ(flames[33].x, 56.0f);
    EXPECT_EQ(flames[33].y, 2.24f);
    EXPECT_EQ(flames[33].z, 52.8f);
    EXPECT_EQ(flames[33].phase, 56.0f);
    // Groups: 4 mantel candles, 10 + 10 chandelier candles, 6 side and 4 south sconces.
    EXPECT_NEAR(flames[3].phase, 5.1f, 1e-5f);
    // Indices 4 to 13 are the first chandelier, 14 to 23 the second, whose candles lie on a circle
    // of radius 1 around (54, 46.5).
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(flames[4 + j].y, 3.71f);
        EXPECT_EQ(flames[4 + j].phase, 44.5f + j);
        EXPECT_EQ(flames[14 + j].phase, 54.0f + j);
        EXPECT_NEAR(std::hypot(flames[14 + j].x - 54.0f, flames[14 + j].z - 46.5f), 1.0f, 1e-5f);
    }
    // The first side sconce: mount (38.15, 1.9, 42), bracket 0.12 out and 0.1 up, flame 0.24 above it.
    EXPECT_NEAR(flames[24].x, 38.27f, 1e-5f);
    EXPECT_NEAR(flames[24].y, 2.24f, 1e-5f);
    EXPECT_EQ(flames[24].z, 42.0f);
    // 80.15 is the sum of the mount's x and z, 38.15 + 42.
    EXPECT_NEAR(flames[24].phase, 80.15f, 1e-4f);
    EXPECT_NEAR(flames[29].z, 38.27f, 1e-5f);  // the last side sconce, above the gallery
    for (const FlamePoint& f : flames) {  // all inside the room
        EXPECT_GE(f.x, 38.0f);
        EXPECT_LE(f.x, 60.0f);
        EXPECT_GE(f.z, 38.0f);
        EXPECT_LE(f.z, 53.0f);
    }
}

TEST_F(TavernInterior, WallsHavePostsAboutTwoAndThreeQuartersApart) {
    std::vector<Ring> posts;
    for (const Ring& r : rings_at(vertices, 0.0f, 60, 41, 27)) {
        // The gallery posts share this colour and height, so only the radius, 0.12 against their
        // 0.11, tells the wall posts apart.
        if (std::fabs(r.radius - 0.12f) < 1e-4f) posts.push_back(r);
    }
    std::map<std::string, std::vector<float>> walls;
    for (const Ring& r : posts) {
        // Two walls never claim the same corner post: the north wall's first stands at (38,
        // 38.13), the west wall's at (38.13, 38), and 0.13 is far beyond the tolerance.
        if (std::fabs(r.z - 38.13f) < 1e-3f) walls["north"].push_back(r.x);
        else if (std::fabs(r.z - 52.87f) < 1e-3f) walls["south"].push_back(r.x);
        else if (std::fabs(r.x - 38.13f) < 1e-3f) walls["west"].push_back(r.z);
        else if (std::fabs(r.x - 59.87f) < 1e-3f) walls["east"].push_back(r.z);
        else ADD_FAILURE() << "post off the walls at " << r.x << ", " << r.z;
    }
    ASSERT_EQ(walls["north"].size(), 9u);
    ASSERT_EQ(walls["south"].size(), 9u);
    ASSERT_EQ(walls["west"].size(), 6u);
    ASSERT_EQ(walls["east"].size(), 6u);
    // The 22 of the long wall makes 8 gaps of 2.75, the 15 of the short one 5 gaps of 3, with a
    // post at both ends. Indexing by k relies on the posts being drawn in rising x or z.
    for (int k = 0; k <= 8; ++k) EXPECT_NEAR(walls["north"][k], 38.0f + 2.75f * k, 1e-3f);
    for (int k = 0; k <= 5; ++k) EXPECT_NEAR(walls["west"][k], 38.0f + 3.0f * k, 1e-3f);
    // The five gallery posts stand on the same floor, thinner.
    size_t gallery_posts = 0;
    for (const Ring& r : rings_at(vertices, 0.0f, 60, 41, 27)) {
        if (std::fabs(r.radius - 0.11f) < 1e-4f && std::fabs(r.z - 39.8f) < 1e-3f) ++gallery_posts;
    }
    EXPECT_EQ(gallery_posts, 5u);
}

TEST_F(TavernInterior, BalustradeHasFortySevenBalusters) {
    std::vector<Ring> balusters = rings_at(vertices, 2.69f, 84, 58, 38);
    ASSERT_EQ(balusters.size(), 47u);
    // 47 balusters leave 46 gaps, so the spacing is (57.62 − 38.3) / 46 = 0.42.
    EXPECT_NEAR(balusters.front().x, 38.3f, 1e-4f);
    EXPECT_NEAR(balusters.back().x, 57.62f, 1e-4f);
    for (const Ring& r : balusters) {
        EXPECT_NEAR(r.z, 39.8f, 1e-4f);
        EXPECT_NEAR(r.radius, 0.025f, 1e-4f);
    }
}

TEST_F(TavernInterior, SamplesTheLightOncePerGroupAndLeavesMaterialZero) {
    EXPECT_EQ(light.calls, 81 + 7);  // 81 for the room, one per floor rug
    EXPECT_EQ(material_after, 0.0f);
    EXPECT_EQ(detail_after, 10u);
    for (const FinishedMesh& m : meshes) {
        EXPECT_FALSE(m.vertices.empty());
        EXPECT_LE(m.vertices.size(), MESH_VERTEX_LIMIT);
        EXPECT_LE(m.indices.size(), MESH_INDEX_LIMIT);
        for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    }
    // Lit pieces carry the sample + 0.5; the ceiling board and fire-back their own mix.
    std::map<float, size_t> lights;
    // The keys must match bit for bit, which is why the expected ones below are worked out in
    // float arithmetic instead of written as 0.6 and 0.45. A light that no vertex carries reads as
    // a count of 0.
    for (const Vertex& v : vertices) ++lights[v.u];
    EXPECT_GT(lights[0.75f], 0u);
    EXPECT_EQ(lights[0.8f * 0.25f + 0.4f], 91u);
    EXPECT_EQ(lights[0.6f * 0.25f + 0.3f], 91u);
}

TEST(Rug, BorderStripsAndMedallions) {
    MeshBatch batch = make_mesh_batch(10);
    CountingLight light;
    draw_rug(floor_light_of(light), batch, 10.0f, 20.0f, 1.5f, 0.75f, colour_from_bytes(103, 35, 44));
    EXPECT_EQ(light.calls, 1);
    EXPECT_EQ(batch.material, SURFACE_CLOTH);
    // Five boxes of 24 vertices come first, then three quads of 4: the border strips start at 24,
    // the medallions at 120. All of it is still in the batch's open part, so batch.vertices can be
    // read directly.
    ASSERT_EQ(batch.vertices.size(), 5u * 24u + 3u * 4u);
    auto span_of = [&](size_t first) {  // min and max corner of a box's 24 vertices
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (size_t i = first; i < first + 24; ++i) {
            const Vertex& v = batch.vertices[i];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        return std::pair{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    };
    struct Strip {
        float x, z, half_x, half_z;
    };
    // With half sizes 1.5 and 0.75 the strips' centre lines run 0.09 inside the edge: 1.5 − 0.09 =
    // 1.41 in x and 0.75 − 0.09 = 0.66 in z.
    const Strip strips[4] = {{8.59f, 20, 0.025f, 0.69f}, {10, 19.34f, 1.41f, 0.025f},
                             {11.41f, 20, 0.025f, 0.69f}, {10, 20.66f, 1.41f, 0.025f}};
    for (int s = 0; s < 4; ++s) {
        auto [centre, half] = span_of(24 + 24 * s);
        EXPECT_NEAR(centre.x, strips[s].x, 1e-5f) << s;
        EXPECT_NEAR(centre.z, strips[s].z, 1e-5f) << s;
        EXPECT_NEAR(centre.y, 0.023f, 1e-6f) << s;
        EXPECT_NEAR(half.x, strips[s].half_x, 1e-5f) << s;
        EXPECT_NEAR(half.z, strips[s].half_z, 1e-5f) << s;
        EXPECT_EQ(batch.vertices[24 + 24 * s].r, 199);
    }
    // The outer two lie 0.4125 from the middle, which is 0.55 of the half depth 0.75; the 0.825 in
    // x is likewise 0.55 of 1.5.
    const float medallion_z[3] = {19.5875f, 20.0f, 20.4125f};
    for (int m = 0; m < 3; ++m) {
        const Vertex& first = batch.vertices[120 + 4 * m];
        EXPECT_NEAR(first.x, 10.825f, 1e-5f);
        EXPECT_NEAR(first.z, medallion_z[m], 1e-5f);
        EXPECT_EQ(first.y, 0.028f);
        EXPECT_EQ(first.nw, SURFACE_CLOTH);
        EXPECT_EQ(first.r, 137);  // 0.5384706 × 255 = 137.31
    }
    for (const Vertex& v : batch.vertices) EXPECT_EQ(v.u, 0.75f);
}

}  // namespace
