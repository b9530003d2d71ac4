// Weapons and the melee: the metal factors, weapon keys, the shield, the
// three-step combo and the resolution of a swing's hit against creatures,
// containers and hostile projectiles, with the forge imbues and the
// Moonblade and Stormcall waves. Steps of update_player.
#pragma once
#include <cstdint>

#include "game/tables.h"

struct WorldState;
struct MoveIntents;

// Metal factor of a forge level: 0 Iron 1.0, 1 Steel 1.2, 2 Gnomesteel 1.42,
// 3 and above Starmetal 1.7.
float metal_factor(uint8_t forge_level);

// The wielded slot, kept inside the table (a bad slot counts as the sword).
uint8_t wielded_slot(const WorldState& world);
const WeaponRow& wielded_weapon(const WorldState& world);

// Swing-speed factor: (1 + 0.22 × Swift Hands) × the weapon's speed.
float swing_speed_factor(const WorldState& world);

// Reach and full arc (radians) of the current swing, finisher included.
float melee_reach(const WorldState& world);
float melee_arc(const WorldState& world);
// Base damage of the current swing before the crit and spread draws.
float melee_base_damage(const WorldState& world);

// Keys 1 to 5 and R (book closed, not in build mode for the numbers).
void run_weapon_keys(WorldState& world);
// Switches to a slot when owned, not wielded and no swing runs; false otherwise.
bool switch_weapon(WorldState& world, uint8_t slot);

// The shield's raised state, its timers and its ease.
void run_shield_step(WorldState& world, const MoveIntents& intents, float dt);

// Swing start, progress and the hit at 45 % of the swing.
void run_melee_step(WorldState& world, const MoveIntents& intents, float dt);

// Cancels the current swing (the roll does): timer 0, hit marked done.
void cancel_swing(WorldState& world);

// Resolves the current swing's hit (the melee step calls it once per swing).
void resolve_melee_hit(WorldState& world);
