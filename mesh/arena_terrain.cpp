/*
 * Builds the boss arena's meshes one cell at a time into the caller's batch. A hall cell gets a
 * flagstone quad; another cell gets its share of the coloured terrain sheet, and closed ground
 * away from the walkable cells may also get scree, spires or a conifer. Open cells then go on to
 * ground detail, banks and hall walls. Places and sizes of the scattered pieces come from the
 * cell's hash, so the near, far and distant meshes agree on them. Loose pieces and sheet points
 * take their height from level_height, which keeps them on one common terrain.
 */
#include "mesh/arena_terrain.h"
#include "game/scalar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"

namespace {

float smooth(float u) { return smooth01(u); }

// The result is opaque whatever alpha a and b carry. t is not clamped here, so callers must keep
// it within 0 to 1.
Colour lerp_colour(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

// The tint of low, level ground; high_colour takes over with height and steepness. Variants above
// 1 share the default.
Colour base_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(66, 75, 65);
        case 1: return colour_from_bytes(85, 61, 49);
        default: return colour_from_bytes(83, 100, 111);
    }
}

Colour high_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(102, 106, 122);
        case 1: return colour_from_bytes(138, 104, 91);
        default: return colour_from_bytes(121, 138, 157);
    }
}

Colour tuft_colour(uint64_t v) {
    switch (v) {
        case 0: return colour_from_bytes(71, 85, 59);
        case 1: return colour_from_bytes(88, 77, 55);
        default: return colour_from_bytes(77, 92, 82);
    }
}

// The far edges are exclusive: a room at x 10 with w 5 holds columns 10 to 14.
bool in_room(const Room& room, int32_t x, int32_t y) {
    return room.x <= x && x < room.x + room.w && room.y <= y && y < room.y + room.h;
}

// The terrain sheet's colour at one corner.
Colour terrain_colour(LevelBuild& build, Vec3 corner, Vec3 n, uint64_t v) {
    float x = corner.x, g = corner.y, z = corner.z;
    // A normal from height differences across one cell, centred on the corner. It depends on the
    // corner alone, so cells sharing the corner shade it alike; n, the flat normal of the face,
    // enters only the snow term.
    Vec3 m = normalize_or_zero({level_height(build, x - 0.5f, z) - level_height(build, x + 0.5f, z), 1.0f,
                                level_height(build, x, z - 0.5f) - level_height(build, x, z + 0.5f)});
    // Blend towards the high colour. Level ground starts at height 5 and is fully blended near
    // 34.4; a slope with m.y 0.5 adds 0.75 at any height.
    float t = std::clamp((g - 5.0f) * 0.034f + 1.5f * (1.0f - m.y), 0.0f, 1.0f);
    // Snow exists in variant 2 only. On level ground it begins at height 8 and reaches its cap of
    // 0.91 near 22.7; steeper faces hold less.
    float w = v == 2 ? std::clamp((g - 8.0f) * 0.062f * n.y, 0.0f, 0.91f) : 0.0f;
    // Road wear is at its full 0.31 within 1.2 of the road line and gone at 3.1. At 2.15 it is
    // half, 0.155.
    float e = 0.31f * std::clamp((3.1f - std::fabs(x - arena_road_line(v, z))) / 1.9f, 0.0f, 1.0f);
    // Rock strata: the phase grows fastest with height, and the inner sine makes the bands waver
    // along z.
    float a = std::sin(0.64f * std::sin(0.41f * z) + 1.56f * g + 0.33f * x - 0.23f * z);
    // A lambert term over a floor of 0.72, plus the strata. The seventh power bites only near the
    // extremes: a = 0.5 brightens by about 0.034, while a = 1 darkens by 0.06 and a = -1 by 0.2,
    // which draws thin dark seams.
    float tone = 0.39f * std::max(0.0f, -0.526247f * m.x + 0.667929f * m.y + 0.526247f * m.z) + 0.72f +
                 0.07f * a - 0.13f * std::pow(std::fabs(a), 7.0f);
    Colour mixed = lerp_colour(lerp_colour(lerp_colour(base_colour(v), high_colour(v), t),
                                           colour_from_bytes(187, 199, 214), w),
                               colour_from_bytes(155, 130, 104), e);
    // The tone can pass 1 on faces turned to the light, hence the cap on each channel.
    return {cap_at_one(tone * mixed.r), cap_at_one(tone * mixed.g), cap_at_one(tone * mixed.b), 1.0f};
}

// Expects a closed cell with its upward normal n and centre c. Scree and spire are drawn by
// independent tests, so a hash divisible by both 9 and 17 can give both.
void build_slope_decorations(const LevelCell& cell, Vec3 n, Vec3 c, const Colour (&colours)[4],
                             MeshBatch& batch, bool far, bool distant) {
    uint32_t h = cell.hash;
    batch.material = SURFACE_STRATIFIED_ROCK;
    if (h % 9 == 0 && n.y < 0.83f && !distant) {  // scree: not in the distant meshes
        // u runs level across the slope and p straight up it. The steepness test above keeps n
        // away from vertical, where u would collapse to zero.
        Vec3 u = normalize_or_zero({n.z, 0.0f, -n.x});
        Vec3 p = normalize_or_zero(cross(n, u));
        float f = static_cast<float>((h >> 10) % 7) * 0.11f + 0.47f;
        if (far) {  // the far meshes: one block round the three slabs
            // The block encloses the slabs' stack: along p 0.14 + 0.086 = 0.226, and along n the
            // slabs span -0.099 to 0.279, which is 0.09 plus or minus 0.189. Its length is that of
            // the middle slab. Change these together with the slabs below.
            add_rounded_box(batch, c + n * 0.09f, u * (f * 0.87f), p * 0.226f, n * 0.189f,
                            scale_colour(colours[1], 0.93f), 0.46f, 0.0f);
        } else {
            add_rounded_box(batch, c - p * 0.14f + n * 0.0312f, u * f, p * 0.086f, n * 0.13f,
                            scale_colour(colours[0], 0.84f), 0.46f, 0.0f);
            add_rounded_box(batch, c + n * 0.09f, u * (f * 0.87f), p * 0.086f, n * 0.13f,
                            scale_colour(colours[1], 0.93f), 0.46f, 0.0f);
            add_rounded_box(batch, c + p * 0.14f + n * 0.1488f, u * (f * 0.74f), p * 0.086f, n * 0.13f,
                            scale_colour(colours[2], 1.02f), 0.46f, 0.0f);
        }
    }
    if (cell.y >= 32 && h % 17 == 0 && n.y > 0.44f) {  // rock spire
        // Scale from 0.4 to about 1.2. All the spire's extents follow it.
        float f = static_cast<float>((h >> 8) % 90) * 0.009f + 0.4f;
        float alpha = static_cast<float>(h % 31) * 0.26f;
        // The centre stands 0.18f above ground with a half height of 0.54f, so a third of the
        // block is buried and no gap opens under it on a slope as long as the ground falls less
        // than 0.36f across it.
        add_rounded_box(batch, c + Vec3{0, 0.18f * f, 0}, along(alpha) * (0.73f * f), {0, 0.54f * f, 0},
                        across(alpha) * (0.5f * f), scale_colour(colours[0], 0.91f), 0.38f, 0.0f);
        float beta = alpha + 0.6f;
        if (!distant)  // the distant meshes keep the spire's main block only
            add_rounded_box(batch, c + Vec3{0.46f * f, 0, 0.2f}, along(beta) * (0.42f * f), {0, 0.31f * f, 0},
                            across(beta) * (0.34f * f), scale_colour(colours[1], 1.1f), 0.41f, 0.0f);
    }
    // The material stays set on the batch between calls. Without this reset, later shapes that
    // name no material, such as the hall's battlements, would come out as rock.
    batch.material = SURFACE_PLAIN;
}

void build_ground_detail(LevelBuild& build, const LevelCell& cell, Vec3 c, uint64_t v, MeshBatch& batch) {
    uint32_t h = cell.hash;
    if (h % 4 == 0) {  // pebbles
        float theta0 = static_cast<float>(h % 97);
        // The hash is a multiple of 4 here, so its lowest three bits can only be 0 or 4: the first
        // pebble is 0.055 or 0.095, the others 0.055 to 0.125.
        const float size[3] = {static_cast<float>(h & 4) * 0.01f + 0.055f,
                               static_cast<float>((h >> 3) & 7) * 0.01f + 0.055f,
                               static_cast<float>((h >> 6) & 7) * 0.01f + 0.055f};
        Colour colour = scale_colour(build.palette.floor, 1.08f);
        batch.material = SURFACE_STRATIFIED_ROCK;
        for (int i = 0; i < 3; ++i) {
            float theta = theta0 + 2.2f * static_cast<float>(i);
            float px = c.x + 0.28f * std::sin(theta);
            float pz = c.z + 0.28f * std::cos(theta);
            float e = size[i];
            // Each pebble takes the height at its own spot, not the cell's centre. With its centre
            // 0.009 up and a half height of 0.017, it sinks 0.008 into the ground.
            add_rounded_box(batch, {px, level_height(build, px, pz) + 0.009f, pz}, along(theta) * e, {0, 0.017f, 0},
                            across(theta) * (0.65f * e), colour, 0.54f, 0.0f);
        }
        batch.material = SURFACE_PLAIN;
        return;
    }
    if (cell.y < 34 || h % 6 != 1) return;
    for (int i = 0; i < 6; ++i) {  // a tuft of six blades
        // Steps of 2.4 radians keep the six blades from lining up, while r cycles through 0.07,
        // 0.15 and 0.23, so they fill a disc instead of a ring.
        float phi = 2.4f * static_cast<float>(i) + static_cast<float>(h % 219);
        float r = static_cast<float>(i % 3) * 0.08f + 0.07f;
        float fx = c.x + r * std::cos(phi);
        float fz = c.z + r * std::sin(phi);
        Vec3 foot{fx, level_height(build, fx, fz), fz};
        Vec3 side = across(phi) * 0.024f;
        // Blade heights run 0.13, 0.173, 0.216, 0.259 and then start over; the tip leans outward
        // by 0.072.
        Vec3 tip = foot + along(phi) * 0.072f + Vec3{0, static_cast<float>(i & 3) * 0.043f + 0.13f, 0};
        add_two_sided_triangle(batch, foot + side, foot - side, tip,
                               scale_colour(tuft_colour(v), 0.86f + 0.04f * i), 0.44f, 0.0f, WORLD_UP);
    }
}

void build_banks(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    const LevelPalette& palette = build.palette;
    for (const CellSide& side : CELL_SIDES) {
        if (floor_at(map, cell.x + side.dx, cell.y + side.dy) != 0) continue;
        Vec3 d{static_cast<float>(side.dx), 0.0f, static_cast<float>(side.dy)};
        Vec3 a = cell.corner[side.a];
        Vec3 b = cell.corner[side.b];
        float ea = a.y - 0.02f;
        float eb = b.y - 0.02f;
        Vec3 fa = a + d * 0.96f;
        Vec3 fb = b + d * 0.96f;
        float ga = level_height(build, fa.x, fa.z);
        float gb = level_height(build, fb.x, fb.z);
        // Both ends must hold. With ea at 3.98, ground at 3.80 still continues, but 3.70 at either
        // end makes the whole side a drop.
        if (ga >= ea - 0.2f && gb >= eb - 0.2f) {  // the ground continues
            if (cell.hash % 5 != 0 || build.distant) continue;
            // The boulder's centre is 0.32 out with a half depth of 0.26, so it starts 0.06 beyond
            // the edge and leaves the walkable cell free.
            Vec3 mid = (a + b) * 0.5f + d * 0.32f;
            batch.material = SURFACE_STRATIFIED_ROCK;
            add_rounded_box(batch, {mid.x, (ea + eb) * 0.5f + 0.19f, mid.z}, (b - a) * 0.33f, {0, 0.26f, 0}, d * 0.26f,
                            scale_colour(palette.wall, 0.78f), 0.53f, 0.0f);
            batch.material = SURFACE_PLAIN;
            continue;
        }
        // The ground drops away: a crumbling lip, then the cliff below it.
        Vec3 la = a + d * 0.35f;
        Vec3 lb = b + d * 0.35f;
        // The lip follows the terrain but falls at least 0.21 below the corner, so it slopes down
        // even where the ground there is level.
        la.y = std::min(level_height(build, la.x, la.z), a.y - 0.21f);
        lb.y = std::min(level_height(build, lb.x, lb.z), b.y - 0.21f);
        // The foot goes at least 1.05 down. When only one end drops, the other end's foot ends
        // under the ground, so the cliff face closes without a gap: a corner at 4 over terrain at
        // 3.5 gives 2.95.
        fa.y = std::min(ga, a.y - 1.05f);
        fb.y = std::min(gb, b.y - 1.05f);
        // Neighbouring cells' lips and faces stand at different heights, so
        // one cell's face shows its back beside the next: both sides laid.
        add_two_sided_quad(batch, {a.x, ea, a.z}, {b.x, eb, b.z}, lb, la, scale_colour(palette.floor, 0.92f),
                           {0.51f, 0.51f, 0.51f, 0.51f}, 0.0f, WORLD_UP, SURFACE_STRATIFIED_ROCK);
        add_two_sided_quad(batch, la, lb, fb, fa, scale_colour(palette.wall, 0.63f), {0.38f, 0.38f, 0.38f, 0.38f},
                           0.0f, d, SURFACE_STRATIFIED_ROCK);
    }
}

// Raises walls around an open hall cell, one on each side that has no floor beyond. They stand
// outward from the cell's edge, so the floor keeps its full width.
void build_hall_walls(const LevelBuild& build, const LevelCell& cell, const Room& hall, MeshBatch& batch) {
    const DepthMap& map = build.map;
    Colour wall = build.palette.wall;
    for (const CellSide& side : CELL_SIDES) {
        int32_t nx = cell.x + side.dx;
        int32_t ny = cell.y + side.dy;
        if (floor_at(map, nx, ny) != 0) continue;
        // A solid neighbour inside the hall's rectangle is an obstacle in the room and gets the
        // low wall; one beyond it belongs to the outer wall, which also carries battlements.
        bool outer = !in_room(hall, nx, ny);
        float height = outer ? 4.9f : 2.55f;
        Vec3 hw{0, height, 0};
        Vec3 d{static_cast<float>(side.dx), 0.0f, static_cast<float>(side.dy)};
        Vec3 ns = -d;
        Vec3 a = cell.corner[side.a];
        Vec3 b = cell.corner[side.b];
        float la = cell.light[side.a];
        float lb = cell.light[side.b];
        Vec3 back = d * 0.72f;
        Vec3 m = (a + b) * 0.5f;
        Vec3 t = normalize_or_zero(b - a);
        float base = (a.y + b.y) * 0.5f;

        // The foot of the wall takes the floor corners' light plus 0.25, the top a fixed 0.56, so
        // lamplight on the floor fades up the wall.
        add_quad(batch, a, b, b + hw, a + hw, wall, {la + 0.25f, lb + 0.25f, 0.56f, 0.56f}, 0.0f, ns,
                 SURFACE_MASONRY);
        add_quad(batch, a + back + hw, b + back + hw, b + back, a + back, scale_colour(wall, 0.83f),
                 {0.45f, 0.45f, 0.45f, 0.45f}, 0.0f, d, SURFACE_MASONRY);
        add_quad(batch, a + hw, b + hw, b + hw + back, a + hw + back, wall, {0.58f, 0.58f, 0.58f, 0.58f}, 0.0f, WORLD_UP,
                 SURFACE_STRATIFIED_ROCK);
        // Half of the wall's thickness of 0.72, so the trim and battlements sit centred on it.
        Vec3 centre = m + d * 0.36f;
        Colour trim = scale_colour(wall, 1.13f);
        if (!build.distant) {  // the plinth and cornice are too slight for the distant meshes
            batch.material = SURFACE_STRATIFIED_ROCK;
            // A half depth of 0.43 against the wall's 0.36 lets the trim jut 0.07 from both faces;
            // the half length of 0.51 overlaps the next cell's trim slightly and hides the joint.
            add_rounded_box(batch, {centre.x, base + 0.26f, centre.z}, t * 0.51f, {0, 0.1f, 0}, ns * 0.43f, trim,
                            0.5f, 0.0f);
            add_rounded_box(batch, {centre.x, base + height - 0.13f, centre.z}, t * 0.51f, {0, 0.1f, 0},
                            ns * 0.43f, trim, 0.5f, 0.0f);
            batch.material = SURFACE_PLAIN;
        }
        // The block spans 4.89 to 5.59 above the base, its foot just inside the wall top at 4.9.
        // It covers half the cell's length, and the gaps between neighbours form the crenels.
        if (outer)
            add_rounded_box(batch, {centre.x, base + 5.24f, centre.z}, t * 0.25f, {0, 0.35f, 0}, ns * 0.36f, wall,
                            0.57f, 0.0f);
    }
}

// The distant meshes draw the terrain sheet in blocks of 2 by 2 cells, from
// the block's corners on the terrain. A block merges when all four of its
// cells lie in the walked area and outside the hall.
constexpr int32_t SHEET_BLOCK = 2;  // cells a side

// Expects the block's first cell, a multiple of SHEET_BLOCK. The answer depends on the block
// alone, so its four cells agree on it, which matters because only the first cell then draws the
// sheet. A null hall means no cell is excluded.
bool sheet_block_merges(const LevelBuild& build, const Room* hall, int32_t bx, int32_t by) {
    const int32_t columns = static_cast<int32_t>(std::min<uint64_t>(build.map.width, MAP_WIDTH));
    const int32_t rows = static_cast<int32_t>(std::min<uint64_t>(build.map.height, MAP_HEIGHT));
    // Neighbour queries can pass -2 or run past the map. With an odd column count the last column
    // never merges and is drawn cell by cell.
    if (bx < 0 || by < 0 || bx + SHEET_BLOCK > columns || by + SHEET_BLOCK > rows) return false;
    for (int32_t y = by; y < by + SHEET_BLOCK; ++y)
        for (int32_t x = bx; x < bx + SHEET_BLOCK; ++x)
            if (hall && in_room(*hall, x, y)) return false;
    return true;
}

// One point of the terrain sheet at a lattice corner (x, z): its place, the
// colour of the sheet there and the light of the cell (cx, cz) it belongs to,
// sampled as the level builder samples a cell's corner (0 on solid cells).
struct SheetPoint {
    Vec3 at;
    Colour colour;
    float light;
};

SheetPoint sheet_point(LevelBuild& build, float x, float z, int32_t cx, int32_t cz, Vec3 n, uint64_t v) {
    SheetPoint p;
    p.at = {x, level_height(build, x, z), z};
    p.colour = terrain_colour(build, p.at, n, v);
    p.light = 0.0f;
    // Solid cells skip the light sampling and keep just the lift added below.
    if (floor_at(build.map, cx, cz) != 0) {
        // 30 % of the way from the cell's corner to its centre.
        const float px = x + (static_cast<float>(cx) + 0.5f - x) * 0.3f;
        // For the corner at 12 of cell 11 this samples 12 + (11.5 - 12) * 0.3 = 11.85, inside the
        // cell the point belongs to.
        const float pz = z + (static_cast<float>(cz) + 0.5f - z) * 0.3f;
        p.light = level_light(build, px, pz);
    }
    // The same lift as the cell-by-cell sheet gets in build_arena_cell. Change both together, or a
    // brightness step shows where the two meet.
    p.light += 0.23f;
    return p;
}

// The distant sheet of the block whose first cell is `cell` (only that cell
// builds it). Along a side whose neighbour block is built otherwise (cell by
// cell, or in another chunk, which may be drawn from a finer tier) the side's
// middle point is kept on the terrain, so the block meets the neighbour's
// corners without a crack.
void build_distant_sheet(LevelBuild& build, const LevelCell& cell, const Room* hall, uint64_t v, MeshBatch& batch) {
    const int32_t bx = cell.x, by = cell.y;
    const float x0 = static_cast<float>(bx), z0 = static_cast<float>(by);
    const float s = static_cast<float>(SHEET_BLOCK), h = 0.5f * s;
    Vec3 corner[4];
    const float cxs[4] = {x0, x0 + s, x0 + s, x0}, czs[4] = {z0, z0, z0 + s, z0 + s};
    for (int k = 0; k < 4; ++k) corner[k] = {cxs[k], level_height(build, cxs[k], czs[k]), czs[k]};
    // An upward normal from three corners; the fourth may lie off that plane. It serves the whole
    // block.
    const Vec3 n = normalize_or_zero(cross(corner[3] - corner[0], corner[1] - corner[0]));
    // The cell each corner and side middle belongs to: the block's cell at that corner.
    const int32_t cell_x[4] = {bx, bx + 1, bx + 1, bx}, cell_z[4] = {by, by, by + 1, by + 1};
    // Holds the outline in order: four corners, each followed by its side's middle where that is
    // kept, so eight at most.
    SheetPoint ring[8];
    int count = 0;
    int corner_at[4] = {0, 0, 0, 0};
    bool middle[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        corner_at[k] = count;
        ring[count++] = sheet_point(build, cxs[k], czs[k], cell_x[k], cell_z[k], n, v);
        // Side k must be the one from corner k to corner k + 1, since the middle point below is
        // taken between those two.
        const CellSide& side = CELL_SIDES[static_cast<size_t>(k)];
        const int32_t nx = bx + side.dx * SHEET_BLOCK, nz = by + side.dy * SHEET_BLOCK;
        // Integer division rounds towards zero, so a neighbour at -2 could seem to share chunk 0;
        // the sign tests rule that out.
        const bool same_chunk = nx / LEVEL_CHUNK == bx / LEVEL_CHUNK && nz / LEVEL_CHUNK == by / LEVEL_CHUNK &&
                                nx >= 0 && nz >= 0;
        // The neighbour block reaches the same verdict about this one, so both draw the shared
        // side as one straight edge.
        if (same_chunk && sheet_block_merges(build, hall, nx, nz)) continue;
        middle[k] = true;
        const int next = (k + 1) % 4;
        ring[count++] = sheet_point(build, 0.5f * (cxs[k] + cxs[next]), 0.5f * (czs[k] + czs[next]), cell_x[k],
                                    cell_z[k], n, v);
    }
    if (count == 4) {
        const Colour colours[4] = {ring[0].colour, ring[1].colour, ring[2].colour, ring[3].colour};
        add_quad_corners(batch, ring[0].at, ring[1].at, ring[2].at, ring[3].at, colours,
                         {ring[0].light, ring[1].light, ring[2].light, ring[3].light}, n, SURFACE_STRATIFIED_ROCK);
        return;
    }
    // A fan from a corner whose two sides keep no middle point, else from
    // the block's centre on the terrain; two fan triangles a quad.
    int apex = -1;
    // Sides k and k + 3 meet at corner k. A middle point on either would lie in line with the apex
    // and its neighbour corner in plan, giving a sliver triangle. With only side 1 split, corner 0
    // is the apex; with opposite sides split no corner qualifies.
    for (int k = 0; k < 4 && apex < 0; ++k)
        if (!middle[k] && !middle[(k + 3) % 4]) apex = corner_at[k];
    SheetPoint centre;
    std::vector<int> fan;
    if (apex < 0) {
        centre = sheet_point(build, x0 + h, z0 + h, bx, by, n, v);
        // The first point is repeated at the end to close the loop: eight outline points give nine
        // entries and four quads.
        for (int i = 0; i <= count; ++i) fan.push_back(i % count);
    } else {
        // Starts after the apex and stops before coming back to it. An outline of five gives four
        // entries, hence three triangles.
        for (int i = 1; i < count; ++i) fan.push_back((apex + i) % count);
    }
    const SheetPoint& a = apex < 0 ? centre : ring[apex];
    // Neighbouring quads share an entry, hence the step of two. With entries 1, 2, 3, 4 the first
    // quad takes 1, 2, 3 and the second 3, 4, 4, whose second half is empty.
    for (size_t i = 0; i + 1 < fan.size(); i += 2) {
        const SheetPoint& p = ring[fan[i]];
        const SheetPoint& q = ring[fan[i + 1]];
        const SheetPoint& r = i + 2 < fan.size() ? ring[fan[i + 2]] : q;  // an odd last triangle
        const Colour colours[4] = {a.colour, p.colour, q.colour, r.colour};
        add_quad_corners(batch, a.at, p.at, q.at, r.at, colours, {a.light, p.light, q.light, r.light}, n,
                         SURFACE_STRATIFIED_ROCK);
    }
}

}  // namespace

float arena_road_line(uint64_t variant, float z) {
    // Used for variants 2 and up. The negative amplitude of variant 1 swings its bends to the
    // opposite side.
    float frequency = 11.5f, amplitude = 11.0f;
    if (variant == 0) frequency = 9.6f, amplitude = 12.0f;
    else if (variant == 1) frequency = 8.4f, amplitude = -14.0f;
    // Runs from 0 at z 30 to 1 at z 112 and holds beyond; at z 30 and below the sine is 0, so the
    // line is exactly x 36.
    float q = std::clamp((z - 30.0f) / 82.0f, 0.0f, 1.0f);
    // The bends swell over z 35.7 to 48.9 and die away over z 93.1 to 111.2, so the road is
    // straight at both ends.
    return 36.0f + (1.0f - smooth((q - 0.77f) / 0.22f)) * smooth((q - 0.07f) / 0.16f) * amplitude *
                       std::sin(frequency * q);
}

bool arena_hall(const DepthMap& map, Room& hall) {
    // On failure hall is left untouched, so callers must test the result before reading it.
    if (map.exit_room >= map.rooms.size()) return false;
    hall = map.rooms[map.exit_room];
    return true;
}

void build_arena_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    // The far meshes draw rounded boxes plain (below the rounded box's least detail).
    if (build.far) batch.detail = FAR_DETAIL;
    // Folds higher variants into 2, so the tests for snow and snowy conifers hold for them too.
    uint64_t v = std::min<uint64_t>(map.arena_variant, 2);
    const auto& c = cell.corner;
    const auto& l = cell.light;
    Vec3 n = normalize_or_zero(cross(c[3] - c[0], c[1] - c[0]));
    Room hall;
    bool has_hall = arena_hall(map, hall);
    bool in_hall = has_hall && in_room(hall, cell.x, cell.y);
    bool open = floor_at(map, cell.x, cell.y) != 0;

    if (in_hall) {
        // Solid cells of the hall get flagstones as well, since only the rectangle is tested here.
        add_quad(batch, c[0], c[1], c[2], c[3], build.palette.wall, {l[0], l[1], l[2], l[3]}, 0.0f, n,
                 SURFACE_FLAGSTONES);
    } else {
        Colour colours[4];
        // Needed even when a merged block replaces this cell's quad: the slope decorations tint
        // their rock from these corners.
        for (int k = 0; k < 4; ++k) colours[k] = terrain_colour(build, c[k], n, v);
        // Rounds down to the block's first cell: column 7 belongs to block 6.
        const int32_t bx = cell.x - cell.x % SHEET_BLOCK, by = cell.y - cell.y % SHEET_BLOCK;
        if (build.distant && sheet_block_merges(build, has_hall ? &hall : nullptr, bx, by)) {
            // The block's other three cells draw no sheet but still go on to their own decorations
            // below.
            if (bx == cell.x && by == cell.y) build_distant_sheet(build, cell, has_hall ? &hall : nullptr, v, batch);
        } else {
            add_quad_corners(batch, c[0], c[1], c[2], c[3], colours,
                             {l[0] + 0.23f, l[1] + 0.23f, l[2] + 0.23f, l[3] + 0.23f}, n, SURFACE_STRATIFIED_ROCK);
        }
        Vec3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        if (!open && !near_walkable(map, cell.x, cell.y)) {
            build_slope_decorations(cell, n, centre, colours, batch, build.far, build.distant);
            float off_road = std::fabs(centre.x - arena_road_line(v, centre.z));
            // The three branches share one placement test and one size, 0.68 to 1.07, so a conifer
            // keeps its place when the tier changes. Distant is tested before far because distant
            // builds have far set as well.
            if (cell.hash % 41 == 3 && cell.y >= 57 && cell.y <= 84 && n.y > 0.68f && off_road >= 6.0f &&
                off_road < 19.0f && build.distant)
                draw_distant_scenery_prop(batch, centre, static_cast<float>((cell.hash >> 7) % 40) * 0.01f + 0.68f,
                                          cell.hash, v == 2 ? PROP_SNOWY_CONIFER : PROP_CONIFER,
                                          colour_from_bytes(68, 59, 63), 0.41f);
            else if (cell.hash % 41 == 3 && cell.y >= 57 && cell.y <= 84 && n.y > 0.68f && off_road >= 6.0f &&
                     off_road < 19.0f && build.far)
                draw_far_scenery_prop(batch, centre, static_cast<float>((cell.hash >> 7) % 40) * 0.01f + 0.68f,
                                      cell.hash, v == 2 ? PROP_SNOWY_CONIFER : PROP_CONIFER,
                                      colour_from_bytes(68, 59, 63), 0.41f);
            else if (cell.hash % 41 == 3 && cell.y >= 57 && cell.y <= 84 && n.y > 0.68f && off_road >= 6.0f &&
                     off_road < 19.0f)
                draw_scenery_prop(batch, centre, static_cast<float>((cell.hash >> 7) % 40) * 0.01f + 0.68f, cell.hash,
                                  v == 2 ? PROP_SNOWY_CONIFER : PROP_CONIFER, colour_from_bytes(68, 59, 63), 0.41f,
                                  true);
        }
    }
    // Closed cells end here; what follows needs floor to stand on.
    if (!open) return;
    if (build.far) batch.detail = FAR_DETAIL;  // a tree above left it at 10

    Vec3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    // Pebbles and tufts are too small to show through the fog of the far meshes.
    if (cell.y >= 31 && path_at(map, cell.x, cell.y) == 0 && !build.far)
        build_ground_detail(build, cell, centre, v, batch);
    if (cell.y >= 32) build_banks(build, cell, batch);
    if (in_hall) build_hall_walls(build, cell, hall, batch);
}
