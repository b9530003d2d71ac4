// Every vertex a mesh batch holds, for the model tests to read back.
#pragma once
#include <vector>

#include "mesh/mesh_batch.h"

// The finished meshes' vertices first, then the open part's, in the order built.
inline std::vector<Vertex> all_vertices(const MeshBatch& batch) {
    std::vector<Vertex> out;
    for (const FinishedMesh& m : batch.meshes) out.insert(out.end(), m.vertices.begin(), m.vertices.end());
    out.insert(out.end(), batch.vertices.begin(), batch.vertices.end());
    return out;
}
