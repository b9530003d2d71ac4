// Static meshes: closed meshes of the level kept with the axis-aligned
// bounding box of their vertex positions, so the renderer can skip what it
// cannot see.
#pragma once
#include <vector>

#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

struct StaticMesh {
    FinishedMesh mesh;
    Vec3 centre;        // centre of the bounding box
    Vec3 half_extents;  // half its size along x, y and z
};

// The axis-aligned bounding box of a mesh's vertex positions. A component in
// which the mesh has no usable (non-NaN) position has a NaN centre and a half
// extent of -infinity.
struct MeshBox {
    Vec3 centre;
    Vec3 half_extents;
};
MeshBox box_of_mesh(const FinishedMesh& mesh);

// Appends one StaticMesh a mesh, in order, moving the meshes in, each with
// box_of_mesh's box.
std::vector<StaticMesh>& append_static_meshes(std::vector<StaticMesh>& out,
                                              std::vector<FinishedMesh> meshes);
