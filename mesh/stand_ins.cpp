#include "mesh/stand_ins.h"

void note_cell_meshes(std::vector<CellMeshes>& cells, CellStart start, const MeshBatch& batch, int32_t x, int32_t y) {
    const size_t closed = batch.meshes.size();
    CellMeshes c{x, y, uint32_t(start.meshes), uint32_t(start.meshes)};
    if (closed == start.meshes) {
        if (batch.vertices.size() == start.vertices) return;  // nothing built
        cells.push_back(c);
        return;
    }
    // The open mesh was closed during the cell: the cell added to it only if
    // it grew before it closed; a mesh opened during the cell is all the cell's.
    if (batch.meshes[start.meshes].vertices.size() == start.vertices) ++c.first;
    c.last = uint32_t(batch.vertices.empty() ? closed - 1 : closed);
    if (c.last < c.first) return;
    cells.push_back(c);
}

void build_stand_ins(LevelBuild& build, LevelMeshCache& level, const std::vector<CellMeshes>& cells,
                     size_t first_mesh, size_t mesh_count, CellBuilder build_cell) {
    const bool far = build.far, distant = build.distant;
    build.far = true;
    build.distant = false;
    level.far_stand_in.resize(level.far_meshes.size(), -1);
    for (size_t k = 0; k < mesh_count; ++k) {
        MeshBatch batch = make_mesh_batch(10);
        for (const CellMeshes& c : cells)
            if (c.first <= k && k <= c.last) build_cell(build, c.x, c.y, batch);
        append_static_meshes(level.far_meshes, take_meshes(batch));
        level.far_chunk.resize(level.far_meshes.size(), -1);
        level.far_stand_in.resize(level.far_meshes.size(), int32_t(first_mesh + k));
    }
    build.far = far;
    build.distant = distant;
}
