// Which chunks of an indoor place the eye can see. Indoors every rock cell
// is walled on each open side from floor to ceiling, so sight runs in the
// ground plane only: a chunk none of whose open cells (nor the walls beside
// them) lies on a clear line from the eye cannot show a single pixel, and the
// renderer skips it before the frustum test.
#pragma once
#include <cstdint>
#include <vector>

#include "game/depth_map.h"

// Rays cast per full turn are chosen so that neighbouring rays lie at most
// this far apart at the end of their reach (cells); every cell a ray crosses
// also marks its eight neighbours, so a gap narrower than the spacing is not
// missed either.
inline constexpr float SIGHT_RAY_SPACING = 0.2f;  // cells
inline constexpr int32_t SIGHT_MIN_RAYS = 512;
// The renderer casts its rays this far past its draw distance: a chunk whose
// box comes within the draw distance is then reached wherever it is seen.
inline constexpr float CHUNK_SIGHT_MARGIN = 2.0f;  // cells

struct ChunkSight {
    int32_t columns = 0;        // chunks across
    int32_t rows = 0;           // chunks down
    std::vector<uint8_t> seen;  // per chunk (cx + cy · columns): 1 in sight
    uint32_t rays = 0;          // cast by the last call
};

// Places the rule applies to: the indoor depths (walls and ceiling on every
// open cell); not open sky, the arena or the tavern interior (one room).
bool place_has_chunk_sight(const DepthMap& map);

// Casts rays in the ground plane from (eye_x, eye_z) through open cells, up
// to `reach` cells, and marks the chunk (of LEVEL_CHUNK cells a side) of
// every cell crossed, of the first rock cell that stops each ray, and of
// their neighbours. Returns false, leaving every chunk marked, when rock lies
// within `near_reach` cells of the eye (the square round it): the camera's
// near plane, which reaches that far from the eye, then cuts into the rock
// and shows what lies beyond it, as a camera inside rock does (draw all).
// Allocates only when the chunk grid grows.
bool find_seen_chunks(const DepthMap& map, float eye_x, float eye_z, float near_reach, float reach, int32_t columns,
                      int32_t rows, ChunkSight& out);
