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
