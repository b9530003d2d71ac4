/*
 * Turns an ever-growing quest number into a concrete goal and reward, reports progress on it, and
 * pays out quests and letters. Nothing about a quest is stored beyond its number, whether it is
 * accepted, and a progress counter; village_quest derives the rest afresh on each call. Wood,
 * stone and iron are measured from the pack, the bed from the build grid, and the other goals from
 * q_prog. Both payouts test everything before they change anything, so a refusal leaves the world
 * as it was.
 */
#include "village/village_quests.h"

#include <algorithm>
#include <limits>

#include "game/world.h"
#include "platform/text.h"
#include "village/village_events.h"
#include "village/village_tables.h"

namespace {

constexpr uint64_t COUNT_LIMIT = std::numeric_limits<uint32_t>::max();

// a × b, held at the largest 32-bit count.
uint32_t multiply_capped(uint64_t a, uint64_t b) {
    // Zero is handled first so that the division below has a divisor. Dividing before multiplying
    // keeps the product from wrapping: 60 × 71582788 still fits, while 60 × 71582789 is held at
    // the limit.
    if (a == 0 || b == 0) return 0;
    if (a > COUNT_LIMIT / b) return uint32_t(COUNT_LIMIT);
    return uint32_t(std::min(a * b, COUNT_LIMIT));
}

// a + b, held at the largest 32-bit count.
uint32_t add_capped(uint64_t a, uint64_t b) {
    // The first test keeps COUNT_LIMIT - a from wrapping below zero when the second is evaluated.
    if (a >= COUNT_LIMIT || b >= COUNT_LIMIT - a) return uint32_t(COUNT_LIMIT);
    return uint32_t(a + b);
}

// Shows no more than the goal, so 15 of 12 reads "12 / 12".
std::string count_text(const char* before, uint32_t have, uint32_t goal, const char* after) {
    return before + std::to_string(std::min(have, goal)) + " / " + std::to_string(goal) + after;
}

}  // namespace

// The row gives the kind and base goal, the cycle how hard it has become. Quest 13, with ten rows,
// is row 3 in cycle 1 and pays 40 + 22 × 3 + 60 = 166. Gathering and kill goals grow by the base
// each cycle, depth by 3 and raid waves by 1; the remaining kinds keep their base.
VillageQuest village_quest(uint64_t n) {
    const QuestRow& row = QUEST_ROWS[n % QUEST_ROWS.size()];
    const uint64_t row_index = n % QUEST_ROWS.size();
    const uint64_t cycle = n / QUEST_ROWS.size();
    VillageQuest quest;
    quest.title = row.title;
    quest.kind = row.kind;
    switch (row.kind) {
        case OBJECTIVE_WOOD:
        case OBJECTIVE_KILLS:
        case OBJECTIVE_STONE:
        case OBJECTIVE_IRON_ORE: quest.goal = multiply_capped(row.base_goal, cycle + 1); break;
        case OBJECTIVE_DEPTH: quest.goal = add_capped(row.base_goal, uint64_t(multiply_capped(3, cycle))); break;
        case OBJECTIVE_RAID_WAVES: quest.goal = add_capped(row.base_goal, std::min(cycle, COUNT_LIMIT)); break;
        default: quest.goal = row.base_goal; break;
    }
    quest.reward = add_capped(40 + 22 * row_index, multiply_capped(60, cycle));
    return quest;
}

bool village_has_bed(const VillageState& village) {
    for (int32_t y = PLOT_MIN_ROW; y <= PLOT_MAX_ROW; ++y)
        for (int32_t x = PLOT_MIN_COLUMN; x <= PLOT_MAX_COLUMN; ++x) {
            const size_t i = size_t(x) + size_t(BUILD_GRID_WIDTH) * size_t(y);
            // The size test covers a grid that is empty or shorter than the plot needs. A bed
            // counts once its progress has reached the piece's full cost.
            if (i < village.cells.size() && village.cells[i].kind == PIECE_BED &&
                village.cells[i].progress >= build_piece_cost(PIECE_BED))
                return true;
        }
    return false;
}

std::string quest_progress_text(const VillageState& village) {
    const VillageQuest q = village_quest(village.quest);
    switch (q.kind) {
        // Pack goals show what is carried now, so the count falls again when the wood is spent.
        case OBJECTIVE_WOOD: return count_text("", village.inv[ITEM_WOOD], q.goal, " wood");
        case OBJECTIVE_BED: return village_has_bed(village) ? "Bed built" : "No bed yet";
        case OBJECTIVE_DEPTH: return count_text("Deepest: ", village.q_prog, q.goal, "");
        case OBJECTIVE_RAID_WAVES: return count_text("Waves held: ", village.q_prog, q.goal, "");
        case OBJECTIVE_KILLS: return count_text("", village.q_prog, q.goal, " slain");
        case OBJECTIVE_STONE: return count_text("", village.inv[ITEM_STONE], q.goal, " stone");
        case OBJECTIVE_IRON_ORE: return count_text("", village.inv[ITEM_IRON_ORE], q.goal, " iron");
        default: return village.q_prog < q.goal ? "Still stands" : "Slain";
    }
}

bool claim_village_quest(WorldState& world) {
    VillageState& v = world.village;
    const VillageQuest q = village_quest(v.quest);
    if (v.q_active != 1) return false;

    int item = -1;  // the item the goal takes from the pack
    bool met = false;
    switch (q.kind) {
        case OBJECTIVE_WOOD: item = ITEM_WOOD; break;
        case OBJECTIVE_STONE: item = ITEM_STONE; break;
        case OBJECTIVE_IRON_ORE: item = ITEM_IRON_ORE; break;
        case OBJECTIVE_BED: met = village_has_bed(v); break;
        default: met = v.q_prog >= q.goal; break;
    }
    if (item >= 0) met = v.inv[item] >= q.goal;
    if (!met) return false;
    // Cannot wrap below zero, since met has just shown that the pack holds at least the goal.
    if (item >= 0) v.inv[item] -= q.goal;

    world.player.souls = add_saturating(world.player.souls, q.reward);
    v.inv[ITEM_BREAD] = add_saturating(v.inv[ITEM_BREAD], 2);
    // Uses the number before it advances: quests 2, 5, 8 and so on add an ember shard.
    if (v.quest % 3 == 2) v.inv[ITEM_EMBER_SHARD] = add_saturating(v.inv[ITEM_EMBER_SHARD], 1);
    if (v.quest < std::numeric_limits<uint64_t>::max()) v.quest += 1;
    // The next quest starts unaccepted and with no progress, so a second claim right after this
    // one returns false.
    v.q_active = 0;
    v.q_prog = 0;
    queue_sound(world, SOUND_CHIME, 0.9f);
    return true;
}

bool deliver_letter(WorldState& world, uint8_t recipient) {
    VillageState& v = world.village;
    if (v.letter_held == 0 || v.letter != recipient) return false;
    // Only the flag is cleared; the recipient stays in letter and means nothing until letter_held
    // is set again.
    v.letter_held = 0;
    v.letters = add_saturating(v.letters, 1);
    // The count has already been raised, so the first letter pays 18 + 3 = 21 and the tenth and
    // all later ones 48.
    const uint32_t pay = 18 + 3 * std::min<uint32_t>(v.letters, 10);
    world.player.souls = add_saturating(world.player.souls, pay);
    v.inv[ITEM_BREAD] = add_saturating(v.inv[ITEM_BREAD], 1);
    show_toast(world, "Letter delivered. +" + format_count(pay, "soul") + " and a loaf for your trouble.", 4.0f);
    queue_sound(world, SOUND_CHIME, 0.6f);
    return true;
}
