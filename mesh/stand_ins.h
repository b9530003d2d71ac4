// Stand-ins for the full meshes of a chunk: a chunk within the far detail
// distance is drawn from its full meshes, which the batch's limits cut out of
// its cells in visiting order (a busy chunk gives two or three, each over a
// few of its rows). A full mesh lying wholly beyond that distance may be drawn
// from its stand-in instead: the far meshes of the cells whose geometry it
// holds. A cell whose geometry the limit split between two meshes belongs to
// both stand-ins: whichever of the two is left out, its stand-in fills in the
// cell. Where the other is drawn full, the cell shows its full and its far
// shape together; the left-out mesh lies wholly beyond the far distance, so
// that cell lies beyond it less a cell's size (22 units in the arena, less
// about 1.5).
#pragma once
#include <cstdint>
#include <vector>

#include "mesh/level_geometry.h"

// The chunk-local full meshes (0 = the chunk's first) one cell's geometry went into.
struct CellMeshes {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};

// The batch as a cell starts: closed meshes and vertices of the open one.
struct CellStart {
    size_t meshes = 0;
    size_t vertices = 0;
};
inline CellStart cell_start(const MeshBatch& batch) { return {batch.meshes.size(), batch.vertices.size()}; }

// Appends the meshes the cell (x, y) built into (from `start` to now) to
// `cells`; a cell that built nothing is left out.
void note_cell_meshes(std::vector<CellMeshes>& cells, CellStart start, const MeshBatch& batch, int32_t x, int32_t y);

using CellBuilder = void (*)(LevelBuild& build, int32_t x, int32_t y, MeshBatch& batch);

// Builds the stand-ins of the chunk whose `mesh_count` full meshes start at
// `first_mesh` in `level.meshes`: for each full mesh, the far geometry of its
// cells (with `build.far` set for the call), appended to `level.far_meshes`
// with chunk -1, piece -1 and `far_stand_in` the full mesh's index.
void build_stand_ins(LevelBuild& build, LevelMeshCache& level, const std::vector<CellMeshes>& cells,
                     size_t first_mesh, size_t mesh_count, CellBuilder build_cell);
