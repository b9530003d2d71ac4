// The village's own records: the build grid, the walking figures, the firework
// particles and the group of village fields that the world state holds as
// `village`. Plain data only; the rules that change them live in the village
// code. A default-constructed VillageState is the village of a fresh world.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "game/creature.h"

// The build grid covers the whole map grid, index column + 192 * row.
inline constexpr int32_t BUILD_GRID_WIDTH = 192;   // cells
inline constexpr int32_t BUILD_GRID_HEIGHT = 168;  // cells
inline constexpr uint32_t BUILD_GRID_CELLS = 32256;

// Only these cells (the plot) ever hold a build piece.
inline constexpr int32_t PLOT_MIN_COLUMN = 77;
inline constexpr int32_t PLOT_MAX_COLUMN = 88;
inline constexpr int32_t PLOT_MIN_ROW = 45;
inline constexpr int32_t PLOT_MAX_ROW = 55;

// Number of village item kinds (Wood, Stone, Iron Ore, Bread, Honey Cake,
// Hearty Stew, Ember Shard), the length of every inventory array.
inline constexpr int VILLAGE_ITEM_COUNT = 7;

// One tile of the build grid.
struct BuildCell {
    uint8_t kind = 0;      // 0 empty, else the BuildPiece row 1..8 (never 4, the roof)
    uint8_t progress = 0;  // materials added so far: logs first, then stones
    uint8_t roof = 0;      // 0 none, 1 planned, 2..4 after each log; finished at 4
};

// A felled tree or split boulder: the map cell it stood on.
struct FelledSpot {
    int32_t x = 0;  // column
    int32_t y = 0;  // row
};

// The tree or boulder cell struck last and how many strikes it has taken.
struct LastHit {
    int32_t column = -1;  // -1 when none
    int32_t row = -1;     // -1 when none
    uint8_t hits = 0;
};

// One walking village figure: a gnome villager, an archer on watch or a goblin.
struct Villager {
    float x = 0.0f, z = 0.0f;                // position, world units
    float target_x = 0.0f, target_z = 0.0f;  // where the figure is walking
    float home_x = 0.0f, home_z = 0.0f;      // spawn point, or a goblin's wander centre
    float wait = 0.0f;                       // seconds to stand before walking on
    float cooldown = 1.0f;                   // archers: seconds until the next arrow
    float walk_phase = 0.0f;                 // grows with distance walked
    float yaw = 0.0f;                        // radians; forward is (cos yaw, sin yaw)
    uint32_t id = 0;                         // look seed
    float effect_time = 0.0f;                // goblins: seconds left of the tipsy effect
    float decide_time = 0.0f;                // goblins: seconds until the next decision
    int32_t chase = -1;                      // goblins: index chased, -1 none, -2 the player
    float wander_radius = 0.0f;              // goblins: world units around home
    uint8_t effect = 0;                      // goblins: tipsy effect 0 none, 1..9
    uint8_t guard = 0;                       // 1 for an archer on watch
    uint8_t goblin = 0;                      // 1 for a goblin
};

// One firework particle: a rocket (kind 0) or a spark (kind 1).
struct VillageParticle {
    float x = 0.0f, y = 0.0f, z = 0.0f;     // world units, y is height
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;  // world units per second
    float life = 0.0f;                      // seconds left
    float max_life = 0.0f;                  // seconds
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;  // 0..1
    float size = 0.0f;                      // world units
    uint8_t kind = 0;
};

// The village fields of the world state. The player's purse and weapons
// (souls, bulbs, weapon, forge, imbue, brew, owned) sit in the player block.
struct VillageState {
    std::vector<BuildCell> cells = std::vector<BuildCell>(BUILD_GRID_CELLS);
    std::vector<FelledSpot> felled;                 // in the order they fell
    std::vector<Villager> villagers;                // figures of the current place
    std::vector<VillageParticle> village_particles;  // fireworks
    uint64_t quest = 0;                             // current Elder's quest; only grows
    std::array<uint32_t, VILLAGE_ITEM_COUNT> inv_at_departure{};
    uint32_t souls_at_departure = 0;
    std::array<uint32_t, VILLAGE_ITEM_COUNT> inv{};    // the village inventory
    std::array<uint32_t, VILLAGE_ITEM_COUNT> stash{};  // the storage chest
    uint32_t q_prog = 0;    // progress of event-counted quests
    uint32_t letters = 0;   // letters delivered so far
    LastHit last_hit;
    uint32_t raid_wave = 0;     // 0 no raid, else the next wave to send
    float raid_timer = 0.0f;    // seconds until the next wave may come
    std::vector<Creature> raid_held;  // the wave's creatures, kept as they were while the player is in the tavern
    float tipsiness = 0.0f;     // seconds of tavern tipsiness left
    uint32_t guards = 0;        // archers hired, 0..8
    uint32_t bonks = 0;         // goblin bonks since the world was made
    uint8_t letter_held = 0;    // 1 while a letter is carried
    uint8_t letter = 0;         // recipient: 0 Elder, 1 Grundle, 2 Mother Hazel, 4 the trader
    uint8_t q_active = 0;       // 1 while the current quest is accepted
    uint8_t build_mode = 0;     // 1 while building mode is on
    uint8_t in_tavern = 0;      // 1 while the place is the tavern interior
    uint8_t fished = 0;         // 1 once fished since the last homecoming from outside
    uint8_t build_piece = 1;    // selected BuildPiece row, 1..8
};
