// Dadaziriv laid out on the map grid: the clearing, trees and boulders, the
// tavern block, paths, lamps, the level objects and the walking figures.
#pragma once
#include <array>
#include <cstdint>

#include "game/depth_map.h"
#include "game/terrain.h"  // VILLAGE_MAP_SEED
#include "game/village_state.h"

struct WorldState;

inline constexpr uint64_t VILLAGE_ACTIVE_SIZE = 120;  // cells, both ways

// One level object the layout places (kinds 4 to 9 carry no variant).
struct VillageObjectSpot {
    uint8_t kind;
    uint8_t variant;
    float x, z;  // world units
};

// The village's level objects, in the order they are appended.
inline constexpr std::array<VillageObjectSpot, 35> VILLAGE_OBJECTS{{
    {5, 0, 60.5f, 14.5f},   // Elder Bramblebeard
    {6, 0, 51.0f, 40.5f},   // Grundle's forge
    {7, 0, 69.0f, 40.5f},   // Mother Hazel's oven
    {8, 0, 51.0f, 52.0f},   // Pip's post
    {4, 0, 69.0f, 52.5f},   // the gnome trader
    {9, 0, 42.5f, 28.5f},   // fourteen yard pieces
    {9, 0, 50.5f, 21.5f},
    {9, 0, 71.5f, 21.5f},
    {9, 0, 79.5f, 27.5f},
    {9, 0, 35.5f, 38.5f},
    {9, 0, 88.5f, 40.5f},
    {9, 0, 52.5f, 64.5f},
    {9, 0, 68.5f, 64.5f},
    {9, 0, 46.5f, 70.5f},
    {9, 0, 74.5f, 72.5f},
    {9, 0, 96.5f, 52.5f},
    {9, 0, 100.5f, 36.5f},
    {9, 0, 32.5f, 48.5f},
    {9, 0, 90.5f, 72.5f},
    {11, 0, 60.0f, 46.0f},  // plaza centrepiece
    {11, 1, 94.5f, 27.5f},  // buildings
    {11, 2, 88.5f, 64.5f},
    {11, 3, 34.5f, 28.5f},
    {11, 4, 83.5f, 33.0f},
    {11, 5, 65.5f, 70.5f},
    {11, 6, 21.5f, 66.5f},  // the tavern's door
    {11, 10, 64.6f, 46.0f}, // plaza lamps
    {11, 10, 55.4f, 46.0f},
    {11, 10, 60.0f, 50.6f},
    {11, 10, 60.0f, 41.4f},
    {10, 6, 56.2f, 49.6f},  // Thistle the bard
    {10, 7, 80.5f, 35.5f},  // Cogsworth the tinkerer
    {10, 8, 63.0f, 69.0f},  // Captain Thornwick
    {10, 9, 85.2f, 61.6f},  // Fennick the fisher
    {10, 10, 36.5f, 31.5f}, // Mossy the farmer
}};

// Gnome villagers of every layout; the archers on watch follow them.
inline constexpr uint32_t VILLAGE_GNOMES = 24;

// Archers on watch: the guards hired, one more for every two quests done up to
// four, and three always.
uint32_t village_archer_count(const VillageState& village);

// The village map alone: clearing, trees, tavern, paths, torches, start and
// exit, with the felled cells reopened and finished solid pieces standing.
// Draws no random numbers.
DepthMap build_village_map(const VillageState& village);

// Empties the level's entity lists and resets the per-level flags.
void reset_level_entities(WorldState& world);

// Rebuilds the village as the current place (never moves the player).
void layout_village(WorldState& world);

// Adds up to `count` goblins wandering within `radius` of (cx, cz).
void spawn_goblins(WorldState& world, uint32_t count, float cx, float cz, float radius);
