// The two bosses: the Bell Warden (kind 6) and the Hollow King (kind 7), their
// attack patterns, the half-health enrage, the horn at first sight and what
// a boss's death does to the place.
#pragma once
#include <cstdint>

#include "game/depth_map.h"
#include "game/vec2.h"

struct WorldState;
struct Creature;
struct PlayerBearing;

// Creature limits of the summons: the place must hold fewer than this many
// creatures for the Bell Warden to summon, at most this many for the King.
inline constexpr uint64_t WARDEN_SUMMON_LIMIT = 6;
inline constexpr uint64_t KING_SUMMON_LIMIT = 4;

// Appends n hostile shots in a ring around (x, y): shot i at angle
// i / n × 2π + phase, starting 0.6 out, radius 0.22, life 6 s, King's look.
void spawn_projectile_ring(WorldState& world, float x, float y, uint32_t n, float speed, float phase, float damage);

// (x, y) kept one cell inside the room's walls; the room must be at least
// two cells wide and high.
Vec2 clamp_to_room(const Room& room, float x, float y);

// The boss counts as enraged while below half its maximum health.
bool boss_is_enraged(const Creature& boss);

// The enrage check of a boss's step: the first time it is below half health
// it staggers, clears every hostile shot and slam zone, throws a close player
// back and says so. True when it enraged this frame (it does nothing else).
bool check_boss_enrage(WorldState& world, Creature& boss, const PlayerBearing& bearing);

// One frame of a boss's behaviour (after the shared timers, knockback and
// noticing). Summons go to world.creatures.
void step_bell_warden(WorldState& world, Creature& boss, const PlayerBearing& bearing, float dt);
void step_hollow_king(WorldState& world, Creature& boss, const PlayerBearing& bearing, float dt);

// The horn when a boss depth's boss first notices the player.
void check_boss_first_sight(WorldState& world);

// What a boss's death does besides its own drops: the exit opens, every
// hostile shot and slam zone goes, every creature in the list gets health
// and souls 0, a reliquary appears beyond the exit, and the Hollow King
// starts the victory countdown.
void apply_boss_death(WorldState& world, const Creature& boss);
