/*
 * Draws the player's building plot from the village's grid of cells, working out everything afresh
 * on each call and keeping no state. The pass draws the corner stakes, then visits the plot's
 * cells, finding for each its kind, its direction from neighbouring walls, its ground height and
 * its light. A piece's delivered progress becomes a bit mask of finished parts; the drawing code
 * reads the same bits to choose solid shapes in the opaque batch or guides in the glow batch. The
 * two must therefore agree on what each bit means. A preview takes the same path with nothing
 * delivered.
 */
#include "models/village_plot.h"

#include <cmath>

#include "game/depth_map.h"
#include "game/terrain.h"
#include "game/world.h"
#include "mesh/level_geometry.h"
#include "models/village_parts.h"
#include "village/village_tables.h"

namespace {

constexpr Colour GUIDE{0.588f, 0.824f, 1.0f, 0.8f};
constexpr Colour PLOT_WOOD{0.518f, 0.361f, 0.227f};
constexpr float GUIDE_RADIUS = 0.035f;        // world units
constexpr float FLOOR_GUIDE_RADIUS = 0.03f;   // world units
constexpr float RING_INNER = 0.42f, RING_OUTER = 0.5f;  // world units
constexpr uint32_t RING_SEGMENTS = 16;


// The kinds that make a neighbouring cell turn its piece to line up with them; a bed, floor, chest
// or campfire next door has no such effect.
bool wall_like(uint8_t kind) { return kind == PIECE_LOG_WALL || kind == PIECE_DOORWAY || kind == PIECE_STONE_WALL; }

bool in_plot(int32_t column, int32_t row) {
    return column >= PLOT_MIN_COLUMN && column <= PLOT_MAX_COLUMN && row >= PLOT_MIN_ROW && row <= PLOT_MAX_ROW;
}

// Cells are stored row by row. The column needs its own upper check, because a column equal to the
// grid width would land on the first cell of the next row. Rows past the end, and a grid that is
// empty or too short, are caught by the size test. Negative values must be refused before the cast
// to size_t.
const BuildCell* cell_at(const std::vector<BuildCell>& cells, int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= BUILD_GRID_WIDTH) return nullptr;
    const size_t index = size_t(row) * size_t(BUILD_GRID_WIDTH) + size_t(column);
    return index < cells.size() ? &cells[index] : nullptr;
}

bool bit(uint32_t parts, int o) { return (parts >> o) & 1u; }

// One cell being drawn.
struct CellDraw {
    MeshBatch& opaque;
    MeshBatch& glow;
    Vec3 at;       // P' = (x, ground, z)
    WallAxis axis;
    float light;   // light at the cell, without the object pass's extra
    float time;
    int32_t column, row;
    Vec3 right, up;  // camera vectors for the fire's sprites
};

// Uses full light instead of the cell's, so guides look the same by day and in the dark.
void guide(const CellDraw& c, Vec3 from, Vec3 to, float radius = GUIDE_RADIUS) {
    add_cylinder(c.glow, from, to, radius, radius, GUIDE, 1.0f, 0.9f);
}

// A bar from p − half·a to p + half·a: solid in the opaque batch or a guide line.
void bar(const CellDraw& c, bool solid, Vec3 p, Vec3 a, float half, float radius, Colour colour,
         float guide_radius = GUIDE_RADIUS) {
    // The axis must have unit length for `half` to be in world units, as the vectors from
    // plot_wall_axis do.
    if (solid) add_cylinder(c.opaque, p - a * half, p + a * half, radius, radius, colour, c.light, 0.0f);
    else guide(c, p - a * half, p + a * half, guide_radius);
}

Vec3 lift(Vec3 p, float dy) { return {p.x, p.y + dy, p.z}; }

// Draws one piece at one cell. Bits come from plot_solid_parts, so a change to the order or number
// of parts has to be made in both switches. With a cost above zero, progress 0 clears all the bits
// and the piece appears as guides only, which is what the preview relies on.
void draw_piece(const CellDraw& c, uint8_t kind, uint32_t progress) {
    const uint32_t parts = plot_solid_parts(kind, progress);
    const Vec3 P = c.at, a = c.axis.along, n = c.axis.across;
    set_material(c.opaque, SURFACE_PLANKS);
    switch (kind) {
    case PIECE_LOG_WALL:
        // Logs are 0.255 apart but 0.26 thick, so no slit shows between them. The half length of
        // 0.56 carries them 0.06 into the cells on either side, which closes the joints of a run.
        for (int o = 0; o < 8; ++o)
            bar(c, bit(parts, o), lift(P, 0.13f + 0.255f * float(o)), a, 0.56f, 0.13f,
                scale_colour(rgb(0.471f, 0.322f, 0.196f), o % 2 ? 1.0f : 0.9f));
        break;
    case PIECE_DOORWAY:
        for (int k = 0; k < 2; ++k) {
            const Vec3 foot = P + a * (k == 0 ? -0.45f : 0.45f);
            if (bit(parts, k)) add_cylinder(c.opaque, foot, lift(foot, 2.1f), 0.09f, 0.09f, PLOT_WOOD, c.light, 0.0f);
            else guide(c, foot, lift(foot, 2.1f));
        }
        bar(c, bit(parts, 2), lift(P, 2.1f), a, 0.56f, 0.11f, PLOT_WOOD);
        // The door leaf has no guide of its own and appears together with the lintel. Its offset
        // is a fixed world diagonal: 0.2546 · √2 = 0.36 is half its width, so one edge stays at
        // the hinge point and the leaf stands half open at 45 degrees for either wall direction.
        if (bit(parts, 2))
            add_rounded_box(c.opaque, P - a * 0.36f + Vec3{0.2546f, 0.98f, 0.2546f}, {0.2546f, 0.0f, 0.2546f},
                            {0.0f, 0.98f, 0.0f}, {-0.0247f, 0.0f, 0.0247f}, rgb(0.392f, 0.259f, 0.149f), c.light, 0.0f);
        break;
    case PIECE_PLANK_FLOOR:
        // Planks are 0.2 apart and 0.19 wide, leaving a gap of 0.01 between them.
        for (int o = 0; o < 5; ++o) {
            const Vec3 p = P + n * (float(o) * 0.2f - 0.4f);
            if (bit(parts, o))
                add_rounded_box(c.opaque, lift(p, 0.04f), a * 0.5f, {0.0f, 0.035f, 0.0f}, n * 0.095f,
                                scale_colour(rgb(0.588f, 0.424f, 0.259f), o % 2 ? 0.98f : 0.92f), c.light, 0.0f);
            else guide(c, lift(p, 0.05f) - a * 0.5f, lift(p, 0.05f) + a * 0.5f, FLOOR_GUIDE_RADIUS);
        }
        break;
    case PIECE_BED: {
        // The first two feet are at the head end, on the negative `across` side; they become the
        // taller posts, and the pillow lies at that end too.
        const Vec3 feet[4] = {P - n * 0.45f - a * 0.33f, P - n * 0.45f + a * 0.33f, P + n * 0.45f - a * 0.33f,
                              P + n * 0.45f + a * 0.33f};
        for (int k = 0; k < 4; ++k) {
            const Vec3 from = lift(feet[k], 0.02f), to = lift(feet[k], k < 2 ? 0.75f : 0.4f);
            if (bit(parts, k)) add_cylinder(c.opaque, from, to, 0.04f, 0.04f, PLOT_WOOD, c.light, 0.0f);
            else guide(c, from, to);
        }
        if (bit(parts, 4)) {
            add_rounded_box(c.opaque, lift(P, 0.25f), a * 0.34f, {0.0f, 0.06f, 0.0f}, n * 0.46f, PLOT_WOOD, c.light, 0.0f);
            set_material(c.opaque, SURFACE_CLOTH);
            add_rounded_box(c.opaque, lift(P + n * 0.08f, 0.36f), a * 0.32f, {0.0f, 0.06f, 0.0f}, n * 0.36f,
                            rgb(0.588f, 0.157f, 0.180f), c.light, 0.0f);
            add_rounded_box(c.opaque, lift(P - n * 0.34f, 0.37f), a * 0.24f, {0.0f, 0.06f, 0.0f}, n * 0.08f,
                            rgb(0.902f, 0.886f, 0.839f), c.light, 0.0f);
        } else {
            guide(c, lift(P - n * 0.45f, 0.3f), lift(P + n * 0.45f, 0.3f));
        }
        break;
    }
    case PIECE_STORAGE_CHEST:
        // Until bit 3 is set the chest is three loose boards, with a guide where the lid will be.
        // After that the closed box replaces them and bits 0 to 2 no longer matter. The break
        // leaves the switch, so the material is still reset below.
        if (!bit(parts, 3)) {
            for (int o = 0; o < 3; ++o) bar(c, bit(parts, o), lift(P, 0.08f + 0.12f * float(o)), a, 0.38f, 0.06f, PLOT_WOOD);
            guide(c, lift(P, 0.44f) - a * 0.38f, lift(P, 0.44f) + a * 0.38f);
            break;
        }
        add_rounded_box(c.opaque, lift(P, 0.22f), a * 0.38f, {0.0f, 0.22f, 0.0f}, n * 0.26f, rgb(0.392f, 0.243f, 0.141f),
                        c.light, 0.0f);
        add_rounded_box(c.opaque, lift(P, 0.48f), a * 0.4f, {0.0f, 0.05f, 0.0f}, n * 0.28f, rgb(0.431f, 0.275f, 0.157f),
                        c.light, 0.0f);
        if (bit(parts, 4)) {
            set_material(c.opaque, SURFACE_METAL);
            // The bands are 0.005 deeper than the lid on each side and 0.01 higher, so they stand
            // out from its faces.
            for (float side : {-0.25f, 0.25f})
                add_rounded_box(c.opaque, lift(P + a * side, 0.27f), a * 0.03f, {0.0f, 0.27f, 0.0f}, n * 0.285f,
                                rgb(0.667f, 0.510f, 0.275f), c.light, 0.1f);
        }
        break;
    case PIECE_CAMPFIRE: {
        const Colour log = rgb(0.353f, 0.235f, 0.141f);
        // The second log is the first one turned 2.1 radians about the cell's centre. Both use
        // world directions, so a campfire ignores the wall axis.
        const Vec3 ends[2][2] = {{{P.x + 0.32f, P.y + 0.05f, P.z}, {P.x - 0.1f, P.y + 0.28f, P.z}},
                                 {{P.x - 0.1616f, P.y + 0.05f, P.z + 0.2762f}, {P.x + 0.0505f, P.y + 0.28f, P.z - 0.0863f}}};
        for (int k = 0; k < 2; ++k) {
            if (bit(parts, k)) add_cylinder(c.opaque, ends[k][0], ends[k][1], 0.05f, 0.05f, log, c.light, 0.0f);
            else guide(c, ends[k][0], ends[k][1]);
        }
        set_material(c.opaque, SURFACE_BARK);
        for (int k = 0; k < 9; ++k) {
            const float angle = FULL_TURN * float(k) / 9.0f;
            const Vec3 stone{P.x + 0.42f * std::cos(angle), P.y + 0.06f, P.z + 0.42f * std::sin(angle)};
            // Stones use bits 2 to 10. A missing one is shown as a small glowing ball, since a
            // guide line would not suit a round part.
            if (bit(parts, 2 + k)) add_sphere(c.opaque, stone, 0.1f, rgb(0.471f, 0.463f, 0.439f), c.light, 0.0f);
            else add_sphere(c.glow, stone, 0.04f, GUIDE, 1.0f, 0.6f);
        }
        if (bit(parts, 11)) {
            // Mixing row and column into the number gives adjacent campfires different phases, so
            // they do not flicker in step.
            const float f = fire_flicker(c.time, float(c.row + 7 * c.column));
            add_fire_sprites(c.glow, lift(P, 0.24f), lift(P, 0.22f), lift(P, 0.18f), 0.2f, f, c.right, c.up);
        }
        break;
    }
    case PIECE_STONE_WALL:
        set_material(c.opaque, SURFACE_BARK);
        for (int o = 0; o < 4; ++o) {
            const Vec3 course = lift(P, 0.26f + 0.52f * float(o));
            if (bit(parts, o)) {
                // Odd courses shift by 0.08, so the joint between the two blocks moves from −0.04
                // to +0.04 and does not run straight up the wall.
                const float e = o % 2 ? 0.08f : 0.0f;
                add_rounded_box(c.opaque, course + a * (e - 0.29f), a * 0.24f, {0.0f, 0.25f, 0.0f}, n * 0.22f,
                                rgb(0.418f, 0.412f, 0.399f), c.light, 0.0f);
                add_rounded_box(c.opaque, course + a * (e + 0.21f), a * 0.24f, {0.0f, 0.25f, 0.0f}, n * 0.22f,
                                rgb(0.500f, 0.492f, 0.477f), c.light, 0.0f);
            } else {
                guide(c, course - a * 0.5f, course + a * 0.5f);
            }
        }
        break;
    default:
        break;  // the Roof lives in the roof byte; nothing stands in the cell
    }
    // The cases above leave by break, so they all pass here and the next cell starts from the
    // plain material.
    set_material(c.opaque, SURFACE_PLAIN);
}

}  // namespace

// Both the drawing and the neighbour test go through here, so a cell with an unknown kind neither
// draws a piece nor turns the one beside it.
uint8_t plot_cell_kind(const std::vector<BuildCell>& cells, int32_t column, int32_t row) {
    const BuildCell* cell = cell_at(cells, column, row);
    if (!cell || cell->kind >= BUILD_PIECES.size()) return PIECE_NONE;
    return cell->kind;
}

// Looks only at the neighbours and not at the cell's own kind, so a preview in an empty cell
// already faces the way the finished piece will. Walls on both axes, as at a corner, keep the
// default direction along x.
WallAxis plot_wall_axis(const std::vector<BuildCell>& cells, int32_t column, int32_t row) {
    auto wall = [&](int32_t c, int32_t r) { return wall_like(plot_cell_kind(cells, c, r)); };
    float d0 = 0.0f, d1 = 1.0f;
    // The limits keep the test inside the plot: a wall in a grid cell just beyond its edge does
    // not turn a piece.
    const bool beside = (column >= PLOT_MIN_COLUMN + 1 && wall(column - 1, row)) ||
                        (column <= PLOT_MAX_COLUMN - 1 && wall(column + 1, row));
    const bool above_below = (row >= PLOT_MIN_ROW + 1 && wall(column, row - 1)) ||
                             (row <= PLOT_MAX_ROW - 1 && wall(column, row + 1));
    if (!beside && above_below) d0 = 1.0f, d1 = 0.0f;
    // Normally along is (1, 0, 0) and across is (0, 0, 1); the swap exchanges the two.
    return {{d1, 0.0f, d0}, {d0, 0.0f, d1}};
}

// At yaw 0 a player at (80.5, 50.5) points at x = 82.2, which is column 82, row 50. The tile may
// lie outside the plot, so callers have to check.
PlotTile plot_target_tile(float player_x, float player_z, float yaw) {
    return {cell_of(player_x + 1.7f * std::cos(yaw)), cell_of(player_z + 1.7f * std::sin(yaw))};
}

// Compares by cross-multiplying whole numbers, which avoids rounding: part o of n is done once n ·
// p reaches (o + 1) · T. For a log wall costing 6, one delivery gives 8 ≥ 6 and so one log, and
// three give 24 ≥ 24 and so four. Progress above the cost simply leaves all the piece's bits set.
uint32_t plot_solid_parts(uint8_t kind, uint32_t p) {
    const uint32_t T = build_piece_cost(kind);
    uint32_t parts = 0;
    auto set = [&](int o, bool solid) { if (solid) parts |= 1u << o; };
    switch (kind) {
    case PIECE_LOG_WALL:
        for (uint32_t o = 0; o < 8; ++o) set(int(o), 8 * p >= (o + 1) * T);
        break;
    case PIECE_DOORWAY:
        set(0, 3 * p >= T);
        set(1, 3 * p >= 2 * T);
        set(2, p >= T);
        break;
    case PIECE_PLANK_FLOOR:
        for (uint32_t o = 0; o < 5; ++o) set(int(o), 5 * p >= (o + 1) * T);
        break;
    case PIECE_BED:
        // For a cost of 10 the feet turn solid at 2, 4, 6 and 8, and the frame with its bedding at
        // 10.
        for (uint32_t k = 1; k <= 4; ++k) set(int(k - 1), 5 * p >= k * T);
        set(4, p >= T);
        break;
    case PIECE_STORAGE_CHEST:
        for (uint32_t k = 1; k <= 3; ++k) set(int(k - 1), 5 * p >= k * T);
        set(3, 5 * p >= 4 * T);
        set(4, p >= T);
        break;
    case PIECE_CAMPFIRE:
        set(0, 5 * p >= T);
        set(1, 5 * p >= 2 * T);
        // The whole-number division k / 3 releases the stones in threes, at three, four and five
        // fifths of the cost, so the last three arrive together with the fire.
        for (uint32_t k = 0; k < 9; ++k) set(int(2 + k), 5 * p >= (3 + k / 3) * T);
        set(11, p >= T);
        break;
    case PIECE_STONE_WALL:
        for (uint32_t o = 0; o < 4; ++o) set(int(o), 4 * p >= (o + 1) * T);
        break;
    default:
        break;
    }
    return parts;
}

void draw_build_plot(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                     float camera_x, float camera_z, float time, Vec3 camera_right, Vec3 camera_up) {
    const float dx = PLOT_CENTRE_X - camera_x, dz = PLOT_CENTRE_Z - camera_z;
    // Written as a negated test so that a distance that is not a number also skips the pass.
    if (!(std::sqrt(dx * dx + dz * dz) < 48.0f)) return;
    const DepthMap& map = world.map;
    const std::vector<BuildCell>& cells = world.village.cells;

    constexpr float STAKES[4][2] = {{77.0f, 45.0f}, {89.0f, 45.0f}, {77.0f, 56.0f}, {89.0f, 56.0f}};
    for (const auto& s : STAKES) {
        const float x = s[0], z = s[1];
        const float g = ground_height(map, x, z), light = light_at(map, level.lights, x, z);
        // Set again for each stake, because the flag of the one before left the batch on cloth.
        set_material(opaque, SURFACE_PLANKS);
        add_cylinder(opaque, {x, g - 0.1f, z}, {x, g + 0.75f, z}, 0.05f, 0.035f, rgb(0.471f, 0.337f, 0.204f), light,
                     0.0f);
        set_material(opaque, SURFACE_CLOTH);
        add_rounded_box(opaque, {x + 0.12f, g + 0.68f, z}, {0.12f, 0.0f, 0.0f}, {0.0f, 0.06f, 0.0f}, {0.0f, 0.0f, 0.01f},
                        rgb(0.863f, 0.235f, 0.196f), light, 0.0f);
    }
    set_material(opaque, SURFACE_PLAIN);

    const bool building = world.village.build_mode == 1;
    // The player's position is a flat pair whose y is the world's z. Outside building mode the
    // target stays at (0, 0), which has no effect because its uses below also test `building`.
    const PlotTile target = building ? plot_target_tile(world.player.player_pos.x, world.player.player_pos.y, world.player.yaw) : PlotTile{};
    // A selection beyond the last piece (from a damaged save) previews nothing.
    const uint8_t selected =
        world.village.build_piece < BUILD_PIECES.size() ? world.village.build_piece : uint8_t(PIECE_NONE);

    for (int32_t row = PLOT_MIN_ROW; row <= PLOT_MAX_ROW; ++row) {
        for (int32_t column = PLOT_MIN_COLUMN; column <= PLOT_MAX_COLUMN; ++column) {
            const BuildCell* cell = cell_at(cells, column, row);
            const uint8_t kind = plot_cell_kind(cells, column, row);
            const uint8_t roof = cell ? cell->roof : 0;
            const bool targeted = building && column == target.column && row == target.row;
            // A piece can be previewed only in a cell with no piece, even if a roof is already
            // there; a roof only over a piece and where there is none yet. The two can never both
            // be true.
            const bool piece_preview = targeted && selected != PIECE_ROOF && selected != PIECE_NONE && kind == 0;
            const bool roof_preview = targeted && selected == PIECE_ROOF && roof == 0 && kind != 0;
            // Skips empty cells before the ground, light and neighbour lookups are made.
            if (kind == 0 && roof == 0 && !piece_preview && !roof_preview) continue;

            const float x = float(column) + 0.5f, z = float(row) + 0.5f;
            const float y = ground_height(map, x, z);
            const CellDraw c{opaque, glow, {x, y, z}, plot_wall_axis(cells, column, row), light_at(map, level.lights, x, z),
                             time, column, row, camera_right, camera_up};
            if (piece_preview) draw_piece(c, selected, 0);
            else draw_piece(c, kind, cell ? cell->progress : 0);

            // The roof byte is one more than the number of solid planks: 1 means placed with all
            // three still guides, 2 makes the first solid and 4 all of them. A preview is
            // therefore drawn as 1.
            const uint32_t r = roof_preview ? 1u : roof;
            if (r != 0) {
                // Each pair is height and z offset. Roof planks run along x whatever the cell's
                // wall axis.
                const float plank[3][2] = {{2.25f, -0.34f}, {2.2f, 0.0f}, {2.25f, 0.34f}};
                set_material(opaque, SURFACE_PLANKS);
                for (uint32_t k = 1; k <= 3; ++k) {
                    const Vec3 centre{x, y + plank[k - 1][0], z + plank[k - 1][1]};
                    if (r >= k + 1)
                        add_rounded_box(opaque, centre, {0.56f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.18f},
                                        rgb(0.471f, 0.337f, 0.220f), c.light, 0.0f);
                    else
                        guide(c, centre - Vec3{0.5f, 0.0f, 0.0f}, centre + Vec3{0.5f, 0.0f, 0.0f});
                }
                set_material(opaque, SURFACE_PLAIN);
            }
            if (piece_preview || roof_preview)
                add_ring(glow, {x, y + 0.04f, z}, RING_INNER, RING_OUTER, rgb(0.549f, 0.863f, 1.0f, 0.6f), RING_SEGMENTS);
        }
    }
    // The loop above never reaches a target outside the plot, so its red ring is drawn here. A
    // target inside that cannot take the selected piece gets no ring at all.
    if (building && !in_plot(target.column, target.row)) {
        const float x = float(target.column) + 0.5f, z = float(target.row) + 0.5f;
        add_ring(glow, {x, ground_height(map, x, z) + 0.04f, z}, RING_INNER, RING_OUTER, rgb(1.0f, 0.353f, 0.314f, 0.6f),
                 RING_SEGMENTS);
    }
    set_material(opaque, SURFACE_PLAIN);
}
