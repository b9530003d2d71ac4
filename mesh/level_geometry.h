// The level geometry builder: turns the current place into cached static
// meshes. It walks the active area in chunks of 8 by 8 cells (indoor, outdoor
// or arena cells), then adds the arena's structures and the tavern interior,
// and stamps the result with the map seed and geometry revision it belongs to.
// Every random-looking choice comes from cell_hash, so a place always rebuilds
// byte for byte the same.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/depth_map.h"
#include "game/level_object.h"
#include "game/scalar.h"
#include "game/terrain.h"
#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/static_mesh.h"
#include "mesh/tavern_interior.h"
#include "mesh/vec3.h"

struct WorldState;

inline constexpr int32_t LEVEL_CHUNK = 8;               // cells a chunk side
inline constexpr int32_t CHUNK_CELLS = LEVEL_CHUNK * LEVEL_CHUNK;
// Where each cell of a chunk (x − x0 + LEVEL_CHUNK · (y − y0), the building
// order) begins in a mesh's indices; the last entry is the mesh's end.
using ChunkCellStarts = std::array<uint32_t, CHUNK_CELLS + 1>;

// The static geometry of one place: every mesh in building order, the fixed
// lights that lit it, the tavern's candle flames, and the stamp of the map it
// was built from.
struct LevelMeshCache {
    std::vector<StaticMesh> meshes;
    std::vector<PointLight> lights;
    std::vector<FlamePoint> flame_points;  // empty outside the tavern
    // Per mesh: the chunk it was built from (cx + cy · chunk_columns, chunks
    // of LEVEL_CHUNK cells from the grid's corner), or -1 for the arena's
    // structures and the tavern interior, which belong to no chunk.
    std::vector<int32_t> mesh_chunk;
    int32_t chunk_columns = 0;
    int32_t chunk_rows = 0;
    // Under open sky (not the arena): each chunk built a second time, simply
    // (plain boxes for rounded ones, trees without roots and needle sheets,
    // no grass), for the renderer to draw where the fog hides the difference;
    // `far_chunk` gives each far mesh's chunk as `mesh_chunk` does.
    std::vector<StaticMesh> far_meshes;
    std::vector<int32_t> far_chunk;
    // Under open sky the detailed things of a chunk go into meshes of their
    // own among `meshes`, flagged in `mesh_detailed`: the trees beside the
    // paths (roots, hanging sheets, ten skirt points) and the rounded stones
    // and boulders. The middle meshes hold the same things in a lighter
    // form (the trees as the ones away from the paths are everywhere, the
    // stones as plain boxes), for the renderer to draw where the fog already
    // covers most of them. A chunk without such things has neither;
    // `mid_chunk` and `mid_cells` as for the full meshes.
    std::vector<uint8_t> mesh_detailed;
    std::vector<StaticMesh> mid_meshes;
    std::vector<int32_t> mid_chunk;
    // Beside them the distant meshes, simpler still, for the far end of the
    // draw distance: the ground, the rock, the big stones as plain boxes and
    // each tree as one skirt or one trunk; no small props.
    std::vector<StaticMesh> distant_meshes;
    std::vector<int32_t> distant_chunk;
    // Per mesh and per far mesh: where in its indices each cell of its chunk
    // begins (cells outside the area or in another mesh of the chunk are
    // empty runs), for the renderer to draw a chunk's cells near the eye full
    // and the others from the far mesh. A mesh of no chunk has everything in
    // cell 0.
    std::vector<ChunkCellStarts> mesh_cells;
    std::vector<ChunkCellStarts> far_cells;
    std::vector<ChunkCellStarts> mid_cells;
    // Per distant mesh: where its ground begins among its indices (the
    // props of the chunk's cells come first, the ground after them), for
    // the renderer to leave the props out where the fog all but hides them.
    std::vector<uint32_t> distant_ground;
    // The arena's structures in pieces (mesh/arena_pieces.h: the road in
    // pieces of ROAD_ROWS_PER_PIECE rows, the gate with the keep, the hall
    // ring): per mesh, far mesh and distant mesh the piece it belongs to (-1
    // for everything else). The far and distant meshes hold a simpler copy of
    // each piece (with far_chunk and distant_chunk -1).
    std::vector<int32_t> mesh_piece;
    std::vector<int32_t> far_piece;
    std::vector<int32_t> distant_piece;
    // In the arena: per far mesh the index in `meshes` of the full chunk mesh
    // it stands in for (mesh/stand_ins.h), -1 for the other far meshes.
    std::vector<int32_t> far_stand_in;
    int32_t seed = 0;                      // DepthMap seed
    int32_t revision = 0;                  // DepthMap geometry revision
};

// Floor, wall and ceiling colours of a place (alpha 1).
struct LevelPalette {
    Colour floor;
    Colour wall;
    Colour ceiling;
};

inline constexpr float WALL_HEIGHT_LOW = 2.3f;          // world units
inline constexpr float WALL_HEIGHT_HIGH = 4.35f;        // arena and tavern interior
inline constexpr int32_t TAVERN_MAP_SEED = 6952665;

// Biome number of a depth: (depth − 1) / 3, 0 in the village.
inline uint32_t level_biome(uint32_t depth) { return depth_band(depth); }

LevelPalette level_palette(const DepthMap& map, uint32_t depth);
float level_wall_height(const DepthMap& map);

// The fixed lights: one per torch point, the tavern's two, then one per level
// object of kinds 2 to 9.
std::vector<PointLight> level_fixed_lights(const DepthMap& map, std::span<const LevelObject> objects,
                                           bool tavern);

// Everything a cell builder reads: the map, the fixed lights, the palette and
// a cache of terrain heights on the half-cell lattice (a pure function of the
// map, so cached values equal fresh ones).
struct LevelBuild {
    const DepthMap& map;
    std::span<const PointLight> lights;
    LevelPalette palette;
    float wall_height = WALL_HEIGHT_LOW;
    uint32_t depth = 0;
    uint32_t biome = 0;  // level_biome(depth)
    // ground_height at (i / 2, j / 2) for lattice points near the active area.
    std::vector<float> lattice;
    std::vector<uint8_t> lattice_known;
    int32_t lattice_columns = 0;
    int32_t lattice_rows = 0;
    bool far = false;    // building a chunk's simple far mesh
    // With both set, a full build lays the trees beside the paths and the
    // rounded stones into `detailed` and their lighter form into `lighter`,
    // not the cell's batch.
    MeshBatch* detailed = nullptr;
    MeshBatch* lighter = nullptr;
    bool distant = false;  // with far: building its distant mesh
};

LevelBuild make_level_build(const DepthMap& map, std::span<const PointLight> lights, uint32_t depth);

// Detail of the primitives the simple far meshes use: rounded boxes come out
// plain, tubes and lathes with the fewest sides.
inline constexpr uint64_t FAR_DETAIL = 5;

// ground_height of the map; points on the half-cell lattice come from the cache.
float level_height(LevelBuild& build, float x, float z);
float level_light(const LevelBuild& build, float x, float z);

// One cell as the builder hands it to the indoor, outdoor and arena builders:
// corners c0 (x, y), c1 (x + 1, y), c2 (x + 1, y + 1), c3 (x, y + 1) on the
// terrain, their lights and the cell hash.
struct LevelCell {
    int32_t x = 0;
    int32_t y = 0;
    std::array<Vec3, 4> corner{};
    std::array<float, 4> light{};
    uint32_t hash = 0;
};

// The four sides of a cell in visiting order: north, east, south, west; the
// step to the neighbour and the corner indices the side runs from and to.
struct CellSide {
    int32_t dx;
    int32_t dy;
    int a;
    int b;
};
inline constexpr std::array<CellSide, 4> CELL_SIDES{{{0, -1, 0, 1}, {1, 0, 1, 2}, {0, 1, 2, 3}, {-1, 0, 3, 0}}};

// Layer reads bounded to the 192 by 168 grid; outside it every byte is 0.
uint8_t floor_at(const DepthMap& map, int32_t x, int32_t y);
uint8_t feature_at(const DepthMap& map, int32_t x, int32_t y);
uint8_t path_at(const DepthMap& map, int32_t x, int32_t y);
// Open floor inside the grid without a blocking feature.
bool cell_walkable(const DepthMap& map, int32_t x, int32_t y);
// Any cell of the 3 by 3 block around (x, y), itself included, is walkable.
bool near_walkable(const DepthMap& map, int32_t x, int32_t y);

// The whole static geometry of the place. `objects` are the world's level
// objects, `depth` 0 is the village hub, `tavern` adds the tavern interior and
// its two lights.
LevelMeshCache build_level_geometry(const WorldState& world, std::span<const LevelObject> objects,
                                    uint32_t depth, bool tavern);
// The same from the map alone (all the geometry reads of the world): a
// worker thread builds it from copies of these.
LevelMeshCache build_level_geometry(const DepthMap& map, std::span<const LevelObject> objects, uint32_t depth,
                                    bool tavern);

// True when the cache was built for the map's current seed and revision.
bool level_meshes_current(const LevelMeshCache* cache, const DepthMap& map);

// Rebuilds `cache` when it is missing or stale for the world's map (from the
// world's own objects, depth and tavern flag); true when it rebuilt.
bool refresh_level_meshes(std::shared_ptr<LevelMeshCache>& cache, const WorldState& world);
