#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "mesh/mesh_batch.h"
#include "mesh/primitives.h"
#include "tests/mesh/mesh_test_values.h"

namespace {

const float LIGHTS[4] = {0.1f, 0.2f, 0.3f, 0.4f};
const LathePoint THREE_POINTS[3] = {{1.0f, 0.0f}, {0.5f, 1.0f}, {0.0f, 2.0f}};

Vec3 position_of(const Vertex& v) { return {v.x, v.y, v.z}; }
Vec3 normal_of(const Vertex& v) { return {v.nx, v.ny, v.nz}; }

void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

struct CountCase {
    std::string name;
    uint64_t detail;
    size_t vertices;
    size_t indices;
    std::function<void(MeshBatch&)> draw;
};

TEST(Primitives, WriteTheVertexAndIndexCountsOfTheirDetail) {
    auto tube = [](MeshBatch& b) { add_cylinder(b, {0, 0, 0}, {0, 2, 0}, 0.5f, 0.2f, WHITE, 0.5f, 0); };
    auto egg = [](MeshBatch& b) { add_ellipsoid(b, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, WHITE, 0.5f, 0); };
    auto rounded = [](MeshBatch& b) {
        add_rounded_box(b, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0);
    };
    auto plain = [](MeshBatch& b) { add_box_plain(b, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0); };
    auto lathe3 = [](MeshBatch& b) { add_lathe(b, {0, 0, 0}, UP, THREE_POINTS, WHITE, 0.5f, 0); };
    auto lathe2 = [](MeshBatch& b) {
        add_lathe(b, {0, 0, 0}, UP, std::span(THREE_POINTS, 2), WHITE, 0.5f, 0);
    };
    auto ring12 = [](MeshBatch& b) { add_ring(b, {0, 0, 0}, 1.0f, 2.0f, WHITE, 12); };
    auto triangle = [](MeshBatch& b) { add_triangle(b, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, WHITE, 0.5f, 0, UP); };
    auto quad = [](MeshBatch& b) {
        add_quad(b, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, WHITE, LIGHTS, 0, UP, 2);
    };
    auto quad_corners = [](MeshBatch& b) {
        const Colour colours[4] = {WHITE, WHITE, WHITE, WHITE};
        add_quad_corners(b, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, colours, LIGHTS, UP, 3);
    };
    auto sprite = [](MeshBatch& b) { add_billboard(b, {0, 0, 0}, 0.5f, WHITE, {1, 0, 0}, UP, false); };

    const CountCase cases[] = {
        {"tube", 4, 12, 30, tube},        {"tube", 7, 12, 30, tube},
        {"tube", 8, 14, 36, tube},        {"tube", 10, 16, 42, tube},
        // An ellipsoid's quads at its poles are one triangle each:
        // 6 columns × (rows + 1) − 3 columns × 2 indices.
        {"tube", 12, 20, 54, tube},       {"egg", 4, 30, 90, egg},
        {"egg", 5, 30, 90, egg},          {"egg", 7, 40, 126, egg},
        {"egg", 10, 77, 300, egg},        {"egg", 12, 104, 432, egg},
        // 72 quads, the 12 at the top pole one triangle each.
        {"rounded box", 5, 24, 36, rounded}, {"rounded box", 6, 91, 396, rounded},
        {"rounded box", 10, 91, 396, rounded}, {"plain box", 10, 24, 36, plain},
        // The last ring is a point: its quads one triangle each.
        {"lathe of 3", 5, 18, 45, lathe3}, {"lathe of 3", 10, 33, 90, lathe3},
        {"lathe of 2", 10, 22, 60, lathe2}, {"ring of 12", 10, 48, 72, ring12},
        {"triangle", 10, 3, 3, triangle}, {"quad", 10, 4, 6, quad},
        {"corner quad", 10, 4, 6, quad_corners}, {"sprite", 10, 4, 6, sprite},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name + " at detail " + std::to_string(c.detail));
        MeshBatch batch = make_mesh_batch(c.detail);
        add_triangle(batch, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, WHITE, 0.5f, 0, UP);  // base 3
        c.draw(batch);
        ASSERT_TRUE(batch.meshes.empty());
        EXPECT_EQ(batch.vertices.size(), 3 + c.vertices);
        ASSERT_EQ(batch.indices.size(), 3 + c.indices);
        EXPECT_EQ(c.indices % 3, 0u);
        for (size_t i = 3; i < batch.indices.size(); ++i) {
            ASSERT_GE(batch.indices[i], 3) << "index " << i;
            ASSERT_LT(batch.indices[i], 3 + c.vertices) << "index " << i;
        }
    }
}

TEST(Primitives, TooLargeForAnyMeshDrawNothing) {
    MeshBatch batch = make_mesh_batch(40);  // an ellipsoid of 6 × 40 × 20 = 4800 indices
    add_ellipsoid(batch, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0);
    EXPECT_TRUE(batch.vertices.empty());
    batch.detail = 37;  // 6 × 37 × 18 = 3996 indices still fit
    add_ellipsoid(batch, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0);
    EXPECT_EQ(batch.indices.size(), 3996u);
    // Broken lathe inputs are refused.
    MeshBatch lathe = make_mesh_batch(10);
    add_lathe(lathe, {0, 0, 0}, {0, 0, 0}, THREE_POINTS, WHITE, 0.5f, 0);
    add_lathe(lathe, {0, 0, 0}, UP, std::span(THREE_POINTS, 1), WHITE, 0.5f, 0);
    add_ring(lathe, {0, 0, 0}, 1, 2, WHITE, 0);
    EXPECT_TRUE(lathe.vertices.empty());
}

TEST(Cylinder, CoincidingEndsWriteNothingEvenIntoAFullMesh) {
    MeshBatch batch = make_mesh_batch(10);
    batch.vertices.resize(8999);
    add_cylinder(batch, {1, 2, 3}, {1, 2, 3}, 0.5f, 0.5f, WHITE, 0.5f, 0);
    EXPECT_TRUE(batch.meshes.empty());
    EXPECT_EQ(batch.vertices.size(), 8999u);
}

TEST(Cylinder, RingsLieAroundTheAxisWithRadialNormals) {
    for (Vec3 p1 : {Vec3{0, 3, 0}, Vec3{2, 0.5f, -1}}) {  // the steep and the shallow side vector
        MeshBatch batch = make_mesh_batch(10);
        Vec3 p0{1, 1, 1};
        add_cylinder(batch, p0, p1, 0.4f, 0.1f, WHITE, 0.6f, 0.2f);
        Vec3 d = normalize_or_zero(p1 - p0);
        ASSERT_EQ(batch.vertices.size(), 16u);
        for (size_t k = 0; k < 8; ++k) {
            const Vertex& a = batch.vertices[2 * k];
            const Vertex& b = batch.vertices[2 * k + 1];
            Vec3 n = normal_of(a);
            EXPECT_NEAR(length(n), 1.0f, 1e-5f);
            EXPECT_NEAR(dot(n, d), 0.0f, 1e-5f);
            expect_near(position_of(a), p0 + n * 0.4f);
            expect_near(position_of(b), p1 + n * 0.1f);
            expect_near(normal_of(b), n);
        }
        expect_near(position_of(batch.vertices[14]), position_of(batch.vertices[0]));  // seam
        EXPECT_EQ(batch.indices[0], 0);
        EXPECT_EQ(batch.indices[2], 3);
        EXPECT_EQ(batch.indices[5], 2);
    }
}

TEST(Ellipsoid, PolesAlongBAndColumnZeroAlongA) {
    MeshBatch batch = make_mesh_batch(10);
    Vec3 c{5, 1, -2}, a{2, 0, 0}, b{0, 3, 0}, cc{0, 0, 0.5f};
    add_ellipsoid(batch, c, a, b, cc, WHITE, 0.5f, 0);
    ASSERT_EQ(batch.vertices.size(), 77u);
    for (size_t j = 0; j < 11; ++j) {
        expect_near(position_of(batch.vertices[j]), c + b);
        expect_near(position_of(batch.vertices[66 + j]), c - b);
    }
    expect_near(position_of(batch.vertices[33]), c + a);  // equator (ring 3), column 0
    expect_near(normal_of(batch.vertices[33]), {1, 0, 0});
    expect_near(position_of(batch.vertices[33 + 5]), c - a, 1e-5f);  // half a turn on
    // Stretched normals stay perpendicular to the surface: on the equator a
    // quarter turn on the normal points along C.
    expect_near(normal_of(batch.vertices[33 + 2]), normalize_or_zero(Vec3{2.0f / 4 * std::cos(1.2566371f), 0,
                                                                          0.5f / 0.25f * std::sin(1.2566371f)}));
    // The first quad at the top pole is one triangle: pole, ring 1's next and
    // its own column.
    EXPECT_EQ(batch.indices[0], 0);
    EXPECT_EQ(batch.indices[1], 12);
    EXPECT_EQ(batch.indices[2], 11);
}

// Every edge of a closed surface, by its corners' positions, is met once each
// way round by the triangles: no hole, no triangle turned the other way, and
// no triangle without area.
void expect_closed_surface(const MeshBatch& batch) {
    ASSERT_TRUE(batch.meshes.empty());
    auto key = [&](uint16_t i) {
        const Vertex& v = batch.vertices[i];
        return std::array<long, 3>{std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f)};
    };
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
    for (size_t t = 0; t + 2 < batch.indices.size(); t += 3) {
        const Vec3 p0 = position_of(batch.vertices[batch.indices[t]]);
        const Vec3 p1 = position_of(batch.vertices[batch.indices[t + 1]]);
        const Vec3 p2 = position_of(batch.vertices[batch.indices[t + 2]]);
        EXPECT_GT(length(cross(p1 - p0, p2 - p0)), 1e-6f) << "triangle " << t / 3 << " has no area";
        for (int k = 0; k < 3; ++k) {
            const auto from = key(batch.indices[t + size_t(k)]), to = key(batch.indices[t + size_t((k + 1) % 3)]);
            if (from != to) ++edges[{from, to}];
        }
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << "an edge met " << count << " times the same way round";
        const auto back = edges.find({edge.second, edge.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << "an edge not met the other way round";
    }
}

TEST(Primitives, ClosedShapesAreWholeWithEveryTriangleOfSomeArea) {
    const LathePoint spindle[4] = {{0.0f, 0.0f}, {0.6f, 0.5f}, {0.4f, 1.5f}, {0.0f, 2.0f}};
    const struct {
        const char* name;
        uint64_t detail;
        std::function<void(MeshBatch&)> draw;
    } cases[] = {
        {"sphere", 5, [](MeshBatch& b) { add_sphere(b, {1, 2, 3}, 0.7f, WHITE, 0.5f, 0); }},
        {"stretched egg", 10,
         [](MeshBatch& b) { add_ellipsoid(b, {0, 0, 0}, {1, 0, 0.5f}, {0, 2, 0}, {-0.2f, 0, 0.4f}, WHITE, 0.5f, 0); }},
        {"lathe closed by points", 7, [&](MeshBatch& b) { add_lathe(b, {0, 1, 0}, UP, spindle, WHITE, 0.5f, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at detail " + std::to_string(c.detail));
        MeshBatch batch = make_mesh_batch(c.detail);
        c.draw(batch);
        expect_closed_surface(batch);
    }
    // The rounded box's bottom row is a tiny ring, not a point, so it is not
    // closed at the seam; every triangle of it still has area.
    MeshBatch box = make_mesh_batch(10);
    add_rounded_box(box, {0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}, WHITE, 0.5f, 0);
    for (size_t t = 0; t + 2 < box.indices.size(); t += 3) {
        const Vec3 p0 = position_of(box.vertices[box.indices[t]]);
        const Vec3 p1 = position_of(box.vertices[box.indices[t + 1]]);
        const Vec3 p2 = position_of(box.vertices[box.indices[t + 2]]);
        EXPECT_GT(length(cross(p1 - p0, p2 - p0)), 0.0f) << "rounded box triangle " << t / 3 << " has no area";
    }
}

// Seen from `eye`, how many of the batch's triangles face it (counter-clockwise
// seen from the eye) and how many face away.
std::pair<int, int> facing_from(const MeshBatch& batch, Vec3 eye) {
    int toward = 0, away = 0;
    for (size_t t = 0; t + 2 < batch.indices.size(); t += 3) {
        const Vec3 p0 = position_of(batch.vertices[batch.indices[t]]);
        const Vec3 p1 = position_of(batch.vertices[batch.indices[t + 1]]);
        const Vec3 p2 = position_of(batch.vertices[batch.indices[t + 2]]);
        (dot(cross(p1 - p0, p2 - p0), eye - p0) > 0.0f ? toward : away)++;
    }
    return {toward, away};
}

TEST(Primitives, ClosedShapesTheEyeIsOutsideOfGoApartWoundOutward) {
    const Vec3 eye{0.0f, 1.0f, 10.0f};
    auto egg = [](Vec3 centre, Vec3 a, Vec3 b, Vec3 c) {
        return [=](MeshBatch& batch) { add_ellipsoid(batch, centre, a, b, c, WHITE, 0.5f, 0); };
    };
    auto box = [](Vec3 centre, Vec3 a, Vec3 b, Vec3 c) {
        return [=](MeshBatch& batch) { add_rounded_box(batch, centre, a, b, c, WHITE, 0.5f, 0); };
    };
    const struct {
        const char* name;
        std::function<void(MeshBatch&)> draw;
        bool apart;
        size_t indices;
    } cases[] = {
        {"sphere", egg({0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), true, 300},
        {"mirrored egg", egg({0, 1, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 0, 0.5f}), true, 300},
        {"turned and mirrored", egg({1, 0, 2}, {0, 0, 1}, {0, 1, 0}, {0.7f, 0, 0}), true, 300},
        // Its reach (the sum of its axes) and the near plane's hold the eye.
        {"egg holding the eye", egg({0, 1, 7.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}), false, 300},
        {"egg near the eye", egg({0, 1, 5.9f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}), false, 300},
        {"flat disc", egg({0, 1, 0}, {1, 0, 0}, {0, 0.0001f, 0}, {0, 0, 1}), false, 300},
        {"box", box({0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}), true, 396},
        {"mirrored box", box({0, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}, {0.3f, 0, 0}), true, 396},
        // Its bottom is open a hundredth of its size: from below it stays.
        {"box above the eye", box({0, 3, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}), false, 396},
        {"box turned over, open toward the eye", box({0, 0, 0}, {1, 0, 0}, {0, -0.5f, 0}, {0, 0, 2}), false, 396},
        {"box turned over above the eye", box({0, 3, 0}, {1, 0, 0}, {0, -0.5f, 0}, {0, 0, 2}), true, 396},
        {"box on its side", box({0, 1, 0}, {1, 0, 0}, {0, 0, -0.5f}, {0, 2, 0}), false, 396},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBatch closed = make_mesh_batch(10);
        MeshBatch batch = make_mesh_batch(10);
        batch.closed_shapes = &closed;
        batch.eye[0] = eye.x, batch.eye[1] = eye.y, batch.eye[2] = eye.z;
        batch.eye_reach = 0.2f;
        batch.material = SURFACE_CLOTH;
        c.draw(batch);
        const MeshBatch& into = c.apart ? closed : batch;
        EXPECT_TRUE((c.apart ? batch : closed).indices.empty());
        EXPECT_EQ(into.indices.size(), c.indices);
        if (into.indices.size() != c.indices) continue;
        EXPECT_EQ(into.vertices[0].nw, float(SURFACE_CLOTH));  // the batch's own material
        if (!c.apart) continue;
        // Outward: a triangle's corners turn counter-clockwise about its
        // normals, so the ones turned from the eye are the far side's.
        for (size_t t = 0; t + 2 < into.indices.size(); t += 3) {
            // The rounded box's bottom row (points 78 to 90) is a ring a
            // hundredth across turned half round (sin π < 0): its last quads
            // fold, unseen but from below, where the box stays in the batch.
            if (c.indices == 396 && std::max({into.indices[t], into.indices[t + 1], into.indices[t + 2]}) >= 78)
                continue;
            const Vertex& v = into.vertices[into.indices[t]];
            const Vec3 p0 = position_of(v);
            const Vec3 p1 = position_of(into.vertices[into.indices[t + 1]]);
            const Vec3 p2 = position_of(into.vertices[into.indices[t + 2]]);
            const Vec3 n = normal_of(v) + normal_of(into.vertices[into.indices[t + 1]]) +
                           normal_of(into.vertices[into.indices[t + 2]]);
            ASSERT_GT(dot(cross(p1 - p0, p2 - p0), n), 0.0f) << "triangle " << t / 3 << " wound inward";
        }
        const auto [toward, away] = facing_from(into, eye);
        EXPECT_GT(toward, 0);
        EXPECT_GT(away, 0);
        if (c.indices == 300) expect_closed_surface(into);
    }
}

TEST(RoundedBox, TableMatchesTheFlattenedSphere) {
    const RoundedBoxEntry* unit = rounded_box_unit();
    // sin π in single precision is -8.742278e-8, so the bottom row is not exactly on the axis.
    EXPECT_NEAR(unit[88].position.x, -0.0086969f, 1e-6f);
    EXPECT_EQ(unit[88].position.y, -1.0f);
    EXPECT_NEAR(unit[88].position.z, 0.0101429f, 1e-6f);
    EXPECT_NEAR(unit[88].normal.x, -2.19696e-13f, 1e-17f);
    EXPECT_NEAR(unit[88].normal.z, 5.65128e-13f, 1e-17f);
    for (int column = 0; column < 13; ++column) {
        EXPECT_EQ(unit[column].position.y, 1.0f);
        EXPECT_NEAR(unit[column].position.x, 0.0f, 1e-6f);
    }
    // Column 12 comes back to column 0, up to the flattening of sin 2π's rounding error.
    for (int row = 0; row < 7; ++row) {
        EXPECT_NEAR(unit[13 * row + 12].position.x, unit[13 * row].position.x, 1e-6f);
        EXPECT_NEAR(unit[13 * row + 12].position.y, unit[13 * row].position.y, 1e-6f);
        EXPECT_NEAR(unit[13 * row + 12].position.z, unit[13 * row].position.z, 0.02f);
    }
}

TEST(RoundedBox, FillsItsBoxWithUnitNormals) {
    MeshBatch batch = make_mesh_batch(10);
    Vec3 c{10, 2, 3};
    add_rounded_box(batch, c, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}, WHITE, 0.5f, 0);
    ASSERT_EQ(batch.vertices.size(), 91u);
    float max_x = 0;
    for (const Vertex& v : batch.vertices) {
        EXPECT_LE(std::fabs(v.x - c.x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(v.y - c.y), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(v.z - c.z), 2.0f + 1e-5f);
        EXPECT_NEAR(length(normal_of(v)), 1.0f, 1e-5f);
        max_x = std::max(max_x, v.x - c.x);
    }
    EXPECT_NEAR(max_x, 1.0f, 1e-5f);  // the side reaches the box face
    expect_near(position_of(batch.vertices[0]), c + Vec3{0, 0.5f, 0});
    expect_near(normal_of(batch.vertices[0]), UP);
    // The top row's quads meet at the pole: one triangle each.
    EXPECT_EQ(batch.indices[0], 0);
    EXPECT_EQ(batch.indices[1], 14);
    EXPECT_EQ(batch.indices[2], 13);
}

TEST(BoxPlain, FacesInAxisPairOrderWithOutwardNormals) {
    MeshBatch batch = make_mesh_batch(10);
    batch.material = SURFACE_PLANKS;
    Vec3 c{0, 1, 0}, a{2, 0, 0}, b{0, 1, 0}, cc{0, 0, 3};
    add_box_plain(batch, c, a, b, cc, WHITE, 0.7f, 0.1f);
    ASSERT_EQ(batch.vertices.size(), 24u);
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int face = 0; face < 6; ++face) {
        expect_near(normal_of(batch.vertices[4 * face]), normals[face]);
        EXPECT_EQ(batch.vertices[4 * face].nw, 5.0f);
    }
    expect_near(position_of(batch.vertices[0]), c - a - b - cc);  // first corner of the −A face
    expect_near(position_of(batch.vertices[2]), c - a + b + cc);
    expect_near(position_of(batch.vertices[8]), c - b - cc - a);  // −B face starts at −C −A
    EXPECT_EQ(batch.vertices[5].u, 0.7f);
    EXPECT_EQ(batch.vertices[5].v, 0.1f);
}

TEST(BoxAndRing, SplitBetweenMeshesAtAFaceBoundary) {
    MeshBatch batch = make_mesh_batch(10);
    batch.vertices.resize(8990);
    add_ring(batch, {0, 0, 0}, 1, 2, WHITE, 12);  // two segments fit, ten go on
    ASSERT_EQ(batch.meshes.size(), 1u);
    EXPECT_EQ(batch.meshes[0].vertices.size(), 8998u);
    EXPECT_EQ(batch.vertices.size(), 40u);

    MeshBatch box = make_mesh_batch(10);
    box.vertices.resize(1);
    box.indices.resize(4400 - 18);  // three faces fit
    add_box_plain(box, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, WHITE, 0.5f, 0);
    ASSERT_EQ(box.meshes.size(), 1u);
    EXPECT_EQ(box.meshes[0].indices.size(), 4400u);
    EXPECT_EQ(box.vertices.size(), 12u);
}

TEST(Lathe, MiddleRingNormalFollowsTheSlopeFromFirstToLastPoint) {
    MeshBatch batch = make_mesh_batch(10);
    Vec3 base{1, 0, 1};
    add_lathe(batch, base, {0, 5, 0}, THREE_POINTS, WHITE, 0.5f, 0);
    ASSERT_EQ(batch.vertices.size(), 33u);
    // Middle ring (index 11..21): slope from (1, 0) to (0, 2): Δr = −1, Δh = 2.
    for (size_t j = 0; j <= 10; ++j) {
        const Vertex& v = batch.vertices[11 + j];
        Vec3 radial = (position_of(v) - (base + Vec3{0, 1, 0})) / 0.5f;
        EXPECT_NEAR(length(radial), 1.0f, 1e-5f);
        expect_near(normal_of(v), normalize_or_zero(radial * 2.0f + Vec3{0, 1, 0}));
    }
    for (size_t j = 0; j <= 10; ++j) expect_near(position_of(batch.vertices[22 + j]), base + Vec3{0, 2, 0});
    // Winding reversed against the ellipsoid's: (p, q, q + 1, p, q + 1, p + 1).
    EXPECT_EQ(batch.indices[1], 11);
    EXPECT_EQ(batch.indices[2], 12);
    EXPECT_EQ(batch.indices[5], 1);
}

// The capped lathe is the body p0..p1 and then the cap from p1 to a point
// just above it, the cap left out when the top is too narrow to show.
TEST(Lathe, CappedLatheAddsItsCapOnlyOverAWideEnoughTop) {
    const LathePoint foot{0.3f, 0.0f};
    MeshBatch capped = make_mesh_batch(10);
    add_capped_lathe(capped, {0, 0, 0}, UP, foot, {0.2f, 1.0f}, WHITE, 0.5f, 0.25f);
    MeshBatch by_hand = make_mesh_batch(10);
    const LathePoint body[2] = {foot, {0.2f, 1.0f}};
    const LathePoint cap[2] = {{0.2f, 1.0f}, {0.001f, 1.001f}};
    add_lathe(by_hand, {0, 0, 0}, UP, body, WHITE, 0.5f, 0.25f);
    add_lathe(by_hand, {0, 0, 0}, UP, cap, WHITE, 0.5f, 0.25f);
    ASSERT_EQ(capped.vertices.size(), 44u);  // two lathes of two rings of 11
    ASSERT_EQ(capped.vertices.size(), by_hand.vertices.size());
    EXPECT_EQ(capped.indices, by_hand.indices);
    for (size_t i = 0; i < capped.vertices.size(); ++i)
        expect_near(position_of(capped.vertices[i]), position_of(by_hand.vertices[i]));
    const Vertex& tip = capped.vertices[43];
    EXPECT_NEAR(tip.y, 1.001f, 1e-6f);
    EXPECT_NEAR(std::hypot(tip.x, tip.z), 0.001f, 1e-6f);

    // At the limit the top stays open; just over it the cap comes back.
    for (float top : {0.005f, 0.001f}) {
        MeshBatch open = make_mesh_batch(10);
        add_capped_lathe(open, {0, 0, 0}, UP, foot, {top, 1.0f}, WHITE, 0.5f, 0.0f);
        EXPECT_EQ(open.vertices.size(), 22u) << top;
    }
    MeshBatch wide = make_mesh_batch(10);
    add_capped_lathe(wide, {0, 0, 0}, UP, foot, {0.0051f, 1.0f}, WHITE, 0.5f, 0.0f);
    EXPECT_EQ(wide.vertices.size(), 44u);
}

TEST(RingAndSprite, WriteTheirFixedValues) {
    MeshBatch batch = make_mesh_batch(10);
    batch.material = SURFACE_METAL;  // not used by either
    batch.moving = MOVING_SURFACE;
    add_ring(batch, {0, 1, 0}, 1, 2, WHITE, 12);
    ASSERT_EQ(batch.vertices.size(), 48u);
    for (const Vertex& v : batch.vertices) {
        EXPECT_EQ(v.u, 0.5f);
        EXPECT_EQ(v.v, 0.5f);
        EXPECT_EQ(v.nw, 16.0f);
        EXPECT_EQ(v.y, 1.0f);
    }
    expect_near(position_of(batch.vertices[0]), {1, 1, 0});
    expect_near(position_of(batch.vertices[3]), {2, 1, 0});

    MeshBatch sprites = make_mesh_batch(10);
    add_billboard(sprites, {0, 0, 0}, 2.0f, WHITE, {1, 0, 0}, {0, 0.5f, 0}, true);
    add_billboard(sprites, {0, 0, 0}, 2.0f, WHITE, {1, 0, 0}, {0, 0.5f, 0}, false);
    EXPECT_EQ(sprites.vertices[0].nw, 9.0f);
    EXPECT_EQ(sprites.vertices[4].nw, 0.0f);
    expect_near(position_of(sprites.vertices[0]), {-2, -1, 0});
    expect_near(position_of(sprites.vertices[2]), {2, 1, 0});
    EXPECT_EQ(sprites.vertices[1].u, 1.0f);
    EXPECT_EQ(sprites.vertices[1].v, 0.0f);
    EXPECT_EQ(sprites.vertices[3].u, 0.0f);
    EXPECT_EQ(sprites.vertices[3].v, 1.0f);
}

TEST(Quads, LightsGoToTheirCorners) {
    MeshBatch batch = make_mesh_batch(10);
    const Colour colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};
    add_quad_corners(batch, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, colours, LIGHTS, UP, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batch.vertices[i].u, LIGHTS[i]);
        EXPECT_EQ(batch.vertices[i].v, 0.0f);
        EXPECT_EQ(batch.vertices[i].nw, 3.0f);
    }
    EXPECT_EQ(batch.vertices[1].g, 255);
    EXPECT_EQ(batch.vertices[2].b, 255);
    EXPECT_EQ(batch.vertices[3].r, 127);
    EXPECT_EQ(batch.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

}  // namespace
