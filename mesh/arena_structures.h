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

void build_arena_road(LevelBuild& build, MeshBatch& batch);
// Without a gate opening only the keep is built, behind the hall's centre line.
void build_arena_gate_and_keep(LevelBuild& build, MeshBatch& batch);
void build_hall_ring(LevelBuild& build, MeshBatch& batch);
