// Boss arena cells: the valley's terrain sheet shaded by height, slope, snow
// and road wear; scree, rock spires and trees on the slopes; pebbles and tufts
// by the road; crumbling banks where the road meets the drop; and the boss
// hall's flagstones and thick walls with plinths, cornices and battlements.
#pragma once
#include "mesh/level_geometry.h"

// Across-road centre x of the arena road at ground z (world units), shared by
// the terrain wear and the cobbled road.
float arena_road_line(uint64_t variant, float z);

// The hall rectangle: the room at the exit-room index; false when the map has
// no such room.
bool arena_hall(const DepthMap& map, Room& hall);

void build_arena_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch);
