// The arena's structures as pieces the renderer can draw simply far off: the
// road in pieces of ROAD_ROWS_PER_PIECE rows, the gate with the keep, and the
// hall ring. Each piece is built full (the level's own meshes, in the order
// the level builder gives them) and twice more beside them: a far copy and a
// distant copy, simpler, inside the full piece's bounds.
#pragma once
#include "mesh/arena_structures.h"
#include "mesh/level_geometry.h"

inline constexpr int32_t ROAD_PIECES = ROAD_ROWS / ROAD_ROWS_PER_PIECE;
inline constexpr int32_t GATE_AND_KEEP_PIECE = ROAD_PIECES;  // the gate's towers, banners and arch with the keep
inline constexpr int32_t HALL_RING_PIECE = ROAD_PIECES + 1;
inline constexpr int32_t ARENA_PIECES = ROAD_PIECES + 2;

// Appends the road, the gate and keep and the hall ring to `level.meshes`
// (each from a batch of its own, in that order) and their far and distant
// copies to `level.far_meshes` and `level.distant_meshes` (chunk -1), and
// tags every one of them with its piece in `mesh_piece`, `far_piece` and
// `distant_piece`. Expects the piece lists as long as the mesh lists.
void build_arena_pieces(LevelBuild& build, LevelMeshCache& level);
