// The build plot: corner stakes, the pieces of the player's home as far as
// their materials have been delivered (the rest as glowing guide lines), the
// roofs, and in building mode the preview and marker ring of the target tile.
#pragma once
#include <cstdint>
#include <vector>

#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

struct WorldState;
struct LevelMeshCache;
struct BuildCell;

// The plot pass runs only while the camera is nearer than 48 to this point.
inline constexpr float PLOT_CENTRE_X = 83.0f;
inline constexpr float PLOT_CENTRE_Z = 50.0f;

// Which way a piece in a cell runs: along world x unless it joins a wall
// above or below it (in z) and none beside it (in x).
struct WallAxis {
    Vec3 along;   // a
    Vec3 across;  // n
};
WallAxis plot_wall_axis(const std::vector<BuildCell>& cells, int32_t column, int32_t row);

// The tile 1.7 ahead of the player, as whole columns and rows.
struct PlotTile {
    int32_t column = 0;
    int32_t row = 0;
};
PlotTile plot_target_tile(float player_x, float player_z, float yaw);

// The piece kind of a grid cell as the plot draws it: 0 outside the grid or
// for a kind beyond the last piece.
uint8_t plot_cell_kind(const std::vector<BuildCell>& cells, int32_t column, int32_t row);

// Which sub-parts of a piece are solid at a progress (logs and stones
// delivered). Bit o is sub-part o in drawing order; see the piece table.
uint32_t plot_solid_parts(uint8_t kind, uint32_t progress);

// The plot pass: nothing unless the camera is nearer than 48 to the plot's
// centre. Reads the build grid only inside it; a kind beyond the last piece
// counts as empty. Leaves the opaque batch's material at 0.
void draw_build_plot(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                     float camera_x, float camera_z, float time, Vec3 camera_right, Vec3 camera_up);
