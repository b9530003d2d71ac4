// The village save block: the 18 key=value lines of profile.txt that carry the
// village, the player's purse and weapons between runs.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct WorldState;

// The most felled spots a block may bring back: one per cell of the village's
// 120 by 120 cell area.
inline constexpr size_t FELLED_MAX = 14400;

// Build cells are saved at column + 120 * row; positions from here on are off
// the village's area.
inline constexpr uint32_t SAVED_CELL_POS_LIMIT = 14400;

// The block's 18 keys, in the order they are written.
extern const std::array<std::string_view, 18> VILLAGE_BLOCK_KEYS;
bool is_village_block_key(std::string_view key);

// The whole block for the world, ending with "\n". Away from the village the
// souls and inv lines hold the copies taken at departure.
std::string format_village(const WorldState& world);

// Reads a block into the world. Never fails: bad numbers read as 0 (single
// values) or leave their own slot as it was (lists), values out of range are
// capped, and build items that cannot stand are skipped. With `full` clear the souls, bulbs,
// weapon and brew of the world are kept.
void load_village(WorldState& world, std::string_view text, bool full);
