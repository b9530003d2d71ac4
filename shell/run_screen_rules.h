// The rules of the screens that interrupt or close an expedition (pause,
// relic choice, bonfire, death, victory), apart from their drawing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include "game/world.h"
#include "shell/save_files.h"
#include "shell/screen.h"

// A run time as minutes, a colon and two-digit seconds, both truncated and
// saturating: 125.7 s gives "2:05".
std::string format_run_clock(float seconds);

// The pause menu's place line: "Goblin Tavern", "Dadaziriv" or "Depth IV · The Weeping Marsh".
std::string pause_place_line(const WorldState& world);
// "{souls} souls   ·   {m:ss}".
std::string pause_run_line(const WorldState& world);
// The same texts written into a buffer the caller keeps, so that steady
// frames allocate nothing.
void write_pause_place_line(std::string& out, const WorldState& world);
void write_pause_run_line(std::string& out, const WorldState& world);
void write_held_boon_title(std::string& out, size_t boon, uint8_t stacks);
void write_boon_scroll_text(std::string& out, uint64_t scroll, size_t held);
// Number of boons held (stack not zero).
size_t held_boon_count(const WorldState& world);
// A held boon's row title: its name, and " III" etc. when held two or more times.
std::string held_boon_title(size_t boon, uint8_t stacks);
// The boon list's first row after a wheel turn (negative: down) over the list, kept within n − 5.
uint64_t scroll_boon_list(uint64_t scroll, float wheel, size_t held);
// "Scroll  ·  {first}–{last} / {n}", shown from six boons held.
std::string boon_scroll_text(uint64_t scroll, size_t held);
inline constexpr size_t BOON_ROWS_SHOWN = 5;

// The bonfire's stats: the row's name, effect text, base cost in souls and cap.
struct BonfireStat {
    const char* name;
    const char* effect;
    uint32_t base_cost;  // souls at level 0
    uint8_t cap;         // highest level
};
inline constexpr std::array<BonfireStat, 5> BONFIRE_STATS{{
    {"Vigor", "+18 max health", 45, 12},
    {"Strength", "+12% sword damage", 45, 12},
    {"Endurance", "+18 stamina, faster recovery", 45, 12},
    {"Attunement", "+15% bolt damage, more focus per hit", 45, 12},
    {"Vessel", "+1 flask charge", 90, 3},
}};
uint8_t& stat_level(PlayerState& player, size_t row);
uint8_t stat_level(const PlayerState& player, size_t row);
// base · 1.4^level souls, halves rounded up, saturating.
uint32_t stat_upgrade_cost(size_t row, uint32_t level);
// Buys one level when below the cap and affordable: souls paid, stats
// recomputed, stamina filled for Endurance. False (nothing changed) otherwise.
bool buy_stat(WorldState& world, size_t row);
// The descent button's label for the depth the player is on.
const char* descend_label(uint32_t depth);
// "Health {} / {}      Flasks {}".
std::string bonfire_totals_line(const PlayerState& player);
void write_bonfire_totals_line(std::string& out, const PlayerState& player);

// An entry of ScreenState::offers at or above this is no card: fewer than
// three boons can still be offered.
inline constexpr uint64_t NO_OFFER = UINT64_MAX;
size_t offer_count(const ScreenState& screen);
// The card's title: the boon's name, with the stack it would reach from the second on.
std::string relic_card_title(const WorldState& world, size_t boon);
// Health + 35% of its maximum, focus full, one flask; the world toast says so.
void replenish(WorldState& world);
// Before the bonfire (from a descent or "Descend Further"): health + 40% of
// its maximum, flasks and stamina full.
void restore_for_bonfire(WorldState& world);

// Entering the death or victory screen: run.txt deleted after a death, the
// best depth, kills (banked once) and victories recorded in save.txt; after
// a victory run.txt is written again (kills 0, won 1).
void record_run_end(WorldState& world, LifetimeRecord& lifetime, bool& new_best, bool victory);
// "You fell defending Dadaziriv" or "You fell on Depth IV — The Weeping Marsh".
std::string death_cause_line(const WorldState& world);
void write_death_cause_line(std::string& out, const WorldState& world);
// "Time {}    ·    Souls held {}    ·    Boons {}".
std::string run_summary_line(const WorldState& world);
void write_run_summary_line(std::string& out, const WorldState& world);

