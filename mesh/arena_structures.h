// The boss arena's large structures, each built into a batch of its own after
// the cell walk: the cobbled road winding up the valley (cut into pieces of 14
// rows), the gate with its two towers, banners and arch together with the
// keep behind the hall, and the inlaid double ring on the hall floor.
#pragma once
#include "mesh/level_geometry.h"

inline constexpr int32_t ROAD_ROWS = 210;
inline constexpr int32_t ROAD_ROWS_PER_PIECE = 14;

// Where the road enters the hall: the open cells of row 31 between x 23 and 48.
struct GateOpening {
    bool present = false;
    float centre = 36.0f;      // xg, world units
    float half_width = 0.0f;   // w
    int32_t cells = 0;
};
GateOpening find_gate_opening(const DepthMap& map);

// With `build.far` each cobble is only its flat top (the road's far pieces),
// with `build.distant` as well a flat quad on four of its corners.
void build_arena_road(LevelBuild& build, MeshBatch& batch);
// The road piece (0 .. ROAD_ROWS / ROAD_ROWS_PER_PIECE − 1) a point of the
// road at `z` lies in, judged by the rows' mean spacing: right for every
// point well inside a piece, such as the centre of one of its meshes.
int32_t arena_road_piece(float z);
// Without a gate opening only the keep is built, behind the hall's centre line.
// With `build.far` the rounded boxes come out plain and the lathes have 8
// sides (6 with `build.distant`), the hall ring 16 segments a ring.
void build_arena_gate_and_keep(LevelBuild& build, MeshBatch& batch);
void build_hall_ring(LevelBuild& build, MeshBatch& batch);
