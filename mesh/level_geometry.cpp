/*
 * Builds and caches the drawable meshes of a whole level. build_level_geometry gathers the fixed
 * lights, makes a LevelBuild that carries the map, the palette and a memo of ground heights, then
 * walks the area chunk by chunk, running build_cell over each cell in full and, under open sky or
 * in the arena, again for the far and distant forms. As batches are closed their meshes are
 * appended to the cache, and the side arrays for chunk, cell starts and flags must stay in step
 * with them, index for index. refresh_level_meshes rebuilds it all when the map's seed or revision
 * has changed.
 */
#include "mesh/level_geometry.h"

#include <algorithm>
#include <cmath>

#include "game/world.h"
#include "mesh/arena_pieces.h"
#include "mesh/arena_terrain.h"
#include "mesh/indoor_cells.h"
#include "mesh/outdoor_cells.h"
#include "mesh/stand_ins.h"
#include "mesh/triangle_facing.h"

namespace {

LevelPalette palette_of(uint8_t f0, uint8_t f1, uint8_t f2, uint8_t w0, uint8_t w1, uint8_t w2,
                        uint8_t k0, uint8_t k1, uint8_t k2) {
    return {colour_from_bytes(f0, f1, f2), colour_from_bytes(w0, w1, w2), colour_from_bytes(k0, k1, k2)};
}

}  // namespace

// The arena ignores depth, and depth 0 has colours of its own. At other depths the biome number is
// reduced modulo 4 under open sky and modulo 3 indoors: b = 6 gives row 2 outdoors and row 0
// indoors.
LevelPalette level_palette(const DepthMap& map, uint32_t depth) {
    if (is_arena(map)) {
        switch (map.arena_variant) {
            case 0: return palette_of(91, 83, 96, 119, 104, 112, 0, 0, 0);
            case 1: return palette_of(105, 83, 79, 139, 106, 97, 0, 0, 0);
            default: return palette_of(151, 174, 192, 114, 139, 164, 0, 0, 0);
        }
    }
    if (depth == 0) {
        if (is_outdoor(map)) return palette_of(84, 114, 66, 72, 52, 36, 0, 0, 0);
        return palette_of(160, 120, 84, 170, 128, 92, 90, 64, 44);
    }
    uint32_t b = level_biome(depth);
    if (is_outdoor(map)) {
        switch (b % 4) {
            case 0: return palette_of(78, 93, 58, 86, 61, 43, 0, 0, 0);
            case 1: return palette_of(60, 72, 54, 74, 58, 49, 0, 0, 0);
            case 2: return palette_of(192, 205, 220, 85, 61, 48, 0, 0, 0);
            default: return palette_of(143, 63, 36, 49, 34, 30, 0, 0, 0);
        }
    }
    switch (b % 3) {
        case 0: return palette_of(144, 125, 108, 151, 129, 111, 88, 66, 51);
        case 1: return palette_of(105, 130, 118, 118, 142, 123, 57, 69, 63);
        default: return palette_of(151, 105, 76, 169, 121, 89, 98, 58, 41);
    }
}

float level_wall_height(const DepthMap& map) {
    return (is_arena(map) || is_tavern_interior(map)) ? WALL_HEIGHT_HIGH : WALL_HEIGHT_LOW;
}

std::vector<PointLight> level_fixed_lights(const DepthMap& map, std::span<const LevelObject> objects,
                                           bool tavern) {
    std::vector<PointLight> lights;
    lights.reserve(map.torches.size() + 2 + objects.size());
    for (const Vec2& torch : map.torches) lights.push_back({torch.x, torch.y, 7.0f, 0.95f});
    if (tavern) {
        lights.push_back({39.6f, 45.5f, 6.6f, 1.05f});
        lights.push_back({49.5f, 40.7f, 5.0f, 0.5f});
    }
    for (const LevelObject& object : objects) {
        switch (object.kind) {
            case OBJECT_WEEPING_SAINT: lights.push_back({object.x, object.y, 3.5f, 0.35f}); break;
            case OBJECT_BRAZIER: lights.push_back({object.x, object.y, 7.0f, 1.0f}); break;
            case OBJECT_GNOME_TRADER: lights.push_back({object.x, object.y, 5.0f, 0.8f}); break;
            case OBJECT_ELDER: lights.push_back({object.x, object.y + 1.6f, 8.0f, 1.0f}); break;
            case OBJECT_FORGE:
            case OBJECT_OVEN:
            case OBJECT_POST:
            case OBJECT_YARD_PIECE: lights.push_back({object.x, object.y, 5.5f, 0.85f}); break;
            default: break;  // reliquaries, containers, folk and fixtures give no light
        }
    }
    return lights;
}

// The range test comes first because a negative coordinate would turn into a huge size_t; the size
// test covers a floor array shorter than the grid. Either way the answer is 0, the value for rock,
// so callers may probe neighbours beyond the edge.
uint8_t floor_at(const DepthMap& map, int32_t x, int32_t y) {
    if (!cell_in_range(x, y)) return 0;
    size_t i = static_cast<size_t>(x) + static_cast<size_t>(MAP_WIDTH) * static_cast<size_t>(y);
    return i < map.floor.size() ? map.floor[i] : 0;
}

uint8_t feature_at(const DepthMap& map, int32_t x, int32_t y) {
    if (!cell_in_range(x, y)) return 0;
    size_t i = static_cast<size_t>(x) + static_cast<size_t>(MAP_WIDTH) * static_cast<size_t>(y);
    return i < map.blocked.size() ? map.blocked[i] : 0;
}

uint8_t path_at(const DepthMap& map, int32_t x, int32_t y) {
    if (!cell_in_range(x, y)) return 0;
    size_t i = static_cast<size_t>(x) + static_cast<size_t>(MAP_WIDTH) * static_cast<size_t>(y);
    return i < map.path.size() ? map.path[i] : 0;
}

// Feature 1 alone blocks; other nonzero features leave an open cell walkable.
bool cell_walkable(const DepthMap& map, int32_t x, int32_t y) {
    return floor_at(map, x, y) != 0 && feature_at(map, x, y) != 1;
}

// The cell itself counts along with its eight neighbours, and places beyond the grid are not
// walkable.
bool near_walkable(const DepthMap& map, int32_t x, int32_t y) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (cell_walkable(map, x + dx, y + dy)) return true;
    return false;
}

namespace {

// The area the cell walk covers: the active area, never larger than the
// grid. The tavern interior is laid out on a fresh grid, whose active area is
// 72 by 52, while its room reaches row 52: there the area grows to take in
// every open cell, or the room's last row would have no floor or ceiling.
struct WalkArea {
    int32_t columns;
    int32_t rows;
};

WalkArea walk_area(const DepthMap& map) {
    // Clamping happens in 64 bits, before the narrowing cast, so an oversized width cannot come
    // out negative.
    WalkArea area{static_cast<int32_t>(std::min<uint64_t>(map.width, MAP_WIDTH)),
                  static_cast<int32_t>(std::min<uint64_t>(map.height, MAP_HEIGHT))};
    if (!is_tavern_interior(map)) return area;
    size_t cells = std::min(map.floor.size(), static_cast<size_t>(MAP_CELLS));
    // Both sizes can only grow here: an open cell in row 52 raises rows from 52 to 53, because the
    // bounds are exclusive.
    for (size_t i = 0; i < cells; ++i) {
        if (map.floor[i] == 0) continue;
        int32_t x = static_cast<int32_t>(i % MAP_WIDTH);
        int32_t y = static_cast<int32_t>(i / MAP_WIDTH);
        area.columns = std::max(area.columns, x + 1);
        area.rows = std::max(area.rows, y + 1);
    }
    return area;
}

}  // namespace

LevelBuild make_level_build(const DepthMap& map, std::span<const PointLight> lights, uint32_t depth) {
    LevelBuild build{map, lights, level_palette(map, depth), level_wall_height(map), depth,
                     level_biome(depth), {}, {}, 0, 0};
    // Lattice from −1 to the walked size + 1 in half cells.
    WalkArea area = walk_area(map);
    // Two points per cell plus one to close the end: 72 columns span -1 to 73, which is 149
    // points.
    build.lattice_columns = 2 * (area.columns + 2) + 1;
    build.lattice_rows = 2 * (area.rows + 2) + 1;
    size_t count = static_cast<size_t>(build.lattice_columns) * static_cast<size_t>(build.lattice_rows);
    build.lattice.assign(count, 0.0f);
    // A separate flag marks filled entries, since 0 is itself a valid height.
    build.lattice_known.assign(count, 0);
    return build;
}

float level_height(LevelBuild& build, float x, float z) {
    float hx = x * 2.0f;
    float hz = z * 2.0f;
    // Only exact half-cell points use the memo; others, NaN and infinity included, are computed
    // directly. The 1e6 limit keeps the casts to int32_t in range. x = 3.5 gives hx = 7 and column
    // 9, the added 2 allowing for the lattice's start at -1. The first request fills an entry, so
    // the map's heights must not change while the build is in use.
    if (hx == std::floor(hx) && hz == std::floor(hz) && std::fabs(hx) < 1e6f && std::fabs(hz) < 1e6f) {
        int32_t i = static_cast<int32_t>(hx) + 2;
        int32_t j = static_cast<int32_t>(hz) + 2;
        if (i >= 0 && j >= 0 && i < build.lattice_columns && j < build.lattice_rows) {
            size_t k = static_cast<size_t>(i) + static_cast<size_t>(build.lattice_columns) * static_cast<size_t>(j);
            if (!build.lattice_known[k]) {
                build.lattice[k] = ground_height(build.map, x, z);
                build.lattice_known[k] = 1;
            }
            return build.lattice[k];
        }
    }
    return ground_height(build.map, x, z);
}

float level_light(const LevelBuild& build, float x, float z) {
    return light_at(build.map, build.lights, x, z);
}

namespace {

// Where a cell began in a batch: the mesh it went into and its index there.
struct CellMark {
    size_t mesh = 0;
    size_t index = 0;
};
using CellMarks = std::array<CellMark, CHUNK_CELLS + 1>;

CellMark mark_of(const MeshBatch& batch) { return {batch.meshes.size(), batch.indices.size()}; }

// Builds cells x0..x1 − 1 of rows y0..y1 − 1 into the batch row by row,
// marking where each cell of the chunk begins.
template <typename BuildCell>
CellMarks build_cells(MeshBatch& batch, int32_t x0, int32_t y0, int32_t x1, int32_t y1, BuildCell&& build_cell) {
    CellMarks marks;
    for (int32_t r = 0; r < LEVEL_CHUNK; ++r)
        for (int32_t k = 0; k < LEVEL_CHUNK; ++k) {
            // Every slot is marked, even where the chunk is clipped by the area's edge; a clipped
            // cell gets the same mark as its successor and so an empty run. The mark is taken
            // before the call, so it holds the cell's first index.
            marks[size_t(k + LEVEL_CHUNK * r)] = mark_of(batch);
            if (y0 + r < y1 && x0 + k < x1) build_cell(x0 + k, y0 + r);
        }
    marks[CHUNK_CELLS] = mark_of(batch);
    return marks;
}

// The starts of the marked runs in the meshes taken from a batch (from
// `first` on): a run begun in an earlier mesh starts at 0, one begun in a
// later mesh at the end.
template <size_t N>
void add_chunk_cells(const std::vector<StaticMesh>& meshes, size_t first, const std::array<CellMark, N>* marks,
                     std::vector<std::array<uint32_t, N>>& cells) {
    for (size_t k = first; k < meshes.size(); ++k) {
        const uint32_t end = uint32_t(meshes[k].mesh.indices.size());
        std::array<uint32_t, N> starts;
        const size_t own = k - first;
        for (size_t i = 0; i < starts.size(); ++i) {
            // Without marks everything falls to cell 0: its start is 0 and each later one is the
            // end. The last entry is the end in either case, so cell i spans starts[i] to starts[i
            // + 1].
            if (!marks || i + 1 == starts.size()) {
                starts[i] = i == 0 ? 0 : end;
                continue;
            }
            const CellMark m = (*marks)[i];
            // Suppose a batch gave meshes of 1000 and 400 indices, with cell 5 marked {0, 900} and
            // cell 6 marked {1, 60}. In mesh 0 cell 5 starts at 900 and cell 6 at the end, 1000;
            // in mesh 1 cell 5 starts at 0 and cell 6 at 60, so cell 5 is split over both.
            starts[i] = m.mesh < own ? 0 : m.mesh == own ? std::min(uint32_t(m.index), end) : end;
        }
        cells.push_back(starts);
    }
}

void close_chunk(MeshBatch& batch, LevelMeshCache& level, int32_t chunk, const CellMarks* marks = nullptr) {
    // The count is taken before appending: it tells add_chunk_cells which meshes are new, and
    // resize gives the chunk number to those alone.
    const size_t first = level.meshes.size();
    append_static_meshes(level.meshes, take_meshes(batch));
    level.mesh_chunk.resize(level.meshes.size(), chunk);
    add_chunk_cells<CHUNK_CELLS + 1>(level.meshes, first, marks, level.mesh_cells);
}

// A cell never built (beyond the area's edge) begins where the next one does.
constexpr CellMark UNBUILT{SIZE_MAX, SIZE_MAX};
void close_marks(CellMarks& marks, const MeshBatch& batch) {
    marks[CHUNK_CELLS] = mark_of(batch);
    // Going backwards lets a gap of several cells fill from one mark: if 6 and 7 are unbuilt, 7
    // copies 8 and then 6 copies 7. Forwards, 6 would copy an unset mark.
    for (size_t k = CHUNK_CELLS; k-- > 0;)
        if (marks[k].mesh == UNBUILT.mesh) marks[k] = marks[k + 1];
}

// A chunk's detailed things: the full form joins the level's meshes
// (flagged), the lighter form the middle meshes.
void close_detailed(MeshBatch& detailed, CellMarks& detailed_marks, MeshBatch& lighter, CellMarks& lighter_marks,
                    LevelMeshCache& level, int32_t chunk) {
    // The marks are closed first because take_meshes takes away the contents whose end they
    // record.
    close_marks(detailed_marks, detailed);
    close_marks(lighter_marks, lighter);
    const size_t first = level.meshes.size();
    append_static_meshes(level.meshes, take_meshes(detailed));
    level.mesh_chunk.resize(level.meshes.size(), chunk);
    // The first resize gives 0 to the plain meshes close_chunk has just added, the second gives 1
    // to the detailed ones, so close_chunk has to run before this for the same chunk.
    level.mesh_detailed.resize(first, 0);
    level.mesh_detailed.resize(level.meshes.size(), 1);
    add_chunk_cells<CHUNK_CELLS + 1>(level.meshes, first, &detailed_marks, level.mesh_cells);
    const size_t first_mid = level.mid_meshes.size();
    append_static_meshes(level.mid_meshes, take_meshes(lighter));
    level.mid_chunk.resize(level.mid_meshes.size(), chunk);
    add_chunk_cells<CHUNK_CELLS + 1>(level.mid_meshes, first_mid, &lighter_marks, level.mid_cells);
}

void build_cell(LevelBuild& build, int32_t x, int32_t y, MeshBatch& batch) {
    const DepthMap& map = build.map;
    bool arena = is_arena(map);
    bool open = floor_at(map, x, y) != 0;
    if (!arena && !open && !is_outdoor(map)) return;  // solid rock indoors emits nothing

    LevelCell cell;
    cell.x = x;
    cell.y = y;
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    const float cx[4] = {fx, fx + 1.0f, fx + 1.0f, fx};
    const float cz[4] = {fy, fy, fy + 1.0f, fy + 1.0f};
    // Corners go round the square from (x, y) by way of x + 1, and map y becomes world z. The memo
    // in level_height pays off here, since neighbouring cells share corners.
    for (int k = 0; k < 4; ++k) cell.corner[k] = {cx[k], level_height(build, cx[k], cz[k]), cz[k]};
    if (!arena || open) {
        // Sampled 30 % of the way in from each corner, so a wall's own cell
        // does not shadow the light that reaches the floor beside it.
        cell.light[0] = level_light(build, fx + 0.15f, fy + 0.15f);
        cell.light[1] = level_light(build, fx + 0.85f, fy + 0.15f);
        cell.light[2] = level_light(build, fx + 0.85f, fy + 0.85f);
        cell.light[3] = level_light(build, fx + 0.15f, fy + 0.85f);
    }
    // Position and map seed are all that goes in, so the far and distant passes meet the same hash
    // as the full one.
    cell.hash = cell_hash(x, y, map.seed);

    if (arena) build_arena_cell(build, cell, batch);
    else if (is_outdoor(map)) build_outdoor_cell(build, cell, batch);
    else build_indoor_cell(build, cell, batch);
}

}  // namespace

LevelMeshCache build_level_geometry(const WorldState& world, std::span<const LevelObject> objects,
                                    uint32_t depth, bool tavern) {
    return build_level_geometry(world.map, objects, depth, tavern);
}

// The tavern flag adds lights and furniture, while is_tavern_interior(map) decides the walk area
// and leaves out the cells' own decoration. The two are tested separately, so callers should pass
// values that agree.
LevelMeshCache build_level_geometry(const DepthMap& map, std::span<const LevelObject> objects, uint32_t depth,
                                    bool tavern) {
    LevelMeshCache result;
    result.lights = level_fixed_lights(map, objects, tavern);
    LevelBuild build = make_level_build(map, result.lights, depth);

    WalkArea area = walk_area(map);
    int32_t columns = area.columns;
    int32_t rows = area.rows;
    const bool far_meshes = is_outdoor(map) || is_arena(map);
    result.chunk_columns = (columns + LEVEL_CHUNK - 1) / LEVEL_CHUNK;
    result.chunk_rows = (rows + LEVEL_CHUNK - 1) / LEVEL_CHUNK;
    const bool stand_ins = is_arena(map);  // the full chunk meshes' stand-ins
    std::vector<CellMeshes> cell_meshes;
    for (int32_t y0 = 0; y0 < rows; y0 += LEVEL_CHUNK) {
        for (int32_t x0 = 0; x0 < columns; x0 += LEVEL_CHUNK) {
            MeshBatch batch = make_mesh_batch(10);
            int32_t y1 = std::min(y0 + LEVEL_CHUNK, rows);
            int32_t x1 = std::min(x0 + LEVEL_CHUNK, columns);
            cell_meshes.clear();
            // Under open sky the detailed things in both forms, apart.
            MeshBatch detailed = make_mesh_batch(10), lighter = make_mesh_batch(10);
            CellMarks detailed_marks, lighter_marks;
            detailed_marks.fill(UNBUILT);
            lighter_marks.fill(UNBUILT);
            const bool apart = far_meshes && !stand_ins;
            // These point at locals of this loop pass, so they are cleared once the full cells are
            // built; the far and distant passes then run without them.
            build.detailed = apart ? &detailed : nullptr;
            build.lighter = apart ? &lighter : nullptr;
            const CellMarks marks = build_cells(batch, x0, y0, x1, y1, [&](int32_t x, int32_t y) {
                const size_t cell = size_t(x - x0 + LEVEL_CHUNK * (y - y0));
                detailed_marks[cell] = mark_of(detailed);
                lighter_marks[cell] = mark_of(lighter);
                const CellStart start = cell_start(batch);
                build_cell(build, x, y, batch);
                if (stand_ins) note_cell_meshes(cell_meshes, start, batch, x, y);
            });
            build.detailed = build.lighter = nullptr;
            const int32_t chunk = (x0 / LEVEL_CHUNK) + (y0 / LEVEL_CHUNK) * result.chunk_columns;
            const size_t first_mesh = result.meshes.size();
            close_chunk(batch, result, chunk, &marks);
            if (apart) close_detailed(detailed, detailed_marks, lighter, lighter_marks, result, chunk);
            if (stand_ins) {
                const size_t first_stand_in = result.far_meshes.size();
                build_stand_ins(build, result, cell_meshes, first_mesh, result.meshes.size() - first_mesh, build_cell);
                add_chunk_cells<CHUNK_CELLS + 1>(result.far_meshes, first_stand_in, nullptr, result.far_cells);
            }
            if (far_meshes) {
                // far stays set when distant is added, so the third pass runs with both flags;
                // both are cleared before the next chunk's full pass.
                build.far = true;
                MeshBatch simple = make_mesh_batch(10);
                const CellMarks far_marks = build_cells(simple, x0, y0, x1, y1,
                                                        [&](int32_t x, int32_t y) { build_cell(build, x, y, simple); });
                const size_t first_far = result.far_meshes.size();
                append_static_meshes(result.far_meshes, take_meshes(simple));
                result.far_chunk.resize(result.far_meshes.size(), chunk);
                add_chunk_cells<CHUNK_CELLS + 1>(result.far_meshes, first_far, &far_marks, result.far_cells);
                build.distant = true;
                MeshBatch distant = make_mesh_batch(10);
                // Three marks make two runs, props and then ground, and only the start of the
                // ground is kept. With 300 prop indices in one mesh, distant_ground gets 300; in
                // the arena the first two marks coincide and it gets 0.
                std::array<CellMark, 3> ground_marks;
                ground_marks[0] = mark_of(distant);
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x) build_cell(build, x, y, distant);
                // Under open sky the ground is laid after the cells' props; the
                // arena's cells hold their own ground, so all of them count as ground.
                const bool own_ground = is_outdoor(map) && !is_arena(map);
                ground_marks[1] = own_ground ? mark_of(distant) : ground_marks[0];
                if (own_ground) build_distant_ground(build, x0, y0, x1, y1, distant);
                ground_marks[2] = mark_of(distant);
                const size_t first_distant = result.distant_meshes.size();
                append_static_meshes(result.distant_meshes, take_meshes(distant));
                result.distant_chunk.resize(result.distant_meshes.size(), chunk);
                std::vector<std::array<uint32_t, 3>> runs;
                add_chunk_cells<3>(result.distant_meshes, first_distant, &ground_marks, runs);
                for (const auto& r : runs) result.distant_ground.push_back(r[1]);
                build.far = build.distant = false;
            }
        }
    }

    // assign overwrites the whole list, so it comes before the arena pieces are built; -1 marks a
    // mesh that is no piece.
    result.mesh_piece.assign(result.meshes.size(), -1);
    result.far_piece.assign(result.far_meshes.size(), -1);
    result.distant_piece.assign(result.distant_meshes.size(), -1);
    // The road, the gate and keep, and the hall ring, with their far and distant copies.
    if (is_arena(map)) build_arena_pieces(build, result);
    // The pieces belong to no chunk: all their indices in cell 0, all of a
    // distant piece counted as ground.
    add_chunk_cells<CHUNK_CELLS + 1>(result.meshes, result.mesh_cells.size(), nullptr, result.mesh_cells);
    add_chunk_cells<CHUNK_CELLS + 1>(result.far_meshes, result.far_cells.size(), nullptr, result.far_cells);
    result.distant_ground.resize(result.distant_meshes.size(), 0);

    if (tavern) {
        MeshBatch batch = make_mesh_batch(10);
        auto sample = [&](float x, float z) { return light_at(map, result.lights, x, z); };
        auto flames = draw_tavern_interior(batch, floor_light_of(sample));
        result.flame_points.assign(flames.begin(), flames.end());
        // Chunk -1 sets the furniture apart from the chunks of the walk, and with no marks its
        // indices all go to cell 0.
        close_chunk(batch, result, -1);
    }

    // Every triangle facing the side its normals point to, for the renderer
    // to cull the faces turned away.
    for (auto* list : {&result.meshes, &result.mid_meshes, &result.far_meshes, &result.distant_meshes})
        for (StaticMesh& m : *list) face_triangles_out(m.mesh);

    // The tavern's meshes came after the piece list was set, and mesh_detailed is filled only
    // where detailed things are kept apart; resize pads just the missing entries.
    result.mesh_piece.resize(result.meshes.size(), -1);
    result.mesh_detailed.resize(result.meshes.size(), 0);
    result.far_stand_in.resize(result.far_meshes.size(), -1);
    result.seed = map.seed;
    result.revision = map.revision;
    return result;
}

// A missing cache counts as out of date. Just seed and revision are compared, so a map edit has to
// change the revision to show.
bool level_meshes_current(const LevelMeshCache* cache, const DepthMap& map) {
    return cache != nullptr && cache->seed == map.seed && cache->revision == map.revision;
}

// The new meshes go into a fresh object instead of the old one, so other holders of the shared
// pointer keep what they had. The result is true only after a rebuild, which tells the caller to
// renew anything made from the meshes.
bool refresh_level_meshes(std::shared_ptr<LevelMeshCache>& cache, const WorldState& world) {
    if (level_meshes_current(cache.get(), world.map)) return false;
    cache = std::make_shared<LevelMeshCache>(
        build_level_geometry(world, world.objects, world.depth, world.village.in_tavern != 0));
    return true;
}
