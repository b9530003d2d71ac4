/*
 * Checks the bounding box stored with each finished mesh as it joins the list of static meshes,
 * and the test of a sphere against six frustum planes. The box tests build small meshes, some with
 * NaN coordinates, and hand them over by move. The sphere tests set up planes by hand with normals
 * of several lengths, so the expected answers come out only if the radius is scaled by the
 * normal's length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh/frustum.h"
#include "mesh/static_mesh.h"

namespace {

// The indices are 0, 1, 2 whatever the number of points, since the expected boxes depend on the
// positions alone.
FinishedMesh mesh_of(std::initializer_list<Vec3> points) {
    FinishedMesh mesh;
    for (Vec3 p : points) {
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2};
    return mesh;
}

TEST(StaticMeshes, BoundingBoxesOfEachMeshInOrder) {
    std::vector<StaticMesh> out;
    out.push_back(StaticMesh{mesh_of({{0, 0, 0}}), {0, 0, 0}, {0, 0, 0}});  // kept in front

    std::vector<FinishedMesh> meshes;
    meshes.push_back(mesh_of({{2, 0, 1}, {6, 3, -1}, {4, 1, 0}}));
    meshes.push_back(mesh_of({{NAN, 5, 5}, {1, -5, 7}, {3, 0, NAN}}));
    // Taken before the move; finding the same address in out[1] shows that the vertex buffer
    // itself changed hands.
    const Vertex* storage = meshes[0].vertices.data();

    std::vector<StaticMesh>& result = append_static_meshes(out, std::move(meshes));
    EXPECT_EQ(&result, &out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].mesh.vertices.data(), storage);  // moved, not copied
    // x runs from 2 to 6: centre (2 + 6) / 2 = 4, half extent (6 − 2) / 2 = 2.
    EXPECT_EQ(out[1].centre, (Vec3{4, 1.5f, 0}));
    EXPECT_EQ(out[1].half_extents, (Vec3{2, 1.5f, 1}));
    // A NaN component is skipped, the vertex's other components still count.
    EXPECT_EQ(out[2].centre, (Vec3{2, 0, 6}));
    EXPECT_EQ(out[2].half_extents, (Vec3{1, 5, 1}));
}

TEST(StaticMeshes, AComponentWithoutAnyUsablePositionIsNaN) {
    std::vector<StaticMesh> out;
    std::vector<FinishedMesh> meshes;
    meshes.push_back(mesh_of({{NAN, 1, 2}, {NAN, 3, 4}}));
    append_static_meshes(out, std::move(meshes));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(std::isnan(out[0].centre.x));
    // This fits a range that starts at lowest = +inf, highest = −inf and is never narrowed: the
    // sum is NaN, the difference −inf.
    EXPECT_EQ(out[0].half_extents.x, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[0].centre.y, 2.0f);
    EXPECT_EQ(out[0].half_extents.z, 1.0f);
}

// The cube −10..10 on every axis, each plane multiplied by `scale`.
FrustumPlanes cube_planes(float scale) {
    // A point is inside when normal · point + w is at least 0, so x + 10 ≥ 0 for the first plane.
    // Scaling all four numbers leaves the plane in place and changes only its normal's length.
    FrustumPlanes f;
    f.planes = {{{1 * scale, 0, 0, 10 * scale},
                 {-1 * scale, 0, 0, 10 * scale},
                 {0, 1 * scale, 0, 10 * scale},
                 {0, -1 * scale, 0, 10 * scale},
                 {0, 0, 1 * scale, 10 * scale},
                 {0, 0, -1 * scale, 10 * scale}}};
    return f;
}

TEST(SphereInFrustum, ScalesByThePlaneNormalAndTakesTheRadiusMagnitude) {
    struct Case {
        Vec3 centre;
        float radius;
        bool inside;
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, true},
        {{-10.5f, 0, 0}, 1.0f, true},    // 0.5 outside the plane, radius 1: straddles
        {{-11.5f, 0, 0}, 1.0f, false},   // 1.5 outside
        {{0, 0, 11.5f}, 1.0f, false},    // the last plane rejects too
        {{-11.5f, 0, 0}, 2.0f, true},
        {{-11.5f, 0, 0}, -2.0f, true},   // a negative radius counts as its magnitude
        {{-12.5f, 0, 0}, -2.0f, false},
        {{10 + 1.5f * diagonal, 0, 10 + 1.5f * diagonal}, 1.0f, false},  // outside x and z
        {{NAN, 0, 0}, 100.0f, false},
        {{0, 0, 0}, NAN, false},
    };
    for (float scale : {1.0f, 10.0f, 0.25f}) {
        FrustumPlanes planes = cube_planes(scale);
        for (const Case& c : cases) {
            EXPECT_EQ(sphere_in_frustum(c.centre, c.radius, planes), c.inside)
                << "scale " << scale << " centre " << c.centre.x << "," << c.centre.y << ","
                << c.centre.z << " radius " << c.radius;
        }
    }
}

TEST(SphereInFrustum, UnnormalisedSlantedPlane) {
    FrustumPlanes planes;
    for (auto& p : planes.planes) p = {0, 0, 0, 1};  // always passed
    planes.planes[2] = {3, 3, 0, 0};  // x + y >= 0, normal length 3√2
    // Distance of (−1, −1, 0) from the plane is √2 ≈ 1.414.
    EXPECT_TRUE(sphere_in_frustum({-1, -1, 0}, 1.5f, planes));
    EXPECT_FALSE(sphere_in_frustum({-1, -1, 0}, 1.4f, planes));
}

}  // namespace
