// The Grinning Goblin: its room and goblin company, leaving it again, and
// Grizzlegut's brews.
#pragma once
#include <array>
#include <cstdint>

struct WorldState;

inline constexpr int32_t TAVERN_MAP_SEED = 6952665;

// One furnishing or tavern figure placed on entering.
struct TavernObjectSpot {
    uint8_t kind;
    uint8_t variant;
    float x, z;  // world units
};

inline constexpr std::array<TavernObjectSpot, 14> TAVERN_OBJECTS{{
    {11, 7, 49.5f, 40.5f},                                              // at the bar
    {11, 8, 43.5f, 48.5f}, {11, 8, 46.5f, 44.5f}, {11, 8, 52.5f, 44.5f},  // tables
    {11, 8, 55.5f, 48.5f}, {11, 8, 53.5f, 50.5f}, {11, 8, 44.5f, 51.5f},
    {11, 9, 57.0f, 52.2f}, {11, 9, 56.2f, 52.35f}, {11, 9, 42.2f, 39.0f},  // corners
    {10, 11, 49.5f, 39.7f},  // Grizzlegut, behind the bar
    {10, 12, 42.3f, 47.3f},  // Snagtooth
    {10, 13, 56.6f, 46.9f},  // Wart
    {10, 14, 51.4f, 49.4f},  // Old Noggin
}};

inline constexpr uint32_t TAVERN_GOBLINS = 10;

// Replaces the village with the tavern's room and puts the player inside.
void enter_tavern(WorldState& world);

// Back out of the door: the village rebuilt, the player before the tavern.
void leave_tavern(WorldState& world);

// Buys brew 0..4 for the next expedition; false (nothing changed) when the
// souls fall short or there is no such brew.
bool buy_brew(WorldState& world, uint8_t brew);

// The player's maxima from the attributes, boons and brews.
void recompute_brew_maxima(WorldState& world);
