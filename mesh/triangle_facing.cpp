#include "mesh/triangle_facing.h"

#include <utility>

#include "mesh/vec3.h"

namespace {

Vec3 position_of(const Vertex& v) { return {v.x, v.y, v.z}; }
Vec3 normal_of(const Vertex& v) { return {v.nx, v.ny, v.nz}; }

}  // namespace

bool laid_both_ways(const uint16_t* ix, size_t index_count, size_t t) {
    if (t + 5 >= index_count) return false;
    const uint16_t a = ix[t], b = ix[t + 1], c = ix[t + 2];
    const uint16_t* n = &ix[t + 3];
    // The reverse of (a, b, c) in any of its rotations: (a, c, b), (c, b, a), (b, a, c).
    return (n[0] == a && n[1] == c && n[2] == b) || (n[0] == c && n[1] == b && n[2] == a) ||
           (n[0] == b && n[1] == a && n[2] == c);
}

void face_triangles_out(FinishedMesh& mesh) {
    std::vector<uint16_t>& ix = mesh.indices;
    const std::vector<Vertex>& v = mesh.vertices;
    for (size_t t = 0; t + 2 < ix.size(); t += 3) {
        if (laid_both_ways(ix.data(), ix.size(), t)) {
            t += 3;  // the pair stays as laid
            continue;
        }
        if (ix[t] >= v.size() || ix[t + 1] >= v.size() || ix[t + 2] >= v.size()) continue;
        const Vertex &a = v[ix[t]], &b = v[ix[t + 1]], &c = v[ix[t + 2]];
        const Vec3 pa = position_of(a);
        const Vec3 facing = cross(position_of(b) - pa, position_of(c) - pa);
        const Vec3 normal = normal_of(a) + normal_of(b) + normal_of(c);
        if (dot(facing, normal) < 0.0f) std::swap(ix[t + 1], ix[t + 2]);
    }
}
