// What every creature does each frame: its timers, burning, knockback,
// noticing the player, the behaviour of its group, the facing and walk
// values the models read; the shared steering and wall collision; and the
// separation pass that keeps creatures from overlapping.
#pragma once
#include <array>
#include <cstdint>

#include "game/creature.h"
#include "game/vec2.h"

struct WorldState;

// Behaviour groups of the kinds.
enum CreatureGroup : uint8_t {
    GROUP_LUNGER = 0,   // A: Hollow, Spirit Wolf
    GROUP_WEAVER = 1,   // B: Crawler, Bone Spider
    GROUP_RANGED = 2,   // C: Skeletal Archer, Cultist, Gnome Witch
    GROUP_DASHER = 3,   // D: Wraith
    GROUP_HEAVY = 4,    // E: Brute, Skeleton Knight
    GROUP_WARDEN = 5,   // F: Bell Warden
    GROUP_KING = 6,     // G: Hollow King
};

// Per-kind movement values, in kind order.
struct CreatureMotionRow {
    CreatureGroup group;
    float steering_rate;  // per second: how fast the walk velocity follows the wanted one
    float stride;         // world units per leg cycle (elites stride 1.25 times longer)
    bool passes_walls;    // moves through rock, kept inside the map's active area
};

inline constexpr std::array<CreatureMotionRow, CREATURE_KIND_COUNT> CREATURE_MOTION{{
    {GROUP_LUNGER, 8.7f, 0.36f, false},   // Hollow
    {GROUP_WEAVER, 14.0f, 0.36f, false},  // Crawler
    {GROUP_RANGED, 8.7f, 0.312f, false},  // Skeletal Archer
    {GROUP_DASHER, 4.2f, 0.6f, true},     // Wraith
    {GROUP_HEAVY, 5.2f, 0.52f, false},    // Brute
    {GROUP_RANGED, 8.7f, 0.36f, false},   // Cultist
    {GROUP_WARDEN, 5.2f, 0.84f, false},   // Bell Warden
    {GROUP_KING, 4.2f, 0.6f, true},       // Hollow King
    {GROUP_RANGED, 8.7f, 0.34f, false},   // Gnome Witch
    {GROUP_WEAVER, 14.0f, 0.34f, false},  // Bone Spider
    {GROUP_LUNGER, 8.7f, 0.48f, true},    // Spirit Wolf
    {GROUP_HEAVY, 5.2f, 0.42f, false},    // Skeleton Knight
}};

// The motion row of a kind byte; kinds above 11 move as the Hollow.
constexpr const CreatureMotionRow& creature_motion(uint8_t kind) {
    return kind < CREATURE_KIND_COUNT ? CREATURE_MOTION[kind] : CREATURE_MOTION[CREATURE_HOLLOW];
}

constexpr bool is_boss_kind(uint8_t kind) { return kind == CREATURE_BELL_WARDEN || kind == CREATURE_HOLLOW_KING; }

// Where the player is from a creature at the start of its step: the distance
// and the unit direction toward the player ((0, 1) when they coincide).
struct PlayerBearing {
    float d = 0.0f;
    Vec2 dir{0.0f, 1.0f};
};
PlayerBearing bearing_to_player(const WorldState& world, Vec2 from);

// Moves the creature by (dx, dy) and tells whether a wall stopped any part
// of the move. Wall-passing kinds take the whole move only when it ends
// strictly inside the active map area (else they stay) and are never
// blocked; the others move in sub-steps of at most 0.2, x then y, against
// circle_is_free with radius min(own radius, 0.45).
bool move_with_collision(WorldState& world, Creature& creature, float dx, float dy);

// Steers the walk velocity toward w × speed × factor at the kind's rate and
// moves by it; a blocked move leaves the velocity the creature really had.
void steer_creature(WorldState& world, Creature& creature, Vec2 w, float factor, float dt);

// The attack's hit: once per lunge or charge, when the player is within
// `reach` of the creature's position now, damage × factor from there.
void strike_if_in_reach(WorldState& world, Creature& creature, float reach, float factor);


// A hostile projectile (pierce 0) flying from (x, y) at angle a.
void fire_hostile_shot(WorldState& world, float x, float y, float angle, float speed, float radius, float damage,
                       float life, uint8_t look);

// One frame of one creature (bosses included). The player's position is the
// one the player step left; summoned creatures go to world.creatures, which
// the world update keeps empty for them during the creature step.
void step_creature(WorldState& world, Creature& creature, float dt);

// The creature step of the world update: the list is taken out, each
// creature steps in order (spawns land in the emptied list and count toward
// the summon limits with creatures_at_start), then the spawns are appended.
void run_creature_step(WorldState& world, float dt);

// Pushes overlapping creatures apart, all pairs in list order.
void separate_creatures(WorldState& world);
