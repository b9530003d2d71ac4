/*
 * Pairs each finished mesh with the box around its vertices, worked out in one pass over them, and
 * moves it onto the end of a caller's list.
 */
#include "mesh/static_mesh.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Widens [low, high] by value unless it is NaN.
void widen(float value, float& low, float& high) {
    if (std::isnan(value)) return;
    // Both tests must run: the first usable value has to replace both infinities.
    if (value < low) low = value;
    if (value > high) high = value;
}

}  // namespace

MeshBox box_of_mesh(const FinishedMesh& mesh) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Vec3 low{inf, inf, inf};
    Vec3 high{-inf, -inf, -inf};
    for (const Vertex& v : mesh.vertices) {
        widen(v.x, low.x, high.x);
        widen(v.y, low.y, high.y);
        widen(v.z, low.z, high.z);
    }
    return MeshBox{(low + high) * 0.5f, (high - low) * 0.5f};
}

std::vector<StaticMesh>& append_static_meshes(std::vector<StaticMesh>& out,
                                              std::vector<FinishedMesh> meshes) {
    out.reserve(out.size() + meshes.size());
    for (FinishedMesh& mesh : meshes) {
        // The box is taken before the move, which may leave the mesh without vertices.
        const MeshBox box = box_of_mesh(mesh);
        out.push_back(StaticMesh{std::move(mesh), box.centre, box.half_extents});
    }
    return out;
}
