/*
 * Writes the village as lines of key=value and reads them back into a world. format_village
 * depends on where the player is: at home it saves the souls and pack of the moment, and away
 * those held at departure. load_village reads leniently, clamping or skipping bad values item by
 * item rather than refusing the whole text. Build cells change their numbering on the way, because
 * the saved frame is narrower than the grid in memory.
 */
#include "village/village_save.h"

#include <algorithm>
#include <array>
#include <vector>

#include "game/world.h"
#include "village/kv_text.h"
#include "game/village_state.h"
#include "village/village_tables.h"

namespace {

constexpr int WEAPON_SLOTS = WEAPON_SLOT_COUNT;

// Widens the bytes to 32 bits, the element type handed to join_u32_list.
template <size_t N>
std::string join_bytes(const std::array<uint8_t, N>& bytes) {
    std::array<uint32_t, N> values{};
    std::copy(bytes.begin(), bytes.end(), values.begin());
    return join_u32_list(values);
}

// Build cells are saved in a frame 120 cells wide.
uint32_t saved_pos_of_index(uint32_t index) { return index - 72 * (index / 192); }
// The inverse of the function above, for columns below 120. Column 78 of row 47 is index 9102 in
// rows of 192 and is saved as 9102 - 72 × 47 = 5718; back again, 5718 / 120 = 47 and 5718 + 3384 =
// 9102. A column of 120 or more would come back in the next row.
uint32_t index_of_saved_pos(uint32_t pos) { return pos + 72 * (pos / 120); }

bool cell_on_plot(int32_t column, int32_t row) {
    return column >= PLOT_MIN_COLUMN && column <= PLOT_MAX_COLUMN && row >= PLOT_MIN_ROW && row <= PLOT_MAX_ROW;
}

std::string format_felled(const std::vector<FelledSpot>& felled) {
    std::string out;
    for (size_t i = 0; i < felled.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(felled[i].x);
        out += ':';
        out += std::to_string(felled[i].y);
    }
    return out;
}

// Lists only cells that hold something, as pos:kind:progress:roof. A roof over an empty cell
// counts, so both bytes are tested.
std::string format_cells(const std::vector<BuildCell>& cells) {
    std::string out;
    for (uint32_t index = 0; index < cells.size(); ++index) {
        const BuildCell& cell = cells[index];
        if (cell.kind == 0 && cell.roof == 0) continue;
        // Tests the text and not the index, since empty cells before the first item are skipped.
        if (!out.empty()) out += ',';
        out += std::to_string(saved_pos_of_index(index));
        out += ':';
        out += std::to_string(cell.kind);
        out += ':';
        out += std::to_string(cell.progress);
        out += ':';
        out += std::to_string(cell.roof);
    }
    return out;
}

// Replaces the first slots of `slots` with the numbers of a list, item i into
// slot i. A slot whose item is not a number, and the slots past the list's
// end, keep their value: a bad item never shifts the later ones.
template <typename T, size_t N>
void read_slots(std::string_view text, std::string_view key, std::array<T, N>& slots, uint32_t cap) {
    std::vector<std::optional<uint32_t>> values = read_kv_u32_slots(text, key, N);
    // The cap is applied before the cast to the slot's type, so a large number ends at the cap
    // instead of losing its upper bits first.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) slots[i] = static_cast<T>(std::min(*values[i], cap));
}

// Replaces the whole list, and stops at FELLED_MAX spots or as soon as no further pair can be
// read.
void read_felled(std::string_view text, std::vector<FelledSpot>& felled) {
    felled.clear();
    std::string value = read_kv_value(text, "felled");
    TextPieces pieces{value, ','};
    while (felled.size() < FELLED_MAX) {
        std::optional<std::pair<int32_t, int32_t>> pair = parse_pair_list(pieces);
        if (!pair) break;
        felled.push_back({pair->first, pair->second});
    }
}

// One cell item pos:kind:progress:roof; parts that are not numbers are left out.
void read_cell_item(std::string_view item, std::vector<BuildCell>& cells) {
    std::array<uint32_t, 4> parts{};
    size_t count = 0;
    TextPieces pieces{item, ':'};
    while (std::optional<uint32_t> n = parse_list_u32(pieces)) {
        if (count == parts.size()) return;  // more than four numbers
        parts[count++] = *n;
    }
    // An item counts only with exactly four numbers; otherwise its cell stays empty.
    if (count != parts.size()) return;
    const uint32_t pos = parts[0], kind = parts[1];
    // Both bounds come before any use: pos becomes an index into cells, and kind is used to look
    // up a piece's cost.
    if (pos >= SAVED_CELL_POS_LIMIT || kind >= BUILD_PIECES.size()) return;
    // Only cells on the plot come back: nothing is ever built off it. The Roof
    // is never a cell's kind; an item of kind 0 keeps its roof byte (a roof
    // planned over an empty cell).
    if (kind == PIECE_ROOF) return;
    const uint32_t index = index_of_saved_pos(pos);
    if (!cell_on_plot(int32_t(index % BUILD_GRID_WIDTH), int32_t(index / BUILD_GRID_WIDTH))) return;
    BuildCell& cell = cells[index];
    cell.kind = static_cast<uint8_t>(kind);
    // Cut to a byte first and then held at the piece's cost: 260 is read as 4. The cost is that of
    // the kind set just above, so the two lines must keep their order.
    cell.progress = static_cast<uint8_t>(std::min(parts[2] % 256, build_piece_cost(cell.kind)));
    cell.roof = static_cast<uint8_t>(std::min<uint32_t>(parts[3] % 256, ROOF_FINISHED));
    // A campfire never carries a roof.
    if (cell.kind == PIECE_CAMPFIRE) cell.roof = 0;
}

// The grid is emptied and given its full size first, which read_cell_item relies on when it
// indexes. Cells that the text does not name end up empty, and of two items for one cell the later
// wins.
void read_cells(std::string_view text, std::vector<BuildCell>& cells) {
    cells.assign(BUILD_GRID_CELLS, BuildCell{});
    std::string value = read_kv_value(text, "cells");
    TextPieces items{value, ','};
    while (std::optional<std::string_view> item = next_piece(items)) read_cell_item(*item, cells);
}

}  // namespace

// The same keys, in the same order, as the lines format_village writes. A new line there needs its
// key here and a larger array size.
const std::array<std::string_view, 18> VILLAGE_BLOCK_KEYS = {
    "v",     "souls",    "bulbs",  "weapon", "owned",   "forge",  "imbue",  "inv",    "stash",
    "quest", "q_active", "q_prog", "letter", "letters", "felled", "cells", "guards", "brew",
};

bool is_village_block_key(std::string_view key) {
    return std::find(VILLAGE_BLOCK_KEYS.begin(), VILLAGE_BLOCK_KEYS.end(), key) != VILLAGE_BLOCK_KEYS.end();
}

std::string format_village(const WorldState& world) {
    const VillageState& village = world.village;
    const bool home = world.in_village != 0;
    // Away from home, what has been gained or spent since leaving stays out of the save. Bulbs,
    // weapons and their levels are written as they are now in either case.
    const uint32_t souls = home ? world.player.souls : village.souls_at_departure;
    const auto& inv = home ? village.inv : village.inv_at_departure;

    std::string out;
    auto line = [&out](std::string_view key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += '\n';
    };
    line("v", "1");
    line("souls", std::to_string(souls));
    line("bulbs", std::to_string(world.player.bulbs));
    line("weapon", std::to_string(world.player.weapon));
    line("owned", join_bytes(world.player.owned));
    line("forge", join_bytes(world.player.forge));
    line("imbue", join_bytes(world.player.imbue));
    line("inv", join_u32_list(inv));
    line("stash", join_u32_list(village.stash));
    line("quest", std::to_string(village.quest));
    line("q_active", village.q_active ? "1" : "0");
    line("q_prog", std::to_string(village.q_prog));
    // letter keeps its old recipient after a delivery, so the flag decides whether it is saved.
    line("letter", std::to_string(village.letter_held ? uint32_t(village.letter) : LETTER_NONE_SAVED));
    line("letters", std::to_string(village.letters));
    line("felled", format_felled(village.felled));
    line("cells", format_cells(village.cells));
    line("guards", std::to_string(village.guards));
    line("brew", std::to_string(world.player.brew & 15));
    return out;
}

// With full unset, the player's souls, bulbs, weapon in hand and brew stay as they are; the pack,
// stash, weapon levels, ownership and village are read either way.
void load_village(WorldState& world, std::string_view text, bool full) {
    VillageState& village = world.village;
    const uint32_t no_cap = UINT32_MAX;

    read_slots(text, "inv", village.inv, no_cap);
    read_slots(text, "stash", village.stash, no_cap);
    read_slots(text, "forge", world.player.forge, MAX_WEAPON_LEVEL);
    read_slots(text, "imbue", world.player.imbue, MAX_WEAPON_LEVEL);
    // Reading never takes a weapon away: only non-zero flags count.
    std::vector<std::optional<uint32_t>> owned = read_kv_u32_slots(text, "owned", WEAPON_SLOTS);
    for (size_t i = 0; i < owned.size(); ++i)
        if (owned[i].value_or(0) != 0) world.player.owned[i] = 1;

    if (full) {
        world.player.souls = read_kv_u32(text, "souls");
        world.player.bulbs = read_kv_u32(text, "bulbs");
        // Held to the last slot so that it can index owned, which has to be read before this. A
        // weapon that is not owned leaves the current one in hand.
        const uint32_t w = std::min<uint32_t>(read_kv_u32(text, "weapon"), WEAPON_SLOTS - 1);
        if (world.player.owned[w] != 0) world.player.weapon = w;
    }

    // The departure copies follow the loaded values, so a save made away from home writes these
    // and not older ones.
    village.inv_at_departure = village.inv;
    village.souls_at_departure = read_kv_u32(text, "souls");

    village.quest = std::min<uint64_t>(read_kv_u32(text, "quest"), QUEST_MAX);
    village.q_active = read_kv_u32(text, "q_active") != 0 ? 1 : 0;
    village.q_prog = read_kv_u32(text, "q_prog");

    // Only a valid recipient gives a letter; a missing or bad line means none.
    std::optional<uint32_t> letter = parse_save_u32(read_kv_value(text, "letter"));
    if (letter && (*letter == LETTER_ELDER || *letter == LETTER_GRUNDLE || *letter == LETTER_HAZEL ||
                   *letter == LETTER_TRADER)) {
        village.letter_held = 1;
        village.letter = static_cast<uint8_t>(*letter);
    } else {
        village.letter_held = 0;
    }

    village.letters = read_kv_u32(text, "letters");
    village.guards = std::min(read_kv_u32(text, "guards"), MAX_GUARDS);
    if (full) world.player.brew = static_cast<uint8_t>(read_kv_u32(text, "brew") & 15);

    read_felled(text, village.felled);
    read_cells(text, village.cells);
}
