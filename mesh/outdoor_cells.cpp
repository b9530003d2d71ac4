/*
 * Fills open-air cells: rim rock or a ground sheet, and on the ground stones, scenery props, grass
 * and mushrooms chosen by the cell hash. build_outdoor_cell decides what one cell gets, and the
 * far and distant flags of LevelBuild thin that out. In a distant build it lays no ground;
 * build_distant_ground does that for a range of cells, merging uniform blocks into a few large
 * triangles. Primitives read detail and material from the batch they are given, so helpers that
 * change either must set it back before the next thing is drawn.
 */
#include "mesh/outdoor_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "game/terrain.h"
#include "mesh/primitives.h"
#include "mesh/scenery_prop.h"
#include "game/scalar.h"

namespace {

constexpr float SNOW_R = 0.77f, SNOW_G = 0.84f, SNOW_B = 0.92f;

// `b` is the biome number modulo 4, so the default branch here and in the two stone tables below
// serves biome 3.
Colour path_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(111, 90, 65);
        case 1: return colour_from_bytes(89, 86, 67);
        case 2: return colour_from_bytes(155, 173, 198);
        default: return colour_from_bytes(89, 54, 48);
    }
}

Colour rim_rock_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(92, 104, 117);
        case 1: return colour_from_bytes(89, 103, 97);
        case 2: return colour_from_bytes(128, 149, 174);
        default: return colour_from_bytes(118, 82, 67);
    }
}

Colour biome_stone_colour(uint32_t b) {
    switch (b) {
        case 0: return colour_from_bytes(94, 142, 86);
        case 1: return colour_from_bytes(110, 138, 89);
        case 2: return colour_from_bytes(169, 196, 216);
        default: return colour_from_bytes(129, 91, 75);
    }
}

Colour blossom_colour(uint32_t index) {
    switch (index) {
        case 0: return colour_from_bytes(255, 90, 160);
        case 1: return colour_from_bytes(120, 200, 255);
        default: return colour_from_bytes(255, 230, 110);
    }
}

// Far meshes draw rounded boxes plain: the detail below the rounded box's least.
void far_detail(const LevelBuild& build, MeshBatch& batch) {
    // Lowers the detail and nothing more: the caller has to put the earlier value back once its
    // boxes are drawn.
    if (build.far) batch.detail = FAR_DETAIL;
}

// Lays the rounded boxes `draw` puts into a batch: where the build keeps the
// detailed things apart, once as the cell's batch would have them into
// those meshes and once plain (the far detail) into their lighter form;
// else into the cell's batch.
template <typename Draw>
void lay_rounded(const LevelBuild& build, MeshBatch& batch, Draw&& draw) {
    // With both targets set `draw` runs twice, so it must change nothing except the batch it is
    // handed.
    if (!build.detailed || !build.lighter) return draw(batch);
    MeshBatch& full = *build.detailed;
    MeshBatch& light = *build.lighter;
    const float material = full.material, light_material = light.material;
    const uint64_t detail = full.detail, light_detail = light.detail;
    // Boxes drawn without a kind argument take the batch's material, so both targets borrow the
    // cell batch's look for these draws. build_solid_cell also draws props into the same two
    // batches with the settings they hold, which is why the four values are saved above and given
    // back below.
    full.material = light.material = batch.material;
    full.detail = batch.detail;
    light.detail = FAR_DETAIL;
    draw(full);
    draw(light);
    full.material = material, light.material = light_material;
    full.detail = detail, light.detail = light_detail;
}

// The rim rock's colour at a point of a face with normal n: banded, shaded
// by the face's slope, snowy high up in the snow biome.
Colour rim_colour(uint32_t b, Vec3 p, Vec3 n) {
    Colour rock = rim_rock_colour(b);
    // The shade depends on the direction the face turns to. Level rock (n.y = 1) gets 0.54 · 0.71,
    // about 0.38, and a face turned far enough away gets 0, never a negative shade.
    float shade = 0.54f * std::max(0.0f, 0.55f * n.z - 0.43f * n.x + 0.71f * n.y);
    // The bands are a wave over world position, not over the cell, so they run on from one cell to
    // the next. `w` stays within about ±1.41 and shifts both the tone and the snow line.
    float a = 0.15f * p.y + 0.51f * p.z + 0.73f * p.x;
    float w = std::sin(a) + std::cos(a);
    float s = 0.0f;
    // Where `w` is 0 the snow starts at height 14 and reaches its full share at 30 (16 · 0.0625 =
    // 1); the wave moves that line up or down by about 3 units. The last factor keeps more snow on
    // level faces (0.95) than on upright ones (0.43).
    if (b == 2) s = std::clamp((2.1f * w + p.y - 14.0f) * 0.0625f, 0.0f, 1.0f) * (0.52f * n.y + 0.43f);
    float tone = 0.055f * w + 0.73f + shade;
    return {cap_at_one(tone * (rock.r + s * (SNOW_R - rock.r))), cap_at_one(tone * (rock.g + s * (SNOW_G - rock.g))),
            cap_at_one(tone * (rock.b + s * (SNOW_B - rock.b))), 1.0f};
}

// The normal of a face with corners c0, c1 and c3 as the rim's cells take it.
Vec3 rim_normal(Vec3 c0, Vec3 c1, Vec3 c3) { return normalize_or_zero(cross(c3 - c0, c1 - c0)); }

// Rim rock takes this one light value instead of sampling the fixed lights. Single rim cells and
// merged rim blocks both use it, so they match where they meet.
constexpr float RIM_LIGHT = 0.55f;

// Draws one rim cell as a quad with a single normal for its four corners, so it reads as a facet;
// the colours still vary from corner to corner. On some slopes two ledge stones are added.
void build_rim_cell(const LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    const auto& c = cell.corner;
    Vec3 n = rim_normal(c[0], c[1], c[3]);
    Colour colours[4];
    for (int k = 0; k < 4; ++k) colours[k] = rim_colour(b, c[k], n);
    add_quad_corners(batch, c[0], c[1], c[2], c[3], colours, {RIM_LIGHT, RIM_LIGHT, RIM_LIGHT, RIM_LIGHT}, n,
                     SURFACE_STRATIFIED_ROCK);

    // Ledge stones need a slope between about 38 and 73 degrees (n.y from 0.79 down to 0.29).
    // These bounds also keep `u` below from collapsing: on level rock n.x and n.z would both be 0.
    if (cell.hash % 23 == 7 && n.y > 0.29f && n.y < 0.79f && !build.distant) {
        // `u` runs level along the face and `v` lies in the face pointing uphill, since the y part
        // of cross(u, n) is n.x² + n.z². The second stone, moved by 0.31 along `v`, therefore sits
        // above the first.
        Vec3 u = normalize_or_zero({-n.z, 0.0f, n.x});
        Vec3 v = normalize_or_zero(cross(u, n));
        Vec3 m = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        batch.material = SURFACE_STRATIFIED_ROCK;
        far_detail(build, batch);
        lay_rounded(build, batch, [&](MeshBatch& into) {
            add_rounded_box(into, m + n * 0.08f, u * 0.64f, v * 0.21f, n * 0.18f, scale_colour(colours[0], 0.87f),
                            0.47f, 0.0f);
            add_rounded_box(into, m + n * 0.12f + v * 0.31f, u * 0.41f, v * 0.14f, n * 0.13f,
                            scale_colour(colours[2], 1.09f), 0.45f, 0.0f);
        });
        batch.material = SURFACE_PLAIN;
        batch.detail = 10;
    }
}

// The ground's colour at lattice point (cx, cy): the floor with the worn
// paths of the four cells around it blended in, toned by the point's hash.
Colour ground_colour(const LevelBuild& build, uint32_t b, int32_t cx, int32_t cy) {
    const DepthMap& map = build.map;
    Colour floor = build.palette.floor;
    Colour path = path_colour(b);
    // Each path cell touching the point adds a quarter: two of four give p = 0.5, halfway between
    // floor and path. Cells off the grid count as no path. As the result depends on the point
    // alone, neighbouring cells get equal colours at a shared corner and no seam shows.
    int paths = (path_at(map, cx - 1, cy - 1) != 0) + (path_at(map, cx, cy - 1) != 0) +
                (path_at(map, cx - 1, cy) != 0) + (path_at(map, cx, cy) != 0);
    float p = static_cast<float>(paths) / 4.0f;
    // The hash remainder runs from 0 to 32, so the tone lies between 0.86 and 1.18; cap_at_one
    // below holds the channels that this lifts past 1.
    float tone = static_cast<float>(cell_hash(cx, cy, map.seed) % 33) / 100.0f + 0.86f;
    return {cap_at_one(tone * (floor.r + p * (path.r - floor.r))), cap_at_one(tone * (floor.g + p * (path.g - floor.g))),
            cap_at_one(tone * (floor.b + p * (path.b - floor.b))), 1.0f};
}

// The ground sheet's surface of a cell: glowing veins off the paths of the
// wastes, else earth.
float ground_kind(const DepthMap& map, uint32_t b, int32_t x, int32_t y) {
    bool on_path = path_at(map, x, y) != 0;
    return (b == 3 && !on_path) ? SURFACE_GLOWING_VEINS : SURFACE_EARTH;
}

// Lays the cell's terrain quad with an upward normal whatever its slope, unlike the rim. The
// corners lie on whole coordinates, so casting them to integers gives the lattice points that
// ground_colour hashes.
void build_ground_sheet(const LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    Colour colours[4];
    for (int k = 0; k < 4; ++k)
        colours[k] = ground_colour(build, b, static_cast<int32_t>(cell.corner[k].x), static_cast<int32_t>(cell.corner[k].z));
    float kind = ground_kind(build.map, b, cell.x, cell.y);
    const auto& l = cell.light;
    add_quad_corners(batch, cell.corner[0], cell.corner[1], cell.corner[2], cell.corner[3], colours,
                     {l[0], l[1], l[2], l[3]}, WORLD_UP, kind);
}

// The distant meshes keep only the big stone.
void build_boulders(MeshBatch& batch, Vec3 p, float s, float theta, float L, bool distant) {
    add_rounded_box(batch, p + Vec3{0, 0.25f * s, 0}, along(theta) * (0.42f * s), {0, 0.3f * s, 0},
                    across(theta) * (0.34f * s), colour_from_bytes(96, 100, 104), L, 0.0f);
    if (distant) return;
    float turned = 0.7f * theta;
    add_rounded_box(batch, p + Vec3{0.2f, 0.5f * s, 0.1f}, along(turned) * (0.22f * s), {0, 0.16f * s, 0},
                    across(turned) * (0.2f * s), colour_from_bytes(80, 96, 80), L, 0.0f);
}

// Draws two stacked stones with a glowing tip. It leaves the material plain and the detail as it
// found it, which its caller counts on for what follows.
void build_stone_marker(const LevelBuild& build, MeshBatch& batch, Vec3 p, float s, float L) {
    Colour stone = colour_from_bytes(81, 83, 97);
    batch.material = SURFACE_BARK;
    uint64_t saved_detail = batch.detail;
    far_detail(build, batch);
    // The axis pairs are the cosine and sine of fixed turns, 0.18 radians for the foot and 0.16
    // the other way for the shaft. Markers thus differ in place and size but not in heading.
    add_rounded_box(batch, p + Vec3{0, 0.19f, 0}, Vec3{0.9838437f, 0, 0.17902958f} * (0.3f * s), {0, 0.2f * s, 0},
                    Vec3{-0.17902958f, 0, 0.9838437f} * (0.28f * s), stone, L, 0.0f);
    add_rounded_box(batch, p + Vec3{0, 0.68f * s, 0}, Vec3{0.98722726f, 0, -0.15931821f} * (0.19f * s),
                    {0, 0.49f * s, 0}, Vec3{0.15931821f, 0, 0.98722726f} * (0.19f * s), stone, L, 0.0f);
    batch.material = SURFACE_PLAIN;
    // The lathe for the tip needs its own side count: 12 near, the fewest in far builds.
    batch.detail = build.far ? FAR_DETAIL : 12;
    Colour glow = colour_from_bytes(114, 151, 216);
    Vec3 base = p + Vec3{0, 1.1f * s, 0};
    add_capped_lathe(batch, base, WORLD_UP, {0.105f * s, 0.0f}, {0.022f, 0.24f * s}, glow, 0.8f, 0.64f);
    batch.detail = saved_detail;
}

// Places at most one main object in a cell without open floor, taking size, offset, turn and kind
// from different parts of the hash. Since the choice reads nothing but the hash and the map, full,
// far and distant builds agree on what stands where. Each way out restores the batch's detail.
void build_solid_cell(LevelBuild& build, const LevelCell& cell, uint32_t b, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint32_t h = cell.hash;
    bool near = near_walkable(map, cell.x, cell.y);
    // Beside walkable cells each solid cell is filled; elsewhere just those whose hash divides by
    // 3, about a third.
    if (h % 3 != 0 && !near) return;
    float L = level_light(build, cell.x + 0.5f, cell.y + 0.5f);
    // The offset is 0 to 0.59 minus 0.3, so the object's centre stays between 0.2 and 0.79 of the
    // cell in both directions.
    float px = cell.x + 0.5f + static_cast<float>(h % 60) / 100.0f - 0.3f;
    float pz = cell.y + 0.5f + static_cast<float>((h >> 6) % 60) / 100.0f - 0.3f;
    // Sunk by 0.05 so that the foot does not hover where the ground falls away around the point.
    Vec3 p{px, level_height(build, px, pz) - 0.05f, pz};
    // Sizes run from 0.85 to 1.54.
    float s = static_cast<float>((h >> 12) % 70) / 100.0f + 0.85f;
    float theta = static_cast<float>(h);  // the hash read as an angle, radians
    bool boulders = (h >> 3) % 7 == 0;
    Colour wall = build.palette.wall;
    const uint64_t saved_detail = batch.detail;
    far_detail(build, batch);

    auto boulders_into = [&](MeshBatch& into) { build_boulders(into, p, s, theta, L, build.distant); };
    // Away from walkable cells there are no markers and no small valley stones, and the props are
    // drawn in the plainer form that the last argument `false` selects.
    if (!near) {
        if (boulders) lay_rounded(build, batch, boulders_into);
        else if (build.distant) draw_distant_scenery_prop(batch, p, s, h, b, wall, L);
        else if (build.far) draw_far_scenery_prop(batch, p, s, h, b, wall, L);
        else draw_scenery_prop(batch, p, s, h, b, wall, L, false);
        batch.detail = saved_detail;
        return;
    }
    // The order of the tests matters: hash 451 is 41 · 11 and also passes the boulder test (451 >>
    // 3 = 56 = 7 · 8), and the marker wins. With the tests swapped such cells would change their
    // look.
    if (h % 41 == 0) {
        build_stone_marker(build, batch, p, s, L);
        batch.detail = saved_detail;
        return;
    }
    if (boulders) {
        lay_rounded(build, batch, boulders_into);
        batch.detail = saved_detail;
        return;
    }
    if (build.distant) {
        draw_distant_scenery_prop(batch, p, s, h, b, wall, L);
    } else if (build.far) {
        draw_far_scenery_prop(batch, p, s, h, b, wall, L);
    } else if (build.detailed && build.lighter) {
        // The same place, size and hash go to both batches, so the lighter prop stands exactly
        // where the detailed one does when the renderer swaps them. Unlike lay_rounded this uses
        // the detail and material those batches already hold.
        draw_scenery_prop(*build.detailed, p, s, h, b, wall, L, true);
        draw_scenery_prop(*build.lighter, p, s, h, b, wall, L, false);
    } else {
        draw_scenery_prop(batch, p, s, h, b, wall, L, true);
    }
    // The prop was handed the batch, so the far detail is set again here instead of being taken
    // for granted.
    far_detail(build, batch);
    // A small stone at the prop's foot, in about one of 19 such cells. Marker and boulder cells
    // have returned by now and never get one.
    if (is_valley(map) && h % 19 == 3 && !build.distant) {
        batch.material = SURFACE_STRATIFIED_ROCK;
        lay_rounded(build, batch, [&](MeshBatch& into) {
            add_rounded_box(into, p + Vec3{0, 0.085f, 0}, along(theta) * (0.2f * s), {0, 0.11f * s, 0},
                            across(theta) * (0.15f * s), biome_stone_colour(b), 0.45f, 0.0f);
        });
        batch.material = SURFACE_PLAIN;
    }
    batch.detail = saved_detail;
}

// Grows two tufts of two crossed blades in the cell, some with a blossom, and on about one cell in
// nine a leafy plant in the middle. Its positions come from a hash of its own, so the tufts do not
// follow the pattern of the stones and props.
void build_grass(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    Colour floor = build.palette.floor;
    const auto& l = cell.light;
    // One light for both tufts, the mean of two opposite corners.
    float light = (l[0] + l[2]) / 2.0f;
    uint32_t x = static_cast<uint32_t>(cell.x);
    uint32_t y = static_cast<uint32_t>(cell.y);
    uint32_t seed_part = (static_cast<uint32_t>(map.seed) ^ 0x5Bu) * 0x85EBCA77u;
    for (uint32_t k = 0; k < 2; ++k) {
        // The arithmetic is unsigned on purpose: for y = 0 and k = 1 the term 5 · y − k wraps to
        // the largest 32-bit value, which is well defined. A signed version would give other
        // hashes or overflow, and the grass would move.
        uint32_t g = mix_hash((5 * y - k) * 0x27D4EB2Fu ^ (3 * x + k) * 0x165667B1u ^ seed_part);
        // The offsets run from 0 to 0.99, so a tuft's root never leaves its cell. These points
        // mostly miss the half-cell lattice, and level_height then works the height out afresh.
        float qx = cell.x + static_cast<float>(g % 100) / 100.0f;
        float qz = cell.y + static_cast<float>((g >> 7) % 100) / 100.0f;
        Vec3 q{qx, level_height(build, qx, qz), qz};
        float theta = static_cast<float>(g);
        Vec3 d = along(theta);
        Vec3 d2 = across(theta);
        Colour blade_one{0.8f * floor.r, 1.5f * floor.g, 0.8f * floor.b, 1.0f};
        // The blades stand upright: seen from either side.
        add_two_sided_triangle(batch, q - d * 0.045f, q + d * 0.045f,
                               q + Vec3{0, static_cast<float>(g % 12) * 0.01f + 0.16f, 0}, blade_one, light, 0.0f,
                               WORLD_UP);
        add_two_sided_triangle(batch, q + d2 * 0.045f, q - d2 * 0.045f, q + Vec3{0, 0.2f, 0},
                               scale_colour(floor, 1.05f), light, 0.0f, WORLD_UP);
        // About one tuft in eleven; bits above the lowest four pick one of three colours.
        if (g % 11 == 0)
            add_rounded_box(batch, q + Vec3{0, 0.2f, 0}, d * 0.03f, {0, 0.03f, 0}, d2 * 0.03f,
                            blossom_colour((g >> 4) % 3), 0.8f, 0.7f);
    }
    uint32_t h = cell.hash;
    if (h % 9 != 0) return;
    float cx = cell.x + 0.5f;
    float cz = cell.y + 0.5f;
    Vec3 c{cx, level_height(build, cx, cz), cz};
    // Six leaves 60 degrees apart, the whole plant turned by the hash. Each is a quad from the
    // centre over two side points at height 0.16 to a tip at 0.14, so it droops slightly at the
    // end.
    for (int i = 0; i < 6; ++i) {
        float phi = FULL_TURN * static_cast<float>(i) / 6.0f + static_cast<float>(h % 127);
        Vec3 d = along(phi);
        Vec3 d2 = across(phi);
        add_quad(batch, c, c + d * 0.12f + d2 * 0.047f + Vec3{0, 0.16f, 0}, c + d * 0.24f + Vec3{0, 0.14f, 0},
                 c + d * 0.12f - d2 * 0.047f + Vec3{0, 0.16f, 0}, colour_from_bytes(54, 94, 67),
                 {l[0], l[0], l[0], l[0]}, 0.0f, WORLD_UP, SURFACE_EARTH);
    }
}

// Stands within about a quarter of a cell of the centre, at a size from 0.6 to 1.19. The cap takes
// the glowing surface through the batch's material, which must be plain again for the next object.
void build_mushroom(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    uint32_t h = cell.hash;
    float px = cell.x + 0.5f + static_cast<float>((h >> 4) % 50) / 100.0f - 0.25f;
    float pz = cell.y + 0.5f + static_cast<float>((h >> 9) % 50) / 100.0f - 0.25f;
    Vec3 p{px, level_height(build, px, pz), pz};
    float s = static_cast<float>((h >> 14) % 60) / 100.0f + 0.6f;
    uint64_t saved_detail = batch.detail;
    batch.detail = build.far ? FAR_DETAIL : 12;

    Colour stem_colour = colour_from_bytes(200, 200, 240);
    add_capped_lathe(batch, p, WORLD_UP, {0.07f * s, 0.0f}, {std::max(0.05f * s, 0.001f), 0.28f * s}, stem_colour, 0.5f,
                     0.25f);
    batch.material = SURFACE_GLOWING_VEINS;
    Colour cap_colour = colour_from_bytes(220, 40, 60);
    Vec3 cap_base = p + Vec3{0, 0.26f * s, 0};
    add_capped_lathe(batch, cap_base, WORLD_UP, {0.3f * s, 0.0f}, {std::max(0.06f * s, 0.001f), 0.16f * s}, cap_colour,
                     0.6f, 0.2f);
    batch.material = SURFACE_PLAIN;
    batch.detail = saved_detail;
}

}  // namespace

// A valley's rim is the outermost 20 cells on each side. On a map 192 cells wide, x = 19 and x =
// 172 are both 19 from their edge and count as rim, while x = 20 and x = 171 do not. Coordinates
// off the grid give a negative distance and are rim too. The village map also has rim from row 89
// on.
bool outdoor_rim_cell(const DepthMap& map, int32_t x, int32_t y) {
    // Widths and heights above the grid's are cut to it, and the signed 64-bit type lets the
    // distances below go negative without wrapping.
    int64_t W = static_cast<int64_t>(std::min<uint64_t>(map.width, MAP_WIDTH));
    int64_t H = static_cast<int64_t>(std::min<uint64_t>(map.height, MAP_HEIGHT));
    int64_t d = std::min({int64_t{x}, W - x - 1, int64_t{y}, H - y - 1});
    if (is_valley(map) && d < 20) return true;
    return map.seed == VILLAGE_MAP_SEED && y >= 89;
}

// Rim cells end here with their rock alone. Other cells get the ground sheet and then either the
// things of a solid cell or the ground cover of an open one. In a distant build a rim cell adds
// nothing, so the caller needs build_distant_ground as well.
void build_outdoor_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    uint32_t b = build.biome % 4;
    if (outdoor_rim_cell(map, cell.x, cell.y)) {
        if (!build.distant) build_rim_cell(build, cell, b, batch);  // the distant ground is laid by blocks
        return;
    }
    if (!build.distant) build_ground_sheet(build, cell, b, batch);
    bool open = floor_at(map, cell.x, cell.y) != 0;
    if (!open) {
        build_solid_cell(build, cell, b, batch);
        return;
    }
    bool on_path = path_at(map, cell.x, cell.y) != 0;
    if (!on_path && b <= 1 && !build.far) build_grass(build, cell, batch);  // ground cover: near only
    // Mushrooms also stand in the far meshes, with fewer sides, and on paths; the distant meshes
    // go without them.
    if (cell.hash % 31 == 0 && b == 0 && !build.distant) build_mushroom(build, cell, batch);
}

namespace {

// What a cell's piece of the ground is: rim rock (−1) or ground of a surface kind.
int ground_class(const LevelBuild& build, uint32_t b, int32_t x, int32_t y) {
    // Surface kinds are never negative, so −1 cannot clash with one; build_ground_block tells rim
    // from ground by the sign.
    if (outdoor_rim_cell(build.map, x, y)) return -1;
    return int(ground_kind(build.map, b, x, y));
}

// One cell of the ground as build_outdoor_cell lays it.
void build_single_ground_cell(LevelBuild& build, uint32_t b, int32_t x, int32_t y, MeshBatch& batch) {
    // The hash stays 0, which nothing here needs: the ground colours hash the lattice points
    // themselves, and 0 % 23 is not 7, so no ledge stones appear.
    LevelCell cell;
    cell.x = x;
    cell.y = y;
    const float fx = float(x), fy = float(y);
    const float cx[4] = {fx, fx + 1.0f, fx + 1.0f, fx};
    const float cz[4] = {fy, fy, fy + 1.0f, fy + 1.0f};
    for (int k = 0; k < 4; ++k) cell.corner[k] = {cx[k], level_height(build, cx[k], cz[k]), cz[k]};
    // Returns before the lights are sampled, as rim rock uses RIM_LIGHT.
    if (outdoor_rim_cell(build.map, x, y)) return build_rim_cell(build, cell, b, batch);
    cell.light[0] = level_light(build, fx + 0.15f, fy + 0.15f);
    cell.light[1] = level_light(build, fx + 0.85f, fy + 0.15f);
    cell.light[2] = level_light(build, fx + 0.85f, fy + 0.85f);
    cell.light[3] = level_light(build, fx + 0.15f, fy + 0.85f);
    build_ground_sheet(build, cell, b, batch);
}

// The rim rock's facets shade by their slope: a block of rim cells is laid
// as one only where every cell's face turns less than this from the block's.
constexpr float RIM_BLOCK_LEAST_COSINE = 0.97f;  // about 14 degrees

// Whole coordinates lie on the half-cell lattice, so the repeated reads while testing and laying
// blocks come from the height cache.
Vec3 lattice_point(LevelBuild& build, int32_t x, int32_t y) {
    return {float(x), level_height(build, float(x), float(y)), float(y)};
}

// Compares each cell's normal with that of the whole block, both taken from three corners. The
// block's far corner is missing from `n`, but a bend there still shows in the cells tested around
// it.
bool rim_block_is_flat(LevelBuild& build, int32_t bx, int32_t by) {
    constexpr int32_t B = DISTANT_GROUND_BLOCK;
    const Vec3 n = rim_normal(lattice_point(build, bx, by), lattice_point(build, bx + B, by),
                              lattice_point(build, bx, by + B));
    for (int32_t y = by; y < by + B; ++y)
        for (int32_t x = bx; x < bx + B; ++x) {
            const Vec3 m = rim_normal(lattice_point(build, x, y), lattice_point(build, x + 1, y),
                                      lattice_point(build, x, y + 1));
            // Written as a negated comparison so that a NaN counts as not flat. A collapsed face
            // has a zero normal, gives 0 and fails as well.
            if (!(dot(m, n) >= RIM_BLOCK_LEAST_COSINE)) return false;
        }
    return true;
}

// One vertex of a merged block, worked out in full before the fan is laid because several
// triangles share it.
struct BlockPoint {
    Vec3 p;
    Colour colour;
    float light = 0.0f;
};

// A lattice point (px, py) of the block at (bx, by): on the terrain; lit as
// the block's cell at that corner lights it (sampled 30 % of the way in).
BlockPoint block_point(LevelBuild& build, uint32_t b, bool rim, Vec3 n, int32_t px, int32_t py, int32_t bx,
                       int32_t by) {
    BlockPoint out;
    out.p = lattice_point(build, px, py);
    if (rim) {
        out.colour = rim_colour(b, out.p, n);
        out.light = RIM_LIGHT;
        return out;
    }
    out.colour = ground_colour(build, b, px, py);
    // On the block's far sides the point belongs to the last cell inside. With blocks of 4 and bx
    // = 8, px = 12 gives cell 11 sampled at 11.85, while px = 10 gives cell 10 sampled at 10.15,
    // the same spots build_single_ground_cell uses.
    const int32_t cx = std::min(px, bx + DISTANT_GROUND_BLOCK - 1), cy = std::min(py, by + DISTANT_GROUND_BLOCK - 1);
    out.light = level_light(build, float(cx) + (px == cx ? 0.15f : 0.85f), float(cy) + (py == cy ? 0.15f : 0.85f));
    return out;
}

// One block: its ring of corners (with every cell corner along the sides in
// `fine`, bit i for side i: north, east, south, west) as a fan from a corner
// on no such side, or from the block's centre when there is none.
void build_ground_block(LevelBuild& build, uint32_t b, int kind_class, int32_t bx, int32_t by, unsigned fine,
                        MeshBatch& batch) {
    constexpr int32_t B = DISTANT_GROUND_BLOCK;
    const bool rim = kind_class < 0;
    const float kind = rim ? float(SURFACE_STRATIFIED_ROCK) : float(kind_class);
    const int32_t cx[4] = {bx, bx + B, bx + B, bx}, cy[4] = {by, by, by + B, by + B};
    Vec3 n{0.0f, 1.0f, 0.0f};
    if (rim)
        n = rim_normal(lattice_point(build, cx[0], cy[0]), lattice_point(build, cx[1], cy[1]),
                       lattice_point(build, cx[3], cy[3]));
    // Four corners and at most B − 1 points between them on each side make 4 · B, so the ring
    // cannot overflow even with all sides fine.
    std::array<BlockPoint, 4 * B> ring;
    std::array<int, 4> corner_at{};
    int count = 0;
    for (int side = 0; side < 4; ++side) {
        corner_at[size_t(side)] = count;
        ring[size_t(count++)] = block_point(build, b, rim, n, cx[side], cy[side], bx, by);
        if (!(fine & (1u << side))) continue;
        const int next = (side + 1) % 4;
        // The step is one cell along the side and 0 across it, with its sign following the ring's
        // direction.
        const int32_t sx = (cx[next] - cx[side]) / B, sy = (cy[next] - cy[side]) / B;
        for (int32_t i = 1; i < B; ++i)
            ring[size_t(count++)] = block_point(build, b, rim, n, cx[side] + i * sx, cy[side] + i * sy, bx, by);
    }
    auto emit = [&](const BlockPoint& a, const BlockPoint& p, const BlockPoint& q) {
        add_triangle_corners(batch, {a.p, p.p, q.p}, {a.colour, p.colour, q.colour}, {a.light, p.light, q.light}, n,
                             kind);
    };
    // A fan corner must not touch a fine side: the points on that side lie in line with it seen
    // from above, and their triangles would have no area there. With just north fine, corners 0
    // and 1 are passed over and corner 2 is used. With north and south fine, each corner touches
    // one and the centre takes over.
    for (int corner = 0; corner < 4; ++corner) {
        // Corner k starts side k and ends side k − 1.
        if (fine & ((1u << corner) | (1u << ((corner + 3) % 4)))) continue;
        const int from = corner_at[size_t(corner)];
        for (int k = 1; k + 1 < count; ++k)
            emit(ring[size_t(from)], ring[size_t((from + k) % count)], ring[size_t((from + k + 1) % count)]);
        return;
    }
    const BlockPoint centre = block_point(build, b, rim, n, bx + B / 2, by + B / 2, bx, by);
    for (int k = 0; k < count; ++k) emit(centre, ring[size_t(k)], ring[size_t((k + 1) % count)]);
}

}  // namespace

// Lays the ground of cells x0 to x1 and y0 to y1, both ends exclusive, in two passes. The first
// classifies the blocks; the second draws them. They cannot be one loop, because a block's sides
// depend on neighbours to the east and south that would not be classified yet.
void build_distant_ground(LevelBuild& build, int32_t x0, int32_t y0, int32_t x1, int32_t y1, MeshBatch& batch) {
    constexpr int32_t B = DISTANT_GROUND_BLOCK;
    const uint32_t b = build.biome % 4;
    // Rounds up, so a partial block at the edge still gets an entry: 7 cells in blocks of 4 make 2
    // columns. An empty or reversed range gives 0.
    const int32_t columns = std::max(0, (x1 - x0 + B - 1) / B), rows = std::max(0, (y1 - y0 + B - 1) / B);
    // Per block: the class of all its cells, or no value when they differ or
    // the block does not fit the chunk.
    constexpr int MIXED = 1 << 20;
    std::vector<int> block(size_t(columns) * size_t(rows), MIXED);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t bx = x0 + i * B, by = y0 + j * B;
            // A block reaching past the range stays MIXED and is laid cell by cell below, cut off
            // at x1 and y1.
            if (bx + B > x1 || by + B > y1) continue;
            int kind = ground_class(build, b, bx, by);
            for (int32_t y = by; y < by + B && kind != MIXED; ++y)
                for (int32_t x = bx; x < bx + B; ++x)
                    if (ground_class(build, b, x, y) != kind) {
                        // The break leaves just the row; the outer loop then stops on its own test
                        // for MIXED.
                        kind = MIXED;
                        break;
                    }
            if (kind == -1 && !rim_block_is_flat(build, bx, by)) kind = MIXED;
            block[size_t(i + j * columns)] = kind;
        }
    // Blocks outside the range count as not merged, which is what turns the chunk's edge into fine
    // sides.
    auto merged = [&](int32_t i, int32_t j) {
        return i >= 0 && j >= 0 && i < columns && j < rows && block[size_t(i + j * columns)] != MIXED;
    };
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t bx = x0 + i * B, by = y0 + j * B;
            if (!merged(i, j)) {
                for (int32_t y = by; y < std::min(by + B, y1); ++y)
                    for (int32_t x = bx; x < std::min(bx + B, x1); ++x) build_single_ground_cell(build, b, x, y, batch);
                continue;
            }
            // A side keeps its cell corners on the chunk's edge and against single cells.
            unsigned fine = 0;
            // Same side order as the ring in build_ground_block: north, east, south, west. Two
            // merged blocks both leave their shared side straight and so match. Against single
            // cells a straight side would miss the terrain heights between its ends and open gaps,
            // so it takes the cell corners.
            const int32_t di[4] = {0, 1, 0, -1}, dj[4] = {-1, 0, 1, 0};
            for (int side = 0; side < 4; ++side)
                if (!merged(i + di[side], j + dj[side])) fine |= 1u << side;
            build_ground_block(build, b, block[size_t(i + j * columns)], bx, by, fine, batch);
        }
}
