// Indoor cells: the geometry of one open cell of a rooms-and-corridors depth
// or of the tavern interior. A floor, a ceiling, a wall face with skirting on
// every side that borders rock (owned by the open cell, so each wall is built
// once, facing in), lancet windows, and away from the tavern stalactites in
// rooms, ceiling beams and floor clutter.
#pragma once
#include "mesh/level_geometry.h"

// Glass colours of the lancet windows, index 0..3.
Colour window_glass_colour(uint32_t index);

void build_indoor_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch);
