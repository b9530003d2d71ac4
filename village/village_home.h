// Coming home to Dadaziriv, felling its trees and splitting its boulders
// with the Reaver Greataxe, and the names of forged and imbued weapons.
#pragma once
#include <cstdint>
#include <string>

struct WorldState;
struct PlayerState;

// The weapon slot that fells trees and splits stone.
inline constexpr uint8_t FELLING_WEAPON = 1;  // the Reaver Greataxe
inline constexpr uint8_t TREE_STRIKES = 3;
inline constexpr uint8_t BOULDER_STRIKES = 4;
inline constexpr uint32_t TREE_WOOD = 3;
inline constexpr uint32_t BOULDER_STONE = 2;

// Brings the player home: `survived` clear after a death beyond the portal,
// which costs what was gathered since leaving.
void return_home(WorldState& world, bool survived);

// Leaves through the portal (nothing is saved here): what was carried out is
// remembered, and the expedition starts at depth 1 with full health and flasks.
void leave_village(WorldState& world);

// True when the pillar of cell (column, row) on a map of this seed is a
// boulder; every other pillar is a tree.
bool pillar_is_boulder(int32_t column, int32_t row, int32_t seed);

// A melee swing in the village at the nearest tree or boulder in reach.
void fell_or_split(WorldState& world, float x, float z, float yaw, float reach, float arc);

// A weapon's name with its forge metal and imbue suffix.
std::string weapon_display_name(const PlayerState& player, uint32_t slot);
