// Reading back what the village models put into a mesh batch: vertices by
// colour, and the glow sprites with their centres and sizes.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"
#include "tests/models/batch_vertices.h"

inline bool same_rgb(const Vertex& v, Colour c) {
    return v.r == colour_byte(c.r) && v.g == colour_byte(c.g) && v.b == colour_byte(c.b);
}

inline std::vector<Vertex> vertices_of_colour(const MeshBatch& b, Colour c) {
    std::vector<Vertex> out;
    for (const Vertex& v : all_vertices(b))
        if (same_rgb(v, c)) out.push_back(v);
    return out;
}

inline Vec3 centroid(const std::vector<Vertex>& vs) {
    Vec3 sum;
    for (const Vertex& v : vs) sum = sum + Vec3{v.x, v.y, v.z};
    return vs.empty() ? sum : sum / float(vs.size());
}

// The middle of the vertices' bounding box.
inline Vec3 bounds_middle(const std::vector<Vertex>& vs) {
    if (vs.empty()) return {};
    Vec3 lo{vs[0].x, vs[0].y, vs[0].z}, hi = lo;
    for (const Vertex& v : vs) {
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    return (lo + hi) * 0.5f;
}

// A glow sprite drawn with camera right (1, 0, 0) and up (0, 1, 0).
struct Sprite {
    Vec3 centre;
    float half = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float code = 0.0f;  // surface code: moving, plus 9 when unfogged
};

inline constexpr Vec3 TEST_RIGHT{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 TEST_UP{0.0f, 1.0f, 0.0f};

// Reads the batch as a list of sprites: only meaningful for a batch that
// holds nothing but billboards.
inline std::vector<Sprite> sprites_of(const MeshBatch& b) {
    std::vector<Vertex> vs = all_vertices(b);
    std::vector<Sprite> out;
    for (size_t i = 0; i + 3 < vs.size(); i += 4) {
        Sprite s;
        s.centre = Vec3{(vs[i].x + vs[i + 2].x) * 0.5f, (vs[i].y + vs[i + 2].y) * 0.5f, (vs[i].z + vs[i + 2].z) * 0.5f};
        s.half = (vs[i + 1].x - vs[i].x) * 0.5f;
        s.r = vs[i].r, s.g = vs[i].g, s.b = vs[i].b, s.a = vs[i].a;
        s.code = vs[i].nw;
        out.push_back(s);
    }
    return out;
}

inline size_t vertex_count(const MeshBatch& b) { return all_vertices(b).size(); }

// Triangles in the batch, its finished meshes and the part still open.
inline size_t triangle_count(const MeshBatch& b) {
    size_t n = b.indices.size() / 3;
    for (const FinishedMesh& m : b.meshes) n += m.indices.size() / 3;
    return n;
}
