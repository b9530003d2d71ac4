/*
 * Plans pieces and roofs on the plot's cells and lets the player finish them one log or stone at a
 * time. check_build_placement only marks a cell, at no cost; run_plot_interactions then finds a
 * cell still needing material, and work_on pays for each unit from the village inventory. A solid
 * piece blocks its map cell only once it is finished. A similar search around the player decides
 * whether a finished bed or chest can be used, and unfinished work nearby goes first.
 */
#include "village/village_building.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/world.h"
#include "village/village_events.h"
#include "village/village_tables.h"

namespace {

constexpr float BUILD_REACH = 1.7f;       // world units ahead of the player
constexpr float WORK_RADIUS = 2.0f;       // cells whose centre lies closer get the player's work
constexpr float NEAR_PIECE_RADIUS = 1.45f;  // world units

constexpr Colour WORK_SPARKS = colour_from_bytes(170, 130, 80, 255);

// Takes map columns and rows as they are, with no offset for the plot's corner. Callers check
// on_plot first, because a negative value would turn into a huge index.
size_t build_index(int32_t column, int32_t row) {
    return size_t(column) + size_t(BUILD_GRID_WIDTH) * size_t(row);
}

float distance_to_centre(const WorldState& world, int32_t column, int32_t row) {
    return std::hypot(float(column) + 0.5f - world.player.player_pos.x, float(row) + 0.5f - world.player.player_pos.y);
}

bool piece_finished(const BuildCell& cell) {
    return cell.kind != 0 && cell.progress >= build_piece_cost(cell.kind);
}

// The roof counter is one more than the units laid: 0 is no roof, 1 a planned one, 2 and 3 partly
// built, 4 done.
bool needs_work(const BuildCell& cell) {
    if (cell.kind != 0 && cell.kind < BUILD_PIECES.size() && cell.progress < build_piece_cost(cell.kind)) return true;
    return cell.roof >= 1 && cell.roof <= 3;
}

bool piece_work(const BuildCell& cell) {
    return cell.kind != 0 && cell.kind < BUILD_PIECES.size() && cell.progress < build_piece_cost(cell.kind);
}

void refuse(WorldState& world, const char* text) {
    show_toast(world, text, 3.0f);
    queue_sound(world, SOUND_REFUSE, 0.5f);
}

// The cell the player works on this frame, or none (column −1).
PlotTile find_work_cell(const WorldState& world) {
    const PlotTile target = build_target_tile(world);
    // The cell ahead wins even when another unfinished one is closer, so the player can choose by
    // turning.
    if (on_plot(target.column, target.row) && needs_work(world.village.cells[build_index(target.column, target.row)]))
        return target;
    const int32_t px = cell_of(world.player.player_pos.x), pz = cell_of(world.player.player_pos.y);
    PlotTile best{-1, -1};
    float best_distance = std::numeric_limits<float>::infinity();
    // Two cells each way are enough: a centre three cells over is at least 2.5 away, beyond
    // WORK_RADIUS. 64-bit counters keep the bounds from overflowing.
    for (int64_t row = int64_t(pz) - 2; row <= int64_t(pz) + 2; ++row)
        for (int64_t column = int64_t(px) - 2; column <= int64_t(px) + 2; ++column) {
            if (!on_plot(int32_t(column), int32_t(row))) continue;
            const float d = distance_to_centre(world, int32_t(column), int32_t(row));
            if (!(d < WORK_RADIUS) || !needs_work(world.village.cells[build_index(int32_t(column), int32_t(row))]))
                continue;
            if (d < best_distance) {
                best_distance = d;
                best = PlotTile{int32_t(column), int32_t(row)};
            }
        }
    return best;
}

void work_on(WorldState& world, PlotTile tile, bool interact) {
    BuildCell& cell = world.village.cells[build_index(tile.column, tile.row)];
    const bool on_piece = piece_work(cell);
    const uint8_t row = on_piece ? cell.kind : uint8_t(PIECE_ROOF);
    // Units already in. A roof at 1 gives 0; needs_work has ruled out roof 0, which would wrap
    // here.
    const uint32_t have = on_piece ? cell.progress : uint32_t(cell.roof) - 1;
    const BuildPiece& piece = BUILD_PIECES[row];
    // All logs go in before the first stone: with 2 logs and 1 stone, have 0 and 1 ask for wood, 2
    // for stone.
    const bool wants_log = have < piece.logs;
    const int item = wants_log ? ITEM_WOOD : ITEM_STONE;
    world.prompt = wants_log ? "[E]  Add a log" : "[E]  Add a stone";
    if (!interact) return;

    if (world.village.inv[item] == 0) {
        show_toast(world,
                   "You need " + std::string(VILLAGE_ITEMS[item].name) +
                       " for that. Fell trees or split boulders with the greataxe.",
                   3.0f);
        queue_sound(world, SOUND_REFUSE, 0.5f);
        return;
    }
    bool finished = false;
    if (on_piece) {
        const uint32_t cost = build_piece_cost(row);
        const bool in_frame = cell_of(world.player.player_pos.x) == tile.column &&
                              cell_of(world.player.player_pos.y) == tile.row;
        // The last unit of a solid piece would block the cell under the player. This is refused
        // before anything is paid, so no material is lost.
        if (have + 1 >= cost && piece.solid && in_frame) {
            show_toast(world, "Step out of the frame to finish it.", 3.0f);
            return;
        }
        world.village.inv[item] -= 1;
        cell.progress += 1;
        finished = cell.progress >= cost;
    } else {
        world.village.inv[ITEM_WOOD] -= 1;
        // Read before the increment: the third unit takes roof from 3 to 4.
        finished = cell.roof == 3;
        cell.roof += 1;
    }

    const float cx = float(tile.column) + 0.5f, cz = float(tile.row) + 0.5f;
    spawn_village_sparks(world, cx, cz, 8, WORK_SPARKS, 2.0f);
    queue_sound(world, SOUND_THUD, 0.7f);
    if (!finished) return;
    if (on_piece && piece.solid) {
        // The distance field is rebuilt after the cell is blocked, so that it takes the new piece
        // into account.
        world.map.blocked[cell_index(tile.column, tile.row)] = 1;
        build_distance_field(world.map, world.player.player_pos.x, world.player.player_pos.y);
    }
    show_toast(world, std::string(piece.name) + " built.", 3.0f);
    queue_sound(world, SOUND_REWARD, 0.7f);
}

}  // namespace

PlotTile build_target_tile(const WorldState& world) {
    const PlayerState& p = world.player;
    // Yaw 0 faces higher columns and a quarter turn faces higher rows; player_pos.y is the row
    // axis.
    return PlotTile{cell_of(p.player_pos.x + BUILD_REACH * std::cos(p.yaw)),
                    cell_of(p.player_pos.y + BUILD_REACH * std::sin(p.yaw))};
}

bool on_plot(int32_t column, int32_t row) {
    return column >= PLOT_MIN_COLUMN && column <= PLOT_MAX_COLUMN && row >= PLOT_MIN_ROW && row <= PLOT_MAX_ROW;
}

void check_build_placement(WorldState& world) {
    const PlotTile tile = build_target_tile(world);
    // on_plot is tested first because it guards both the floor lookup here and the cell lookup
    // below.
    if (!on_plot(tile.column, tile.row) || world.map.floor[cell_index(tile.column, tile.row)] == 0) {
        refuse(world, "Build only inside your plot (the staked ground east of the plaza).");
        return;
    }
    BuildCell& cell = world.village.cells[build_index(tile.column, tile.row)];
    const uint8_t piece = world.village.build_piece;
    if (piece == PIECE_ROOF) {
        // The piece beneath may still be unfinished; work_on then completes it before the roof.
        if (cell.roof != 0 || cell.kind == 0 || cell.kind == PIECE_CAMPFIRE) {
            refuse(world, "A roof needs a wall, floor or furniture beneath it.");
            return;
        }
        cell.roof = 1;
    } else if (cell.kind != 0) {
        refuse(world, "Something already stands there. [X] removes it.");
        return;
    } else {
        if (piece == 0 || piece >= BUILD_PIECES.size()) return;  // no such piece is selectable
        cell = BuildCell{piece, 0, 0};
    }
    queue_sound(world, SOUND_CLICK, 0.8f);
}

bool near_built_piece(const WorldState& world, uint8_t kind) {
    const int32_t px = cell_of(world.player.player_pos.x), pz = cell_of(world.player.player_pos.y);
    for (int64_t row = int64_t(pz) - 2; row <= int64_t(pz) + 2; ++row)
        for (int64_t column = int64_t(px) - 2; column <= int64_t(px) + 2; ++column) {
            if (!on_plot(int32_t(column), int32_t(row))) continue;
            const BuildCell& cell = world.village.cells[build_index(int32_t(column), int32_t(row))];
            if (cell.kind == kind && piece_finished(cell) &&
                distance_to_centre(world, int32_t(column), int32_t(row)) < NEAR_PIECE_RADIUS)
                return true;
        }
    return false;
}

void run_plot_interactions(WorldState& world, bool interact) {
    const PlotTile work = find_work_cell(world);
    // Column -1 means no work. Otherwise this takes the whole step, so a bed or chest beside an
    // unfinished piece cannot be used until the work is done or out of range.
    if (work.column >= 0) {
        work_on(world, work, interact);
        return;
    }
    PlayerState& p = world.player;
    if (near_built_piece(world, PIECE_BED)) {
        world.prompt = "[E]  Sleep";
        if (!interact) return;
        p.health = p.max_health;
        p.flasks = p.max_flasks;
        p.stamina = p.max_stamina;
        show_toast(world, "You sleep soundly. Wounds mend; flasks fill.", 4.0f);
        queue_sound(world, SOUND_CHIME, 0.6f);
    } else if (near_built_piece(world, PIECE_STORAGE_CHEST)) {
        world.prompt = "[E]  Open your chest";
        if (!interact) return;
        queue_sound(world, SOUND_REWARD, 0.6f);
        world.action = REQUEST_STORAGE_CHEST;
    }
}
