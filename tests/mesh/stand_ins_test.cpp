// Which of a chunk's full meshes a cell's geometry went into, as the batch's
// index limit closes meshes between and inside cells: the stand-ins are built
// from these spans, so a cell left out or a mesh missed would leave a hole.
#include <gtest/gtest.h>

#include <vector>

#include "mesh/primitives.h"
#include "mesh/stand_ins.h"

namespace {

void add_quads(MeshBatch& batch, int count) {
    for (int i = 0; i < count; ++i)
        add_quad(batch, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, Colour{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
                 0.0f, {0, 1, 0}, SURFACE_PLAIN);
}

}  // namespace

TEST(StandIns, CellMeshSpans) {
    constexpr int QUADS_A_MESH = int(MESH_INDEX_LIMIT / 6);  // 733: six indices a quad
    struct Case {
        const char* what;
        int before;  // quads already in the batch
        int added;   // quads the cell adds
        bool noted;
        uint32_t first, last;
    } cases[] = {
        {"first cell of an empty batch", 0, 1, true, 0, 0},
        {"a cell that builds nothing", 5, 0, false, 0, 0},
        {"a cell within the open mesh", 10, 20, true, 0, 0},
        {"a cell the limit splits", QUADS_A_MESH - 1, 3, true, 0, 1},
        {"a cell starting on a full mesh", QUADS_A_MESH, 1, true, 1, 1},
        {"a cell that fills a mesh and a half", 100, QUADS_A_MESH + 300, true, 0, 1},
        {"a cell over three meshes", QUADS_A_MESH - 10, QUADS_A_MESH + 20, true, 0, 2},
        {"a cell on a later mesh", 2 * QUADS_A_MESH + 5, 4, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshBatch batch = make_mesh_batch(10);
        add_quads(batch, c.before);
        std::vector<CellMeshes> cells;
        const CellStart start = cell_start(batch);
        add_quads(batch, c.added);
        note_cell_meshes(cells, start, batch, 3, 4);
        ASSERT_EQ(cells.size(), c.noted ? 1u : 0u);
        if (!c.noted) continue;
        EXPECT_EQ(cells[0].x, 3);
        EXPECT_EQ(cells[0].y, 4);
        EXPECT_EQ(cells[0].first, c.first);
        EXPECT_EQ(cells[0].last, c.last);
    }
}
