// Outdoor cells: one cell of an open-sky place (the village and the valley
// depths). Every cell gets its part of the continuous terrain sheet with worn
// paths blended in; solid cells carry trees, boulders and stone markers, open
// cells grass, blossoms, leaf rosettes and mushrooms; the rim of a valley map
// (and the village's southern slopes) is bare, partly snowy rock.
#pragma once
#include "mesh/level_geometry.h"

// The rock band: the 20 cells along a valley map's edge and the village's rows
// from 89 southwards.
bool outdoor_rim_cell(const DepthMap& map, int32_t x, int32_t y);

void build_outdoor_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch);

// Cells a side of the blocks the distant meshes lay their ground in.
inline constexpr int32_t DISTANT_GROUND_BLOCK = 2;

// The distant mesh's ground of the cells x0..x1 − 1, y0..y1 − 1 (one chunk;
// build_outdoor_cell leaves it out of distant cells): the ground sheet and the
// rim rock in blocks of DISTANT_GROUND_BLOCK cells a side where every cell of
// a block is of one kind (rim, or ground of one surface), each block a fan
// through the terrain at its corners; the other cells one by one. A block's
// side on the chunk's edge or against single cells keeps every cell corner,
// so it meets a finer neighbour without a crack.
void build_distant_ground(LevelBuild& build, int32_t x0, int32_t y0, int32_t x1, int32_t y1, MeshBatch& batch);
