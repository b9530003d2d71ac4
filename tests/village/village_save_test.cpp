/*
 * Checks that village progress survives as text: format_village turns a world into a block of
 * key=value lines, and load_village reads such a block into a world that already holds values.
 * Tests start from a fresh or a stocked world, load good, odd, cut or random text, then compare
 * single fields or the block written back. What a line does not give may be reset or kept,
 * depending on its key, so the world's state before the load matters as much as the text.
 * expect_sane gathers the limits that loaded worlds are held to, and the damaged-text tests run it
 * after each load.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/world.h"
#include "village/kv_text.h"
#include "village/village_save.h"
#include "village/village_tables.h"

namespace {

// A fresh run's world, made once and copied.
WorldState fresh_world() {
    // The static is built on the first call only; returning by value gives each caller a copy it
    // can change without touching the others.
    static const WorldState fresh = new_game_state(3);
    return fresh;
}

// Puts back every field a block can touch, without copying the whole world.
void copy_block_fields(WorldState& to, const WorldState& from) {
    // The looping tests reuse one world and call this before each load. A new field in the block
    // needs a line here too, or its value from one round would leak into the next.
    to.village = from.village;
    to.in_village = from.in_village;
    to.player.souls = from.player.souls;
    to.player.bulbs = from.player.bulbs;
    to.player.weapon = from.player.weapon;
    to.player.owned = from.player.owned;
    to.player.forge = from.player.forge;
    to.player.imbue = from.player.imbue;
    to.player.brew = from.player.brew;
}

// Row-major index into the village's cells, the column running fastest. Both arguments must lie
// inside the grid, since a negative result would wrap to a huge unsigned index.
uint32_t grid_index(int32_t column, int32_t row) { return uint32_t(column + BUILD_GRID_WIDTH * row); }

// A world at home with every field of the block set to a value the game makes.
WorldState stocked_world() {
    WorldState w = fresh_world();
    // At home the live souls and inv are written; away, their departure copies would be. The flag
    // must be 1 for the values below to reach the block.
    w.in_village = 1;
    w.player.souls = 1234;
    w.player.bulbs = 7;
    w.player.owned = {1, 1, 0, 1, 0};
    // Slot 3 has to be owned here (see the line above), because a read takes the weapon in hand
    // only from an owned slot.
    w.player.weapon = 3;
    w.player.forge = {3, 1, 0, 2, 0};
    w.player.imbue = {0, 2, 0, 3, 0};
    w.player.brew = 9;
    VillageState& v = w.village;
    // No two of these lists are alike, so a mix-up of inv and stash, or of forge and imbue, would
    // show in the comparison.
    v.inv = {8, 6, 4, 2, 1, 0, 3};
    v.stash = {100, 0, 1, 0, 0, 5, 0};
    v.quest = 12;
    v.q_active = 1;
    v.q_prog = 3;
    v.letter_held = 1;
    v.letter = LETTER_TRADER;
    v.letters = 11;
    v.guards = 8;
    // The negative coordinate checks that signs survive the trip.
    v.felled = {{24, 24}, {-3, 7}, {30, 60}};
    // Each cell is kind, progress, roof. The cells are set out of grid order on purpose of the
    // check on the cells line, which expects them sorted by index: 5477, 6080, 6081, 6688.
    v.cells[grid_index(80, 50)] = {PIECE_BED, 5, 0};
    v.cells[grid_index(77, 45)] = {PIECE_LOG_WALL, 2, 1};
    v.cells[grid_index(88, 55)] = {PIECE_STORAGE_CHEST, 5, 4};
    v.cells[grid_index(81, 50)] = {PIECE_CAMPFIRE, 0, 0};
    return w;
}

// Every value a block can set is one the game could have made itself.
void expect_sane(const WorldState& w) {
    // Limits are checked with EXPECT, so one call can report several broken rules at once.
    const VillageState& v = w.village;
    for (int i = 0; i < 5; ++i) {
        EXPECT_LE(w.player.forge[i], MAX_WEAPON_LEVEL);
        EXPECT_LE(w.player.imbue[i], MAX_WEAPON_LEVEL);
        EXPECT_LE(w.player.owned[i], 1);
    }
    EXPECT_LE(w.player.weapon, 4u);
    // The weapon in hand must be an owned one, whatever the text asked for.
    EXPECT_EQ(w.player.owned[w.player.weapon], 1);
    EXPECT_LE(w.player.brew, 15);
    EXPECT_LE(v.guards, MAX_GUARDS);
    EXPECT_LE(v.quest, QUEST_MAX);
    EXPECT_LE(v.q_active, 1);
    // The letter's value counts only while one is held; otherwise it may be anything.
    if (v.letter_held) {
        EXPECT_TRUE(v.letter == LETTER_ELDER || v.letter == LETTER_GRUNDLE || v.letter == LETTER_HAZEL ||
                    v.letter == LETTER_TRADER);
    }
    EXPECT_LE(v.felled.size(), FELLED_MAX);
    // A failed ASSERT leaves this helper, not the test that called it. It stops the loop below
    // from indexing a grid of the wrong size.
    ASSERT_EQ(v.cells.size(), BUILD_GRID_CELLS);
    // Only standing pieces on the plot, within their costs; no roof without a
    // piece beneath it, none on a campfire.
    size_t bad_cells = 0;
    for (uint32_t i = 0; i < BUILD_GRID_CELLS; ++i) {
        const BuildCell& c = v.cells[i];
        if (c.kind == 0) {
            bad_cells += c.roof != 0 || c.progress != 0;
            continue;
        }
        // Undoes grid_index: the remainder is the column, the quotient the row.
        const int32_t column = int32_t(i) % BUILD_GRID_WIDTH, row = int32_t(i) / BUILD_GRID_WIDTH;
        const bool on_plot = column >= PLOT_MIN_COLUMN && column <= PLOT_MAX_COLUMN && row >= PLOT_MIN_ROW &&
                             row <= PLOT_MAX_ROW;
        // The order of the terms matters: the kind is checked against the table's size first, so
        // an unknown kind never reaches the cost lookup.
        const bool fits = c.kind < BUILD_PIECES.size() && c.kind != PIECE_ROOF &&
                          c.progress <= build_piece_cost(c.kind) && c.roof <= ROOF_FINISHED &&
                          (c.kind != PIECE_CAMPFIRE || c.roof == 0);
        bad_cells += !on_plot || !fits;
    }
    // Bad cells are counted and checked once, so a broken grid gives one failure instead of one
    // for each cell.
    EXPECT_EQ(bad_cells, 0u);
}

// Splits at newlines. A final newline adds no empty line, which is why the block counts 18 lines
// and not 19; a last line without a newline is still returned.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Swaps the value in the first "key=" found and returns the changed copy. The "=" in the search
// keeps letter from matching letters. The key must be in the block: if it is not, replace throws
// std::out_of_range.
std::string replace_line(std::string block, const std::string& key, const std::string& value) {
    const size_t at = block.find(key + "=");
    const size_t end = block.find('\n', at);
    return block.replace(at, end - at, key + "=" + value);
}

}  // namespace

// Fixes the exact text, so a change of key, order or default fails here. With no letter held the
// line says 99, since 0 already means the Elder's letter.
TEST(VillageSave, FreshWorldWritesTheEighteenLinesInOrder) {
    const std::string block = format_village(fresh_world());
    EXPECT_EQ(block,
              "v=1\nsouls=0\nbulbs=0\nweapon=0\nowned=1,0,0,0,0\nforge=0,0,0,0,0\nimbue=0,0,0,0,0\n"
              "inv=0,0,0,0,0,0,0\nstash=0,0,0,0,0,0,0\nquest=0\nq_active=0\nq_prog=0\nletter=99\n"
              "letters=0\nfelled=\ncells=\nguards=0\nbrew=0\n");
    EXPECT_EQ(lines_of(block).size(), 18u);

    WorldState back = fresh_world();
    back.village.letter_held = 1;  // the block says no letter
    load_village(back, block, true);
    EXPECT_EQ(format_village(back), block);
    EXPECT_EQ(back.village.letter_held, 0);
    EXPECT_EQ(back.player.owned, fresh_world().player.owned);
    expect_sane(back);
}

// The key table that tells a profile from other text names the written keys.
TEST(VillageSave, KeyTableNamesTheWrittenLines) {
    const std::string block = format_village(stocked_world());
    // Walks the block one line at a time, keeping start at the beginning of the next line. Keys
    // must match in order, and start ending at the block's size proves that no line is left over.
    size_t start = 0;
    for (std::string_view key : VILLAGE_BLOCK_KEYS) {
        const size_t eq = block.find('=', start);
        ASSERT_NE(eq, std::string::npos);
        EXPECT_EQ(block.substr(start, eq - start), key);
        EXPECT_TRUE(is_village_block_key(key));
        start = block.find('\n', eq) + 1;
    }
    EXPECT_EQ(start, block.size());
    // Near misses: empty, wrong case, a prefix, a trailing space, a longer name, and a UTF-8 byte
    // order mark before a real key. Only the exact name counts.
    for (const char* other : {"", "V", "soul", "souls ", "cells2", "\xEF\xBB\xBFv"})
        EXPECT_FALSE(is_village_block_key(other)) << other;
}

TEST(VillageSave, StockedWorldReadsBackTheSame) {
    const WorldState a = stocked_world();
    const std::string block = format_village(a);
    const std::vector<std::string> lines = lines_of(block);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[1], "souls=1234");
    EXPECT_EQ(lines[12], "letter=4");
    EXPECT_EQ(lines[14], "felled=24:24,-3:7,30:60");
    // Cells in grid order; saved at column + 120 * row.
    EXPECT_EQ(lines[15], "cells=5477:1:2:1,6080:5:5:0,6081:7:0:0,6688:6:5:4");

    // Reading into a fresh world means the stocked values found below came from the text and were
    // not there before.
    WorldState b = fresh_world();
    load_village(b, block, true);
    const VillageState &va = a.village, &vb = b.village;
    EXPECT_EQ(b.player.souls, a.player.souls);
    EXPECT_EQ(b.player.bulbs, a.player.bulbs);
    EXPECT_EQ(b.player.weapon, a.player.weapon);
    EXPECT_EQ(b.player.owned, a.player.owned);
    EXPECT_EQ(b.player.forge, a.player.forge);
    EXPECT_EQ(b.player.imbue, a.player.imbue);
    EXPECT_EQ(b.player.brew, a.player.brew);
    EXPECT_EQ(vb.inv, va.inv);
    EXPECT_EQ(vb.stash, va.stash);
    EXPECT_EQ(vb.quest, va.quest);
    EXPECT_EQ(vb.q_active, va.q_active);
    EXPECT_EQ(vb.q_prog, va.q_prog);
    EXPECT_EQ(vb.letter_held, 1);
    EXPECT_EQ(vb.letter, va.letter);
    EXPECT_EQ(vb.letters, va.letters);
    EXPECT_EQ(vb.guards, va.guards);
    ASSERT_EQ(vb.felled.size(), va.felled.size());
    for (size_t i = 0; i < va.felled.size(); ++i) {
        EXPECT_EQ(vb.felled[i].x, va.felled[i].x);
        EXPECT_EQ(vb.felled[i].y, va.felled[i].y);
    }
    for (uint32_t i = 0; i < BUILD_GRID_CELLS; ++i) {
        EXPECT_EQ(vb.cells[i].kind, va.cells[i].kind) << i;
        EXPECT_EQ(vb.cells[i].progress, va.cells[i].progress) << i;
        EXPECT_EQ(vb.cells[i].roof, va.cells[i].roof) << i;
    }
    // After the read the departure copies equal what was read.
    EXPECT_EQ(vb.inv_at_departure, va.inv);
    EXPECT_EQ(vb.souls_at_departure, a.player.souls);
    // The block has no line for in_village, so the flag is set by hand before writing again.
    b.in_village = 1;
    EXPECT_EQ(format_village(b), block);
}

TEST(VillageSave, AwayFromTheVillageTheDepartureCopiesAreSaved) {
    WorldState a = stocked_world();
    a.in_village = 0;
    // The copies differ from the live 1234 souls and the live inv, so the block shows which of the
    // two was written.
    a.village.souls_at_departure = 50;
    a.village.inv_at_departure = {1, 2, 3, 4, 5, 6, 7};
    const std::string block = format_village(a);
    EXPECT_EQ(read_kv_value(block, "souls"), "50");
    EXPECT_EQ(read_kv_value(block, "inv"), "1,2,3,4,5,6,7");
    EXPECT_EQ(read_kv_value(block, "stash"), "100,0,1,0,0,5,0");  // always live

    WorldState b = fresh_world();
    load_village(b, block, true);
    EXPECT_EQ(b.player.souls, 50u);
    EXPECT_EQ(b.village.inv, a.village.inv_at_departure);
    EXPECT_EQ(b.village.inv_at_departure, a.village.inv_at_departure);
    EXPECT_EQ(b.village.souls_at_departure, 50u);
}

// With the last argument false, the run's souls, bulbs, weapon and brew stay as they are while the
// rest of the block is read. The four starting values differ from the stocked 1234, 7, 3 and 9, so
// an overwrite would show.
TEST(VillageSave, WithoutFullTheRunKeepsItsPurseWeaponAndBrew) {
    const std::string block = format_village(stocked_world());
    WorldState run = fresh_world();
    run.player.souls = 5;
    run.player.bulbs = 6;
    run.player.weapon = 0;
    run.player.brew = 2;
    load_village(run, block, false);
    EXPECT_EQ(run.player.souls, 5u);
    EXPECT_EQ(run.player.bulbs, 6u);
    EXPECT_EQ(run.player.weapon, 0u);
    EXPECT_EQ(run.player.brew, 2);
    EXPECT_EQ(run.village.souls_at_departure, 1234u);  // read whatever `full` says
    EXPECT_EQ(run.village.quest, 12u);
    EXPECT_EQ(run.player.forge, stocked_world().player.forge);
}

TEST(VillageSave, EmptyTextResetsTheBlockFieldsButKeepsLists) {
    WorldState w = stocked_world();
    const auto inv = w.village.inv;
    const auto forge = w.player.forge;
    const auto owned = w.player.owned;
    // With no lines at all, single values read as 0 and felled and cells are emptied. The number
    // lists give no items, so their slots keep what they held.
    load_village(w, "", true);
    const VillageState& v = w.village;
    EXPECT_EQ(w.player.souls, 0u);
    EXPECT_EQ(w.player.bulbs, 0u);
    EXPECT_EQ(w.player.weapon, 0u);  // slot 0 is owned
    EXPECT_EQ(v.inv, inv);
    EXPECT_EQ(w.player.forge, forge);
    EXPECT_EQ(w.player.owned, owned);
    EXPECT_EQ(v.quest, 0u);
    EXPECT_EQ(v.q_active, 0);
    EXPECT_EQ(v.q_prog, 0u);
    EXPECT_EQ(v.letters, 0u);
    EXPECT_EQ(v.guards, 0u);
    EXPECT_EQ(w.player.brew, 0);
    EXPECT_TRUE(v.felled.empty());
    for (const BuildCell& c : v.cells) EXPECT_TRUE(c.kind == 0 && c.roof == 0 && c.progress == 0);
    // A missing letter line means no letter, not one for the Elder.
    EXPECT_EQ(v.letter_held, 0);
}

// A readable number above a field's limit is capped: guards=20 gives 8. Text that is no 32-bit
// unsigned number gives 0 instead: 4294967296 is one too large, so souls becomes 0 and not the
// maximum. Outer spaces and a plus sign are accepted.
TEST(VillageSave, SingleValuesAreCappedOrReadAsZero) {
    struct Case {
        const char* key;
        const char* value;
        uint64_t want;  // of the field named by `key`
    };
    const Case cases[] = {
        {"souls", " +12 ", 12}, {"souls", "-1", 0},  {"souls", "12a", 0},  {"souls", "4294967296", 0},
        {"guards", "20", 8},    {"guards", "8", 8},  {"brew", "31", 15},   {"brew", "4294967295", 15},
        {"quest", "4294967295", QUEST_MAX},          {"quest", "999999", 999999},
        {"q_active", "7", 1},   {"letters", "x", 0}, {"q_prog", "4294967295", 4294967295u},
    };
    for (const Case& c : cases) {
        WorldState w = fresh_world();
        load_village(w, std::string(c.key) + "=" + c.value + "\n", true);
        const std::string key = c.key;
        // Keys without a branch of their own fall through to q_prog, so a case with a new key
        // needs a branch here.
        const uint64_t got = key == "souls"      ? w.player.souls
                             : key == "guards"   ? w.village.guards
                             : key == "brew"     ? w.player.brew
                             : key == "quest"    ? w.village.quest
                             : key == "q_active" ? w.village.q_active
                             : key == "letters"  ? w.village.letters
                                                 : w.village.q_prog;
        EXPECT_EQ(got, c.want) << c.key << "=" << c.value;
    }
    WorldState w = fresh_world();
    load_village(w, "souls=3\nsouls=4\n", true);
    EXPECT_EQ(w.player.souls, 3u);  // the first line counts
}

TEST(VillageSave, LetterValues) {
    struct Case {
        const char* text;
        bool held;
        uint8_t letter;
    };
    const Case cases[] = {
        {"letter=0\n", true, LETTER_ELDER}, {"letter=1\n", true, LETTER_GRUNDLE},
        {"letter=2\n", true, LETTER_HAZEL}, {"letter=4\n", true, LETTER_TRADER},
        {"letter=3\n", false, 0},           {"letter=99\n", false, 0},
        {"letter=x\n", false, 0},           {"letter=\n", false, 0},
        {"letter=-0\n", false, 0},          {"souls=1\n", false, 0},
    };
    for (const Case& c : cases) {
        WorldState w = fresh_world();
        // Starting with a letter held makes the false cases prove that the read clears it.
        // Unreadable text must not count as 0, or letter=x would hand over the Elder's letter.
        w.village.letter_held = 1;
        load_village(w, c.text, true);
        EXPECT_EQ(w.village.letter_held, c.held ? 1 : 0) << c.text;
        if (c.held) {
            EXPECT_EQ(w.village.letter, c.letter) << c.text;
        }
    }
}

TEST(VillageSave, ListsReplaceOnlyTheSlotsTheyGive) {
    WorldState w = fresh_world();
    w.player.forge = {2, 2, 2, 2, 2};
    w.village.inv = {9, 9, 9, 9, 9, 9, 9};
    w.player.owned = {0, 0, 1, 0, 0};
    w.player.weapon = 2;
    // Covers short and long lists together. Forge 5 is capped to 3 and slots 2 to 4 keep their 2;
    // the sixth imbue item and the eighth stash item have no slot and are dropped.
    load_village(w, "forge=5,1\ninv=1,x,3\nowned=0,1\nimbue=1,2,3,4,5,6\nstash=1,2,3,4,5,6,7,8\n", true);
    EXPECT_EQ(w.player.forge, (std::array<uint8_t, 5>{3, 1, 2, 2, 2}));
    EXPECT_EQ(w.village.inv, (std::array<uint32_t, 7>{1, 9, 3, 9, 9, 9, 9}));  // x keeps its own slot
    EXPECT_EQ(w.player.owned, (std::array<uint8_t, 5>{0, 1, 1, 0, 0}));  // a 0 never takes a weapon away
    EXPECT_EQ(w.player.imbue, (std::array<uint8_t, 5>{1, 2, 3, 3, 3}));
    EXPECT_EQ(w.village.stash, (std::array<uint32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(w.player.weapon, 2u) << "no weapon line asks for slot 0, which is not owned here";
}

// A bad item of a number list stands for its own slot, which keeps its value;
// the later items stay where they were written.
TEST(VillageSave, BadListItemsKeepTheirOwnSlot) {
    struct Case {
        const char* text;
        const char* saved_line;  // the line as the block writes it back
    };
    const Case cases[] = {
        {"inv=5,oops,3,2,1,0,9\n", "inv=5,0,3,2,1,0,9"},
        {"inv=,,,,,,4\n", "inv=0,0,0,0,0,0,4"},
        {"inv=1, +2 ,-3,4 4,5\n", "inv=1,2,0,0,5,0,0"},
        {"inv=7,8,9,10,11,12,13,x,15\n", "inv=7,8,9,10,11,12,13"},
        {"stash=x,1\n", "stash=0,1,0,0,0,0,0"},
        {"forge=1,x,2,9\n", "forge=1,0,2,3,0"},
        {"imbue=,3\n", "imbue=0,3,0,0,0"},
        {"owned=1,,1,0,1\n", "owned=1,0,1,0,1"},
        {"owned=0,oops,0,0,1\n", "owned=0,0,0,0,1"},
    };
    // Compares the written line, not the fields. The leading newline ties the match to the start
    // of a line, so the whole line must be equal.
    for (const Case& c : cases) {
        WorldState w = fresh_world();
        // A 0 in the text never clears an owned slot, so all slots start at 0 to make the written
        // ones come from the text alone.
        w.player.owned = {0, 0, 0, 0, 0};
        load_village(w, c.text, true);
        const std::string block = format_village(w);
        EXPECT_NE(block.find(std::string("\n") + c.saved_line + "\n"), std::string::npos) << c.text << block;
    }
}

TEST(VillageSave, WeaponIsTakenOnlyWhenOwned) {
    struct Case {
        const char* text;
        std::array<uint8_t, 5> owned;
        uint64_t want;
    };
    // Weapon 9 is capped to slot 4 before ownership is looked up. In the third case the owned line
    // comes after the weapon line yet still counts, so load_village must settle owned first.
    // Unreadable text asks for slot 0.
    const Case cases[] = {
        {"weapon=9\n", {1, 0, 0, 0, 0}, 2},  // asks for slot 4, not owned: kept
        {"weapon=9\n", {1, 0, 0, 0, 1}, 4},
        {"weapon=9\nowned=0,0,0,0,1\n", {1, 0, 0, 0, 0}, 4},  // owned by this very block
        {"weapon=1\n", {1, 1, 0, 0, 0}, 1},
        {"weapon=x\n", {1, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        WorldState w = fresh_world();
        w.player.owned = c.owned;
        // Slot 2 is owned and in hand in each case, so a result of 2 means the request was
        // refused.
        w.player.owned[2] = 1;
        w.player.weapon = 2;
        load_village(w, c.text, true);
        EXPECT_EQ(w.player.weapon, c.want) << c.text;
    }
}

TEST(VillageSave, FelledSpotsAreParsedAndCapped) {
    WorldState w = fresh_world();
    load_village(w, "felled=3:4,5,-2:+7\n", true);
    ASSERT_EQ(w.village.felled.size(), 2u);
    EXPECT_EQ(w.village.felled[1].x, -2);
    EXPECT_EQ(w.village.felled[1].y, 7);

    std::string many = "felled=";
    // Spot i is written as (i mod 120, i / 120), so the last spot kept tells where the list was
    // cut. It also shows that the two earlier spots were replaced: had they stayed, the last one
    // would be item FELLED_MAX - 3.
    for (int i = 0; i < 20000; ++i) many += std::to_string(i % 120) + ":" + std::to_string(i / 120) + ",";
    load_village(w, many, true);
    ASSERT_EQ(w.village.felled.size(), FELLED_MAX);
    EXPECT_EQ(w.village.felled.back().x, int32_t((FELLED_MAX - 1) % 120));  // the first ones are kept
}

TEST(VillageSave, CellItems) {
    // Cell (80, 50) is saved as 80 + 120 * 50 = 6080, the index most items below use.
    const uint32_t bed = grid_index(80, 50);
    struct Case {
        const char* value;
        uint8_t kind, progress, roof;  // of cell (80, 50)
    };
    const Case cases[] = {
        {"6080:5:9:0", PIECE_BED, 5, 0},              // progress capped at the cost
        {"6080:5:3", 0, 0, 0},                         // three parts
        {"6080:5:3:0:1", 0, 0, 0},                     // five parts
        {"6080:x:5:2:0", PIECE_BED, 2, 0},             // the bad part drops out
        {"6080:1:260:0", PIECE_LOG_WALL, 4, 0},        // 260 mod 256
        {"6080:1:4:256", PIECE_LOG_WALL, 4, 0},        // roof 256 mod 256
        {"6080:1:4:9", PIECE_LOG_WALL, 4, 4},          // roof capped at finished
        {"6080:9:0:0", 0, 0, 0},                       // no such piece
        {"6080:4:3:0", 0, 0, 0},                       // a roof never stands as a kind
        {"6080:0:0:1", 0, 0, 1},                       // a roof byte kept over an empty cell
        {"6080:0:3:9", 0, 0, 4},                       // no piece: no progress, roof capped
        {"6080:7:5:3", PIECE_CAMPFIRE, 5, 0},          // nor on a campfire
        {"6080:1:1:0,6080:8:2:0", PIECE_STONE_WALL, 2, 0},  // the later item wins
        {" 6080 : 6 : 5 : 2 ", PIECE_STORAGE_CHEST, 5, 2},
    };
    for (const Case& c : cases) {
        WorldState w = fresh_world();
        // A finished read must leave nothing of this doorway, so the cases that expect zeros show
        // a cleared cell and not an untouched one.
        w.village.cells[bed] = {PIECE_DOORWAY, 1, 0};  // cleared by every read
        load_village(w, std::string("cells=") + c.value + "\n", true);
        const BuildCell& cell = w.village.cells[bed];
        EXPECT_EQ(cell.kind, c.kind) << c.value;
        EXPECT_EQ(cell.progress, c.progress) << c.value;
        EXPECT_EQ(cell.roof, c.roof) << c.value;
    }

    // Items off the plot, or outside the saved frame, are dropped.
    WorldState w = fresh_world();
    // 14400 is 120 * 120, one past a 120 by 120 frame. 1210 is column 10, row 10, and 0 is the
    // corner, both far from the plot. 5476 and 6689 are columns 76 and 89, one step outside
    // columns 77 and 88. Only 6688, cell (88, 55), stays.
    load_village(w, "cells=14400:1:0:0,1210:1:4:0,0:5:5:0,5476:1:4:0,6689:1:4:0,6688:1:4:0,1210:0:0:2\n", true);
    size_t used = 0;
    for (const BuildCell& c : w.village.cells) used += c.kind != 0 || c.roof != 0;
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(w.village.cells[grid_index(88, 55)].kind, PIECE_LOG_WALL);
}

TEST(VillageSave, GarbageLoadsWithoutHarmAndWithSaneValues) {
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 600);
    // Random bytes, and random bytes dressed as key=value lines of the block.
    const char* keys[] = {"souls", "weapon", "owned", "forge", "imbue", "inv", "stash", "quest",
                          "q_active", "letter", "felled", "cells", "guards", "brew"};
    const char alphabet[] = "0123456789:,+- -x=\n\r9";
    const WorldState stocked = stocked_world();
    const WorldState fresh_world_block = fresh_world();
    WorldState w = fresh_world(), again = fresh_world();
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = length(gen);
        for (int i = 0; i < n; ++i) text += char(byte(gen));
        std::string dressed;
        for (const char* key : keys) {
            dressed += key;
            dressed += '=';
            const int m = length(gen) / 10;
            // Subtracting 1 leaves out the string's closing null. The alphabet holds newlines, so
            // a value can also break off and leave stray lines behind it.
            for (int i = 0; i < m; ++i) dressed += alphabet[byte(gen) % (sizeof alphabet - 1)];
            dressed += '\n';
        }
        for (const std::string* t : {&text, &dressed}) {
            // Lists keep the slots a text does not give, so w is reset before each load; otherwise
            // a result would depend on earlier rounds.
            copy_block_fields(w, stocked);
            load_village(w, *t, true);
            expect_sane(w);
            // What was read writes and reads back to itself.
            w.in_village = 1;
            const std::string block = format_village(w);
            copy_block_fields(again, fresh_world_block);
            // Loading never takes a weapon away, so the second world must not start with one that
            // w lacks, or the two blocks could differ.
            again.player.owned = w.player.owned;
            load_village(again, block, true);
            again.in_village = 1;
            EXPECT_EQ(format_village(again), block);
        }
    }
}

TEST(VillageSave, TruncatedBlocksKeepTheLinesBeforeTheCut) {
    const std::string block = format_village(stocked_world());
    const size_t souls_end = block.find('\n', block.find("souls=")) + 1;
    const size_t quest_end = block.find('\n', block.find("quest=")) + 1;
    const WorldState fresh = fresh_world();
    WorldState w = fresh;
    // Tries each cut from nothing to the whole block. A cut inside a number leaves a shorter valid
    // one, such as souls=12, so the values are only checked once the line's newline is included.
    for (size_t cut = 0; cut <= block.size(); ++cut) {
        copy_block_fields(w, fresh);
        load_village(w, std::string_view(block).substr(0, cut), true);
        expect_sane(w);
        if (cut >= souls_end) {
            EXPECT_EQ(w.player.souls, 1234u) << cut;
        }
        if (cut >= quest_end) {
            EXPECT_EQ(w.village.quest, 12u) << cut;
        }
    }
}

TEST(VillageSave, EveryNumberOutOfRange) {
    std::string block = format_village(stocked_world());
    // Too large even for 64 bits, so it is no number at all. Single fields then read as 0 and no
    // letter is held, rather than being capped.
    const std::string huge = "99999999999999999999";
    for (const char* key : {"souls", "bulbs", "weapon", "quest", "q_active", "q_prog", "letter", "letters",
                            "guards", "brew"})
        block = replace_line(block, key, huge);
    block = replace_line(block, "owned", huge + ",2,3,4294967295,7");
    // Levels are capped at full width: 256 gives 3, where narrowing it to a byte first would give
    // 0.
    block = replace_line(block, "forge", "4294967295,4,255,256,3");
    block = replace_line(block, "imbue", "9,9,9,9,9");
    block = replace_line(block, "inv", "4294967295,4294967296,7");
    // The first two spots are one beyond the 32-bit signed limits and are dropped; the third sits
    // on both limits and is kept.
    block = replace_line(block, "felled", "2147483648:1,-2147483649:2,2147483647:-2147483648");
    // The first index is off the grid and the second kind does not exist, so both items drop out.
    // In the third, progress and roof wrap to 4294967295 mod 256 = 255 and are then capped to 5
    // and 4.
    block = replace_line(block, "cells", "4294967295:1:1:1,6080:4294967295:1:1,6080:5:4294967295:4294967295");

    WorldState w = stocked_world();
    load_village(w, block, true);
    expect_sane(w);
    EXPECT_EQ(w.player.souls, 0u);
    EXPECT_EQ(w.village.guards, 0u);
    EXPECT_EQ(w.village.letter_held, 0);
    EXPECT_EQ(w.player.owned, (std::array<uint8_t, 5>{1, 1, 1, 1, 1}));  // the bad first item keeps slot 0, the rest own
    EXPECT_EQ(w.player.forge, (std::array<uint8_t, 5>{3, 3, 3, 3, 3}));
    EXPECT_EQ(w.player.imbue, (std::array<uint8_t, 5>{3, 3, 3, 3, 3}));
    EXPECT_EQ(w.village.inv[0], 4294967295u);
    EXPECT_EQ(w.village.inv[1], 6u);  // 4294967296 is no number: the slot keeps its value
    EXPECT_EQ(w.village.inv[2], 7u);
    ASSERT_EQ(w.village.felled.size(), 1u);
    EXPECT_EQ(w.village.felled[0].x, INT32_MAX);
    const BuildCell& bed = w.village.cells[grid_index(80, 50)];
    EXPECT_EQ(bed.kind, PIECE_BED);
    EXPECT_EQ(bed.progress, 5);  // 255 capped at the cost
    EXPECT_EQ(bed.roof, 4);
}
