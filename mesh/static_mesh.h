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

// Appends one StaticMesh a mesh, in order, moving the meshes in. A component
// in which a mesh has no usable (non-NaN) position ends with a NaN centre and
// a half extent of -infinity.
std::vector<StaticMesh>& append_static_meshes(std::vector<StaticMesh>& out,
                                              std::vector<FinishedMesh> meshes);
