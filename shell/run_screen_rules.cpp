/*
 * Turns the world state into the texts, prices and outcomes that the pause, relic, bonfire and
 * run-end screens show or apply, without drawing anything. Each write_ function clears the
 * caller's string before filling it, and its twin that returns a string wraps it with a new
 * buffer. Stat levels are read and raised through one row lookup, so the level on show, its price
 * and the purchase agree on the same field. The run-end record has to run once per end, because
 * each call with a victory counts another one.
 */
#include "shell/run_screen_rules.h"
#include <algorithm>
#include <cmath>
#include "game/area_name.h"
#include "game/boons.h"
#include "platform/text.h"
#include "shell/roman_numeral.h"
#include "shell/run_file.h"
#include "village/village_layout.h"

namespace {

// Converting a float that does not fit the integer type is undefined in C++, so the limits are
// tested first. The negated comparison also catches NaN, which fails every ordering test and so
// gives 0.
uint32_t saturate_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return UINT32_MAX;
    return uint32_t(v);
}

int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    // As a float this limit rounds up to 2147483648, the first value that no longer fits, so the
    // >= lets through only values that convert.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

}  // namespace

std::string format_run_clock(float seconds) {
    uint32_t minutes = saturate_u32(seconds / 60.0f);
    // Negative and NaN times come out as "0:00". For infinity fmod gives NaN, so the minutes
    // saturate while the seconds show 00.
    uint32_t secs = saturate_u32(std::fmod(seconds, 60.0f));
    std::string s = std::to_string(secs);
    if (s.size() < 2) s = "0" + s;
    return std::to_string(minutes) + ":" + s;
}

void write_pause_place_line(std::string& out, const WorldState& world) {
    out.clear();
    // Tested before the village, so the tavern's name wins when both flags are set.
    if (world.village.in_tavern) {
        out += "Goblin Tavern";
    } else if (world.in_village) {
        out += "Dadaziriv";
    } else {
        out += "Depth ";
        out += format_roman_numeral(world.depth);
        out += " \u00B7 ";
        out += depth_area_name(world.depth);
    }
}
std::string pause_place_line(const WorldState& world) {
    std::string out;
    write_pause_place_line(out, world);
    return out;
}

void write_pause_run_line(std::string& out, const WorldState& world) {
    out.clear();
    append_count(out, world.player.souls, "soul");
    out += "   \u00B7   ";
    out += format_run_clock(world.run_time);
}
std::string pause_run_line(const WorldState& world) {
    std::string out;
    write_pause_run_line(out, world);
    return out;
}

size_t held_boon_count(const WorldState& world) {
    size_t n = 0;
    // Adds one per kind whatever its stack, so three stacks of one boon make one list row.
    for (size_t i = 0; i < BOON_KINDS; ++i) n += world.player.boons[i] != 0;
    return n;
}

void write_held_boon_title(std::string& out, size_t boon, uint8_t stacks) {
    out.clear();
    out += BOONS[boon].name;
    if (stacks >= 2) {
        out += ' ';
        out += format_roman_numeral(stacks);
    }
}
std::string held_boon_title(size_t boon, uint8_t stacks) {
    std::string out;
    write_held_boon_title(out, boon, stacks);
    return out;
}

// Moves one row per call however large the wheel value is, then clamps. With 8 held the last first
// row is 3, so a turn down from 3 goes to 4 and comes back to 3. The clamp also runs without a
// wheel turn, which pulls in a position left over from a longer list.
uint64_t scroll_boon_list(uint64_t scroll, float wheel, size_t held) {
    if (wheel < 0 && scroll < UINT64_MAX) scroll += 1;
    if (wheel > 0 && scroll > 0) scroll -= 1;
    uint64_t last = held > BOON_ROWS_SHOWN ? held - BOON_ROWS_SHOWN : 0;
    return std::min(scroll, last);
}

void write_boon_scroll_text(std::string& out, uint64_t scroll, size_t held) {
    out.clear();
    out += "Scroll  \u00B7  ";
    // Rows are counted from 1: scroll 3 with 8 held gives 4–8 / 8. The second number assumes a
    // full window, so more boons than BOON_ROWS_SHOWN must be held and scroll must already be
    // clamped.
    out += std::to_string(scroll + 1);
    out += "\u2013";
    out += std::to_string(scroll + BOON_ROWS_SHOWN);
    out += " / ";
    out += std::to_string(held);
}
std::string boon_scroll_text(uint64_t scroll, size_t held) {
    std::string out;
    write_boon_scroll_text(out, scroll, held);
    return out;
}

// The cases follow the row order of BONFIRE_STATS and must change with it. Every row from 4 up
// lands on vessel.
uint8_t& stat_level(PlayerState& p, size_t row) {
    switch (row) {
        case 0: return p.vigor;
        case 1: return p.strength;
        case 2: return p.endurance;
        case 3: return p.attunement;
        default: return p.vessel;
    }
}
// The cast lets both overloads share one switch. Nothing is written through the reference; its
// value is copied out.
uint8_t stat_level(const PlayerState& p, size_t row) { return stat_level(const_cast<PlayerState&>(p), row); }

uint32_t stat_upgrade_cost(size_t row, uint32_t level) {
    float cost = float(BONFIRE_STATS[row].base_cost) * std::pow(1.4f, float(level));
    // For base 45 at level 2: 45 · 1.96 = 88.2, plus 0.5 and floored gives 88.
    return saturate_u32(std::floor(cost + 0.5f));
}

bool buy_stat(WorldState& world, size_t row) {
    PlayerState& p = world.player;
    uint8_t& level = stat_level(p, row);
    if (level >= BONFIRE_STATS[row].cap) return false;
    uint32_t cost = stat_upgrade_cost(row, level);
    if (p.souls < cost) return false;
    p.souls -= cost;
    level += 1;
    // Has to follow the raised level, which it reads from the player, and precede the refill
    // below, which copies max_stamina.
    recompute_player_stats(p);
    if (row == 2) p.stamina = p.max_stamina;
    return true;
}

const char* descend_label(uint32_t depth) {
    uint32_t next = depth + 1;
    // Together the two remainders mean every multiple of 3: from depth 2 or 5 a guardian waits,
    // from depth 3 the plain label is given.
    return next % 6 == 0 || next % 6 == 3 ? "Descend \u2014 a guardian waits" : "Descend";
}

void write_bonfire_totals_line(std::string& out, const PlayerState& p) {
    out.clear();
    out += "Health ";
    // Rounded up, so a player with 0.3 health left reads 1 and not 0.
    out += std::to_string(saturate_i32(std::ceil(p.health)));
    out += " / ";
    out += std::to_string(saturate_i32(p.max_health));
    out += "      Flasks ";
    out += std::to_string(p.max_flasks);
}
std::string bonfire_totals_line(const PlayerState& p) {
    std::string out;
    write_bonfire_totals_line(out, p);
    return out;
}

// Stops at the first entry that is no boon index, so valid offers must be packed at the front; one
// behind a gap would not be counted.
size_t offer_count(const ScreenState& screen) {
    size_t n = 0;
    while (n < screen.offers.size() && screen.offers[n] < BOON_KINDS) ++n;
    return n;
}

std::string relic_card_title(const WorldState& world, size_t boon) {
    std::string title(BOONS[boon].name);
    uint8_t held = world.player.boons[boon];
    if (held >= 1) title += " " + format_roman_numeral(uint32_t(held) + 1);
    return title;
}

void replenish(WorldState& world) {
    PlayerState& p = world.player;
    // With a maximum of 100, 40 health becomes 75, while 80 stops at 100.
    p.health = std::min(p.health + 0.35f * p.max_health, p.max_health);
    p.focus = 100.0f;
    p.flasks = std::min(p.flasks + 1, p.max_flasks);
    world.toast = "Recovered health, focus and a flask";
    world.toast_time = 4.0f;
}

// Unlike replenish, this leaves focus as it is and raises no toast.
void restore_for_bonfire(WorldState& world) {
    PlayerState& p = world.player;
    p.health = std::min(p.health + 0.4f * p.max_health, p.max_health);
    p.flasks = p.max_flasks;
    p.stamina = p.max_stamina;
}

void record_run_end(WorldState& world, LifetimeRecord& lifetime, bool& new_best, bool victory) {
    if (!victory) delete_run_file();
    // Compared before the next line raises the record; afterwards the depth could never exceed it.
    new_best = world.depth > lifetime.best_depth;
    lifetime.best_depth = std::max(lifetime.best_depth, world.depth);
    // Added in 64 bits, so the sum is cut to the 32-bit maximum instead of wrapping round to a
    // small number.
    lifetime.kills = uint32_t(std::min<uint64_t>(uint64_t(lifetime.kills) + world.kills, UINT32_MAX));
    world.kills = 0;
    if (victory && lifetime.victories < UINT32_MAX) lifetime.victories += 1;
    save_lifetime_record(lifetime);
    // The run goes on after a victory ("Descend Further"), so run.txt stays,
    // but rewritten with the kills just banked gone and the won flag set:
    // closed here and continued, the run gives neither a second time.
    if (victory) save_run(world);
}

void write_death_cause_line(std::string& out, const WorldState& world) {
    out.clear();
    if (world.in_village) {
        out += "You fell defending Dadaziriv";
        return;
    }
    out += "You fell on Depth ";
    out += format_roman_numeral(world.depth);
    out += " \u2014 ";
    out += depth_area_name(world.depth);
}
std::string death_cause_line(const WorldState& world) {
    std::string out;
    write_death_cause_line(out, world);
    return out;
}

void write_run_summary_line(std::string& out, const WorldState& world) {
    uint32_t boons = 0;
    // Sums the stacks, unlike held_boon_count: one boon held three times counts as 3 here.
    for (size_t i = 0; i < BOON_KINDS; ++i) boons += world.player.boons[i];
    out.clear();
    out += "Time ";
    out += format_run_clock(world.run_time);
    out += "    \u00B7    Souls held ";
    out += std::to_string(world.player.souls);
    out += "    \u00B7    Boons ";
    out += std::to_string(boons);
}
std::string run_summary_line(const WorldState& world) {
    std::string out;
    write_run_summary_line(out, world);
    return out;
}
