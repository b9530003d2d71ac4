// The Elder's endless chain of quests (row quest mod 10 in cycle quest div 10)
// and the letters carried from Pip's post.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "game/village_state.h"

struct WorldState;

// Quest n made concrete. Goals and rewards saturate at the largest 32-bit
// count instead of wrapping, however large n grows.
struct VillageQuest {
    std::string_view title;
    uint32_t goal = 0;    // how much is needed
    uint32_t reward = 0;  // souls paid on claiming
    uint8_t kind = 0;     // QuestObjective
};

VillageQuest village_quest(uint64_t n);

// True when a finished Bed stands on the plot.
bool village_has_bed(const VillageState& village);

// One line of progress of the current quest, for the HUD and the Elder.
std::string quest_progress_text(const VillageState& village);

// Pays the current quest when it is accepted and its goal met.
bool claim_village_quest(WorldState& world);

// Delivers the carried letter when it is for `recipient` (0 Elder,
// 1 Grundle, 2 Mother Hazel, 4 the gnome trader).
bool deliver_letter(WorldState& world, uint8_t recipient);
