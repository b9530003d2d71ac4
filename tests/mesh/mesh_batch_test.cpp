/*
 * Checks how a batch splits its geometry into meshes: shapes go into the current vertex and index
 * lists, and these move into `meshes` when the next shape would pass 9000 vertices or 4400
 * indices. The tests near a limit resize the lists first, then add one triangle and look where it
 * landed. Others compare buffer addresses before and after a close or a reset, to show that lists
 * are moved and reused. The rest pin the bytes and codes a vertex carries.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "tests/mesh/mesh_test_values.h"

namespace {

// A current mesh already holding the given counts (the contents do not matter).
MeshBatch batch_holding(size_t vertex_count, size_t index_count) {
    MeshBatch batch = make_mesh_batch(10);
    batch.vertices.resize(vertex_count);
    batch.indices.resize(index_count);
    return batch;
}

// Adds 3 vertices and 3 indices, so 8997 + 3 = 9000 just fits and 8998 + 3 = 9001 does not.
void add_test_triangle(MeshBatch& batch) {
    add_triangle(batch, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, WHITE, 0.5f, 0.0f, UP);
}

TEST(MakeRoom, ClosesOnlyWhenATriangleWouldPassALimit) {
    struct Case {
        size_t vertices, indices;
        bool closes;
    };
    // The index rows hold one vertex because a mesh without vertices counts as empty and would not
    // be closed. The last row reaches both limits at once and still fits.
    const Case cases[] = {
        {8997, 0, false},  // 9000 vertices are allowed
        {8998, 0, true},
        {1, 4397, false},  // 4400 indices are allowed
        {1, 4398, true},
        {8997, 4397, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.indices << " indices");
        MeshBatch batch = batch_holding(c.vertices, c.indices);
        add_test_triangle(batch);
        if (c.closes) {
            ASSERT_EQ(batch.meshes.size(), 1u);
            EXPECT_EQ(batch.meshes[0].vertices.size(), c.vertices);
            EXPECT_EQ(batch.meshes[0].indices.size(), c.indices);
            // The triangle goes whole into the new mesh, where its indices count from 0 again.
            ASSERT_EQ(batch.vertices.size(), 3u);
            EXPECT_EQ(batch.indices, (std::vector<uint16_t>{0, 1, 2}));
        } else {
            EXPECT_TRUE(batch.meshes.empty());
            ASSERT_EQ(batch.vertices.size(), c.vertices + 3);
            // Indices are relative to their own mesh: after 8997 vertices the triangle's are 8997,
            // 8998 and 8999.
            uint16_t base = static_cast<uint16_t>(c.vertices);
            EXPECT_EQ(batch.indices[c.indices], base);
            EXPECT_EQ(batch.indices[c.indices + 2], base + 2);
        }
    }
}

TEST(MakeRoom, NeverClosesAnEmptyMesh) {
    MeshBatch batch = make_mesh_batch(10);
    batch.indices.resize(4400);  // indices without vertices: still "empty"
    make_room(batch, 20000, 20000);
    EXPECT_TRUE(batch.meshes.empty());
}

TEST(CloseMesh, MovesTheListsWithoutCopying) {
    MeshBatch batch = make_mesh_batch(10);
    batch.material = 5;
    add_test_triangle(batch);
    // Taken before the close: a moved vector keeps its buffer, so finding the same address in the
    // finished mesh rules out a copy.
    const Vertex* storage = batch.vertices.data();
    close_mesh(batch);
    ASSERT_EQ(batch.meshes.size(), 1u);
    EXPECT_EQ(batch.meshes[0].vertices.data(), storage);
    EXPECT_EQ(batch.meshes[0].texture, nullptr);
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.indices.empty());
    // Material and detail belong to the batch, not to the mesh, and must carry over into the next
    // one.
    EXPECT_EQ(batch.material, 5.0f);
    EXPECT_EQ(batch.detail, 10u);
}

TEST(TakeMeshes, YieldsOnlyMeshesWithVertices) {
    MeshBatch empty = make_mesh_batch(10);
    EXPECT_TRUE(take_meshes(empty).empty());

    MeshBatch batch = batch_holding(8999, 0);
    add_test_triangle(batch);  // closes the full mesh
    std::vector<FinishedMesh> meshes = take_meshes(batch);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].vertices.size(), 8999u);
    EXPECT_EQ(meshes[1].vertices.size(), 3u);
    EXPECT_TRUE(batch.meshes.empty());
    EXPECT_TRUE(batch.vertices.empty());
    // Unlike a reset, which keeps storage for the next build, taking the meshes leaves the batch
    // with none.
    EXPECT_EQ(batch.vertices.capacity(), 0u);  // released
}

TEST(ColourByte, ClampsThenTruncates) {
    struct Case {
        float channel;
        uint8_t byte;
    };
    // 0.5 × 255 = 127.5 gives 127 and 0.999 × 255 = 254.7 gives 254, so rounding to nearest would
    // fail. NaN has its own row because it compares false with both bounds, and converting it to
    // an integer is undefined.
    const Case cases[] = {{0.5f, 127},  {1.0f, 255},    {1.3f, 255}, {-0.2f, 0},
                          {0.999f, 254}, {0.0f, 0},     {NAN, 0},    {INFINITY, 255},
                          {-INFINITY, 0}, {1.0f / 255.0f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(colour_byte(c.channel), c.byte) << "channel " << c.channel;
    }
}

TEST(Vertex, CarriesColourBytesAndSurfaceCodes) {
    MeshBatch batch = make_mesh_batch(10);
    add_triangle(batch, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 1.0f, 1.2f, -0.1f}, 0.7f, 0.3f, UP);
    const Vertex& v = batch.vertices[0];
    EXPECT_EQ(v.r, 127);
    EXPECT_EQ(v.g, 255);
    EXPECT_EQ(v.b, 255);
    EXPECT_EQ(v.a, 0);
    EXPECT_EQ(v.u, 0.7f);  // light
    EXPECT_EQ(v.v, 0.3f);  // emissive
    EXPECT_EQ(v.nw, 0.0f);

    batch.material = SURFACE_CLOTH;
    batch.moving = MOVING_SURFACE;
    add_ellipsoid(batch, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0.0f);
    EXPECT_EQ(batch.vertices.back().nw, 23.0f);
    const float lights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The quad is given its own surface, which wins over the batch's cloth; the ellipsoid above
    // has no such argument and takes the batch's.
    add_quad(batch, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, WHITE, lights, 0.0f, UP,
             SURFACE_FLAGSTONES);
    EXPECT_EQ(batch.vertices.back().nw, 18.0f);
}

TEST(ResetBatch, ARebuildOfTheSameSizeReusesItsStorage) {
    auto build = [](MeshBatch& batch) {
        for (int i = 0; i < 300; ++i) {  // 300 × 91 points: four meshes
            add_rounded_box(batch, {float(i), 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, WHITE,
                            0.5f, 0.0f);
        }
        finish_batch(batch);
    };
    MeshBatch batch = make_mesh_batch(10);
    build(batch);
    ASSERT_GT(batch.meshes.size(), 2u);
    std::vector<const Vertex*> first;
    for (const FinishedMesh& m : batch.meshes) first.push_back(m.vertices.data());
    size_t vertex_total = 0;
    for (const FinishedMesh& m : batch.meshes) vertex_total += m.vertices.size();
    EXPECT_EQ(vertex_total, 300u * 91u);

    for (int round = 0; round < 3; ++round) {
        reset_batch(batch);
        EXPECT_TRUE(batch.meshes.empty());
        EXPECT_TRUE(batch.vertices.empty());
        build(batch);
        ASSERT_EQ(batch.meshes.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            // Mesh i must get back the very buffer it had in the first build, so the order of
            // reuse is checked as well as the reuse.
            EXPECT_EQ(batch.meshes[i].vertices.data(), first[i]) << "mesh " << i << " round " << round;
        }
    }
}

}  // namespace
