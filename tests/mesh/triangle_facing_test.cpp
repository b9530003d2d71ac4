// The winding step: each triangle counter-clockwise seen from where its
// normals point, a sheet laid both ways kept as laid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/primitives.h"
#include "mesh/triangle_facing.h"
#include "tests/mesh/mesh_test_values.h"

namespace {

// Sets only position and normal, the two things that decide a triangle's winding; the other fields
// keep their defaults.
Vertex vertex_at(float x, float y, float z, Vec3 normal) {
    Vertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.nx = normal.x;
    v.ny = normal.y;
    v.nz = normal.z;
    return v;
}

// Four points in the z = 0 plane: (0,0), (1,0), (0,1), (1,1). Triangles
// 0 1 2 and 1 3 2 run counter-clockwise seen from +z.
FinishedMesh flat_square(Vec3 normal) {
    // The indices stay empty, and each test lays its own triangles over these points.
    FinishedMesh m;
    m.vertices = {vertex_at(0, 0, 0, normal), vertex_at(1, 0, 0, normal), vertex_at(0, 1, 0, normal),
                  vertex_at(1, 1, 0, normal)};
    return m;
}

struct FacingCase {
    std::string name;
    Vec3 normal;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> expected;
};

// Turning a triangle swaps its last two indices. In the fourth case 2 3 1 runs (0,1), (1,1),
// (1,0); the cross product of its edges has z = −1, against the normal's +1, so it becomes 2 1 3.
// In the last two cases the product with the normals is 0, which favours neither side.
TEST(TriangleFacing, WindsEachTriangleToFaceItsNormalsAndKeepsSheetsLaidBothWays) {
    const Vec3 toward{0, 0, 1}, away{0, 0, -1};
    const std::vector<FacingCase> cases = {
        {"counter-clockwise toward the normal stays", toward, {0, 1, 2}, {0, 1, 2}},
        {"clockwise toward the normal turns", toward, {0, 2, 1}, {0, 1, 2}},
        {"a normal pointing the other way turns it", away, {0, 1, 2}, {0, 2, 1}},
        {"each triangle on its own", toward, {0, 2, 1, 2, 3, 1, 0, 1, 3}, {0, 1, 2, 2, 1, 3, 0, 1, 3}},
        {"a pair laid both ways stays", toward, {0, 1, 2, 0, 2, 1}, {0, 1, 2, 0, 2, 1}},
        {"a pair with its reverse rotated stays", toward, {0, 2, 1, 2, 0, 1}, {0, 2, 1, 2, 0, 1}},
        {"after a pair the next triangle is wound again", toward, {0, 1, 2, 0, 2, 1, 1, 0, 2},
         {0, 1, 2, 0, 2, 1, 1, 2, 0}},
        {"normals summing to nothing leave it", {0, 0, 0}, {0, 2, 1}, {0, 2, 1}},
        {"an edge-on normal leaves it", {1, 0, 0}, {0, 2, 1}, {0, 2, 1}},
    };
    for (const FacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        FinishedMesh m = flat_square(c.normal);
        m.indices = c.indices;
        face_triangles_out(m);
        EXPECT_EQ(m.indices, c.expected);
    }
}

TEST(TriangleFacing, AnIndexOutsideTheMeshIsLeftAlone) {
    FinishedMesh m = flat_square({0, 0, 1});
    // The mesh has vertices 0 to 3, so 7 names none of them. That triangle must be passed over,
    // and the one after it still gets wound.
    m.indices = {0, 2, 7, 0, 2, 1};
    face_triangles_out(m);
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 2, 7, 0, 1, 2}));
}

TEST(TriangleFacing, ATwoSidedTriangleIsLaidBothWaysOverOneSetOfVertices) {
    MeshBatch batch = make_mesh_batch(10);
    add_two_sided_triangle(batch, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, WHITE, 0.5f, 0.0f, {0, 0, 1});
    ASSERT_EQ(batch.vertices.size(), 3u);
    // The reverse shares the vertices and so their normal. Judged alone it would be turned to
    // match the front, and the back would be lost; only its place in a pair keeps it.
    EXPECT_EQ(batch.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 1}));
    // A copy, so batch.indices still holds the order as laid for the comparison.
    FinishedMesh m{batch.vertices, batch.indices};
    face_triangles_out(m);
    EXPECT_EQ(m.indices, batch.indices);  // both sides kept
}

TEST(TriangleFacing, ATwoSidedQuadLaysEachOfItsTrianglesBothWays) {
    MeshBatch batch = make_mesh_batch(10);
    // Four different lights, so that a corner given its neighbour's light would show: vertex 2
    // must carry 0.3.
    const float lights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    add_two_sided_quad(batch, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, WHITE, lights, 0.0f, {0, 0, 1},
                       float(SURFACE_STRATIFIED_ROCK));
    ASSERT_EQ(batch.vertices.size(), 4u);
    EXPECT_EQ(batch.vertices[2].u, 0.3f);
    EXPECT_EQ(batch.vertices[3].nw, float(SURFACE_STRATIFIED_ROCK));
    // Each triangle is followed directly by its own reverse, so the winding step meets two pairs
    // in a row.
    EXPECT_EQ(batch.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 1, 0, 2, 3, 0, 3, 2}));
    FinishedMesh m{batch.vertices, batch.indices};
    face_triangles_out(m);
    EXPECT_EQ(m.indices, batch.indices);  // both sides of both triangles kept
}

}  // namespace
