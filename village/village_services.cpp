/*
 * Hands the village's functions to the game as one table, so game code can call them without
 * including the village's own headers.
 */
#include "village/village_services.h"

#include "game/village_services.h"
#include "village/village_building.h"
#include "village/village_home.h"
#include "village/village_layout.h"
#include "village/village_quests.h"
#include "village/village_tavern.h"
#include "village/village_tick.h"
#include "village/village_tables.h"

namespace {

// False for no piece or a row past the table, leaving logs and stones as they were.
bool piece_materials(uint8_t kind, uint8_t& logs, uint8_t& stones) {
    if (kind == PIECE_NONE || kind >= BUILD_PIECES.size()) return false;
    logs = BUILD_PIECES[kind].logs;
    stones = BUILD_PIECES[kind].stones;
    return true;
}

// Quest numbers wrap: 13 reads row 3. The goal is the row's base, not yet scaled by the cycle.
bool quest_row_goal(uint64_t quest, uint8_t& goal_kind, uint32_t& base_target) {
    const QuestRow& row = QUEST_ROWS[quest % QUEST_ROWS.size()];
    goal_kind = row.kind;
    base_target = row.base_goal;
    return true;
}

}  // namespace

void install_village_services() {
    VillageServices s;
    s.fell_or_split = fell_or_split;
    s.deliver_letter = deliver_letter;
    s.enter_tavern = enter_tavern;
    s.village_tick = village_tick;
    s.check_build_placement = check_build_placement;
    s.layout_village = layout_village;
    s.build_piece_materials = piece_materials;
    s.quest_goal = quest_row_goal;
    set_village_services(s);
}
