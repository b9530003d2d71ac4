/*
 * Turns one open cell into floor, ceiling, walls and decoration. build_indoor_cell lays the two
 * slabs, then visits the sides and puts a wall, a skirting and perhaps a window where the
 * neighbour is rock; outside the tavern it goes on to stalactites, a ceiling beam and clutter.
 * What appears follows from remainders of the cell's hash and from its position, so no random
 * state is kept. The helpers write to one batch and reset what they changed before returning.
 */
#include "mesh/indoor_cells.h"

#include <cmath>

#include "mesh/primitives.h"

namespace {

constexpr Vec3 DOWN{0.0f, -1.0f, 0.0f};

Colour stalactite_colour(uint32_t row) {
    switch (row) {
        case 0: return colour_from_bytes(104, 93, 111);
        case 1: return colour_from_bytes(84, 112, 113);
        default: return colour_from_bytes(139, 84, 64);
    }
}

bool side_is_wall(const DepthMap& map, int32_t x, int32_t y) {
    return floor_at(map, x, y) == 0;  // out of the grid reads 0 too
}

Vec3 raised(Vec3 p, float h) { return {p.x, p.y + h, p.z}; }

// A point on the ground plane at (x, z) raised to height y.
Vec3 at_height(Vec3 p, float y) { return {p.x, y, p.z}; }

// Unit vector at `angle` radians in the ground plane, and its quarter turn.

void build_window(MeshBatch& batch, Vec3 a, Vec3 b, Vec3 n, float la, Colour wall, uint32_t h) {
    // The frame stands 0.027 in front of the wall along n, which points into the cell. The pane
    // goes a further 0.023 out, to 0.05, and so sits 0.017 behind the front of the jambs at 0.067.
    // Set flush, it would share the wall's plane and flicker.
    Vec3 m = (a + b) * 0.5f + n * 0.027f;
    float y0 = (a.y + b.y) * 0.5f;
    Vec3 t = normalize_or_zero(b - a);
    Colour frame = scale_colour(wall, 0.74f);

    batch.material = SURFACE_BARK;
    // Box axes are half sizes: centre 1.19 with half height 0.69 makes each jamb run from 0.50 to
    // 1.88 above the floor.
    for (float side : {-1.0f, 1.0f})
        add_rounded_box(batch, at_height(m + t * (0.32f * side), y0 + 1.19f), t * 0.075f, {0, 0.69f, 0},
                        n * 0.04f, frame, la, 0.0f);
    add_rounded_box(batch, at_height(m, y0 + 0.72f), t * 0.39f, {0, 0.055f, 0}, n * 0.095f, frame, la, 0.0f);
    Vec3 apex = at_height(m, y0 + 2.03f);
    for (float side : {-1.0f, 1.0f}) {
        Vec3 top = at_height(m + t * (0.32f * side), y0 + 1.67f);
        Vec3 half = (apex - top) * 0.5f;
        Vec3 perpendicular = normalize_or_zero(cross(half, n));  // in the wall plane
        add_rounded_box(batch, (top + apex) * 0.5f, half, perpendicular * 0.054f, n * 0.044f, frame, la, 0.0f);
    }
    batch.material = SURFACE_PLAIN;

    Vec3 c = at_height(m + n * 0.023f, y0 + 1.34f);
    Vec3 tip_top = c + Vec3{0, 0.55f, 0};
    Vec3 tip_plus = c + t * 0.22f;
    Vec3 tip_bottom = c - Vec3{0, 0.44f, 0};
    Vec3 tip_minus = c - t * 0.22f;
    // Four triangles round c form a kite, and the offsets give each a different colour: h % 4 == 1
    // picks 1, 2, 3, 0. For h == 0 the unsigned h - 1 wraps to a value whose remainder is 3, so
    // the index stays in range.
    add_triangle(batch, c, tip_top, tip_plus, window_glass_colour(h % 4), la, 0.1f, n);
    add_triangle(batch, c, tip_plus, tip_bottom, window_glass_colour((h + 1) % 4), la, 0.1f, n);
    add_triangle(batch, c, tip_bottom, tip_minus, window_glass_colour((h % 4) ^ 2u), la, 0.1f, n);
    add_triangle(batch, c, tip_minus, tip_top, window_glass_colour((h - 1) % 4), la, 0.1f, n);
}

void build_stalactites(const LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    if (map.rooms.empty() || is_arena(map) || cell.hash % 37 != 5) return;
    int32_t x = cell.x;
    int32_t y = cell.y;
    bool inside = false;
    for (const Room& room : map.rooms) {
        // Strict bounds leave out the outermost ring of the room: with room.x 10 and w 6 only x 11
        // to 14 pass. A room two cells wide or less gets none.
        if (room.x < x && x < room.x + room.w - 1 && room.y < y && y < room.y + room.h - 1) {
            inside = true;
            break;
        }
    }
    if (!inside) return;  // corridors get none
    struct Cone {
        float dx, dz;
        LathePoint profile[3];
    };
    // Each profile point is a radius and a distance along DOWN, so the tip comes last; dx and dz
    // are offsets within the cell.
    static constexpr Cone CONES[3] = {
        {0.5f, 0.5f, {{0.23f, 0.0f}, {0.1265f, 0.29f}, {0.001f, 0.58f}}},
        {0.74f, 0.36f, {{0.13f, 0.0f}, {0.0715f, 0.18f}, {0.001f, 0.36f}}},
        {0.22f, 0.58f, {{0.14f, 0.0f}, {0.077f, 0.21f}, {0.001f, 0.42f}}},
    };
    Colour colour = stalactite_colour(build.biome % 3);
    batch.material = SURFACE_STRATIFIED_ROCK;
    // The cones start 0.04 above the ceiling so that their bases are hidden in it.
    for (const Cone& cone : CONES)
        add_lathe(batch, {x + cone.dx, build.wall_height + 0.04f, y + cone.dz}, DOWN, cone.profile, colour,
                  0.49f, 0.0f);
    batch.material = SURFACE_PLAIN;
}

void build_clutter(const LevelBuild& build, const LevelCell& cell, float L, MeshBatch& batch) {
    uint32_t h = cell.hash;
    // Values 0 and 1 give rubble, 2 bones and 3 the biome's own piece, so about 4 cells in 29 have
    // clutter.
    uint32_t k = h % 29;
    if (k > 3) return;
    // The offset runs from -0.25 to 0.24 about the cell's centre, which keeps the clutter near the
    // middle. A hash of 29 gives 0.54 in x and 0.25 in z; the shift by 6 draws z from other bits.
    Vec3 p{cell.x + 0.5f + static_cast<float>(h % 50) / 100.0f - 0.25f, 0.0f,
           cell.y + 0.5f + static_cast<float>((h >> 6) % 50) / 100.0f - 0.25f};
    float fh = static_cast<float>(h);  // the hash read as an angle, radians
    const Colour wall = build.palette.wall;
    uint32_t row = build.biome % 3;

    if (k == 0 || k == 1) {  // rubble
        static constexpr float SIZE[4] = {0.09f, 0.078f, 0.066f, 0.054f};
        static constexpr float SHADE[4] = {0.75f, 0.81f, 0.87f, 0.93f};
        for (int i = 0; i < 4; ++i) {
            float angle = fh + 1.9f * static_cast<float>(i);
            // Each further stone is smaller, lighter and 0.012 higher; the first, centred at 0.04
            // with half height 0.045, dips slightly below height 0.
            Vec3 centre = at_height(p + along(angle) * 0.16f, 0.04f + 0.012f * static_cast<float>(i));
            add_rounded_box(batch, centre, along(angle) * SIZE[i], {0, 0.045f, 0}, across(angle) * 0.06f,
                            scale_colour(wall, SHADE[i]), L, 0.0f);
        }
        return;
    }
    if (k == 2) {  // bones and a skull
        for (int i = 0; i < 3; ++i) {
            float angle = 0.7f * fh + 2.3f * static_cast<float>(i);
            add_rounded_box(batch, at_height(p + along(angle) * 0.1f, 0.025f), along(angle) * 0.14f,
                            {0, 0.018f, 0}, across(angle) * 0.018f, colour_from_bytes(214, 208, 190), L, 0.0f);
        }
        add_rounded_box(batch, at_height(p, 0.06f), along(fh) * 0.06f, {0, 0.055f, 0}, across(fh) * 0.05f,
                        colour_from_bytes(224, 218, 200), L, 0.0f);
        return;
    }

    // The batch goes on to other cells, so a detail changed for the round pieces has to be
    // restored.
    uint64_t saved_detail = batch.detail;
    if (row == 0) {  // three candles
        static constexpr float HEIGHT[3] = {0.10f, 0.15f, 0.20f};
        batch.detail = 12;
        for (int i = 0; i < 3; ++i) {
            float s = HEIGHT[i];
            Vec3 foot = p + along(fh + 2.2f * static_cast<float>(i)) * 0.09f;
            const LathePoint flame[2] = {{0.014f, 0.0f}, {0.001f, 0.05f}};
            Colour wax_colour = colour_from_bytes(232, 226, 208);
            add_capped_lathe(batch, foot, WORLD_UP, {0.028f, 0.0f}, {0.024f, s}, wax_colour, L + 0.4f, 0.3f);
            add_lathe(batch, raised(foot, s), WORLD_UP, flame, colour_from_bytes(255, 200, 90), 1.0f, 1.0f);
        }
        batch.detail = saved_detail;
    } else if (row == 1) {  // glowing shards
        static constexpr float HEIGHT[3] = {0.3f, 0.43f, 0.56f};
        batch.detail = 12;
        batch.material = SURFACE_GLOWING_VEINS;
        for (int i = 0; i < 3; ++i) {
            Vec3 foot = p + along(fh + 2.2f * static_cast<float>(i)) * 0.1f;
            const LathePoint shard[2] = {{0.07f, 0.0f}, {0.001f, HEIGHT[i]}};
            add_lathe(batch, foot, WORLD_UP, shard, colour_from_bytes(40, 220, 210), 1.0f, 0.5f);
        }
        batch.material = SURFACE_PLAIN;
        batch.detail = saved_detail;
    } else {  // an ember on a stone
        add_rounded_box(batch, at_height(p, 0.07f), along(fh) * 0.14f, {0, 0.07f, 0}, across(fh) * 0.11f,
                        colour_from_bytes(40, 30, 30), L, 0.0f);
        add_rounded_box(batch, at_height(p, 0.15f), along(fh) * 0.05f, {0, 0.02f, 0}, across(fh) * 0.04f,
                        colour_from_bytes(255, 110, 30), 1.0f, 0.9f);
    }
}

}  // namespace

Colour window_glass_colour(uint32_t index) {
    switch (index % 4) {
        case 0: return colour_from_bytes(60, 72, 149);
        case 1: return colour_from_bytes(110, 48, 96);
        case 2: return colour_from_bytes(41, 89, 91);
        default: return colour_from_bytes(49, 53, 114);
    }
}

void build_indoor_cell(LevelBuild& build, const LevelCell& cell, MeshBatch& batch) {
    const DepthMap& map = build.map;
    const LevelPalette& palette = build.palette;
    const float H = build.wall_height;
    const auto& c = cell.corner;
    const auto& l = cell.light;
    bool interior = is_tavern_interior(map);

    add_quad(batch, c[0], c[1], c[2], c[3], palette.floor, {l[0], l[1], l[2], l[3]}, 0.0f, WORLD_UP,
             SURFACE_FLAGSTONES);
    add_quad(batch, raised(c[0], H), raised(c[1], H), raised(c[2], H), raised(c[3], H), palette.ceiling,
             {0.5f * l[0], 0.5f * l[1], 0.5f * l[2], 0.5f * l[3]}, 0.0f, DOWN, SURFACE_FLAGSTONES);

    Colour skirting_front = scale_colour(palette.wall, 0.7f);
    Colour skirting_top = scale_colour(palette.wall, 0.9f);
    for (const CellSide& side : CELL_SIDES) {
        if (!side_is_wall(map, cell.x + side.dx, cell.y + side.dy)) continue;
        Vec3 a = c[side.a];
        Vec3 b = c[side.b];
        float la = l[side.a];
        float lb = l[side.b];
        // side.dx and side.dy point out to the neighbour, so their negation faces the wall into
        // this cell.
        Vec3 n{static_cast<float>(-side.dx), 0.0f, static_cast<float>(-side.dy)};
        add_quad(batch, a, b, raised(b, H), raised(a, H), palette.wall, {la, lb, 0.8f * lb, 0.8f * la}, 0.0f, n,
                 SURFACE_MASONRY);
        // The skirting's front stands 0.04 off the wall and is 0.22 high; the second quad bridges
        // that gap on top, or one could look down behind it.
        Vec3 fa = a + n * 0.04f;
        Vec3 fb = b + n * 0.04f;
        add_quad(batch, fa, fb, raised(fb, 0.22f), raised(fa, 0.22f), skirting_front, {la, lb, lb, la}, 0.0f, n,
                 SURFACE_PLAIN);
        add_quad(batch, raised(a, 0.22f), raised(b, 0.22f), raised(fb, 0.22f), raised(fa, 0.22f), skirting_top,
                 {la, lb, lb, la}, 0.0f, WORLD_UP, SURFACE_PLAIN);
        // The hash belongs to the cell, not the side, so a chosen cell gets a window in each of
        // its walls.
        if (cell.hash % 5 == 0 && !interior) build_window(batch, a, b, n, la, palette.wall, cell.hash);
    }
    if (interior) return;  // the tavern's furniture comes from the tavern interior

    float L = (l[0] + l[1] + l[2] + l[3]) / 4.0f;
    build_stalactites(build, cell, batch);
    // Beams follow every fourth column. Each piece is a full cell long in z, so pieces in
    // successive open cells join up; centred 0.09 below H with half height 0.09, its top is level
    // with H.
    if (cell.x % 4 == 0) {
        batch.material = SURFACE_PLANKS;
        add_rounded_box(batch, {cell.x + 0.5f, H - 0.09f, cell.y + 0.5f}, {0.09f, 0, 0}, {0, 0.09f, 0},
                        {0, 0, 0.5f}, colour_from_bytes(96, 66, 40), 0.6f * L, 0.0f);
        batch.material = SURFACE_PLAIN;
    }
    build_clutter(build, cell, L, batch);
}
