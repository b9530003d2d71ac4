// The terrain's horizon round the eye, for leaving out level meshes that lie
// wholly behind the ground (in the arena's valley most of what lies over its
// crests). The ground is a sheet over a lattice of cell corners, drawn in
// every detail tier with its corners on the terrain: a cell's sheet is never
// lower than the least height of the corners of its 2 × 2 block of cells (the
// distant tier draws such blocks whole). Looking out from the eye in each of
// HORIZON_BINS directions, the horizon keeps, per ring of distance, the
// steepest rise of that lower bound over every cell that each sight line of
// the direction crosses, nearer than the ring. A box whose every point rises
// less steeply, in every direction it spans, lies behind drawn ground.
#pragma once
#include <cstdint>
#include <vector>

#include "mesh/vec3.h"

struct DepthMap;

inline constexpr int HORIZON_BINS = 720;     // directions round the eye
inline constexpr float HORIZON_RING = 2.0f;  // world units a ring of distance
// A box must lie below the horizon by this much rise per unit of distance,
// against the depth buffer's rounding at a crest.
inline constexpr float HORIZON_MARGIN = 0.002f;

struct TerrainHorizon {
    // Per cell (x + columns · y): the least height of the ground over it.
    std::vector<float> ground_floor;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t seed = 0;      // of the map the floor was taken from
    int32_t revision = -1;
    // This frame: the steepest rise (height over distance) per direction and
    // ring, of cells lying wholly nearer than the ring's inner edge.
    std::vector<float> rise;
    int32_t rings = 0;
    Vec3 eye{};
};

// The ground floor of a lattice of corner heights ((columns + 1) × (rows + 1),
// index i + (columns + 1) · j for the corner (i, j)).
void set_ground_floor(TerrainHorizon& horizon, int32_t columns, int32_t rows, const std::vector<float>& corners);

// The ground floor of the map's walked area (from ground_height at the cell
// corners), taken again only when the map's seed or revision changed.
void refresh_ground_floor(TerrainHorizon& horizon, const DepthMap& map);

// The horizon round `eye` over the cells within `reach` (horizontally).
void find_horizon(TerrainHorizon& horizon, Vec3 eye, float reach);

// True when every point of the box lies behind the ground as seen from the
// horizon's eye (never for a box over the eye or reaching beyond the rings).
bool box_behind_ground(const TerrainHorizon& horizon, Vec3 centre, Vec3 half_extents);
