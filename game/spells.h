// The twelve spells: spell power, cast_spell with each effect, the shared
// area effects, Chain Lightning's hops, the wisp's shots and the spell and
// reliquary self-test.
#pragma once
#include <cstdint>

#include "game/effects.h"
#include "game/tables.h"
#include "game/vec2.h"

struct WorldState;

inline constexpr float SPELL_COOLDOWN = 0.48f;  // seconds between casts
inline constexpr float WISP_TIME = 12.0f;       // seconds a wisp stays

// The colour of a spell's particles and rings; spell 0 and bad indices give
// the Soul Bolt's empty colour.
Colour spell_colour(uint8_t spell);

// P = 30 × (1 + 0.15 × Attunement) × (1 + 0.25 × Piercing Grief).
float spell_power(const WorldState& world);

// Casts the selected spell toward the aim point; refused casts spend nothing.
// A selected spell outside the table is put back to Soul Bolt first.
void cast_spell(WorldState& world, Vec2 aim);

// Ring, particles and damage (knockback 6) to every creature within radius
// plus its own radius that the centre sees.
void spell_burst(WorldState& world, float x, float y, float radius, float damage, uint8_t kind);

// A blast: ring, particles and damage (knockback 7) with no line test.
void explode_at(WorldState& world, float x, float y, float radius, float damage);

// Up to four hops, each to the best seen creature; damage × 0.8 per hop.
void cast_chain_lightning(WorldState& world, float x, float y, Vec2 dir, float damage);

// The summoned wisp's timers and shots (a step of update_player).
void run_wisp_step(WorldState& world, float dt);
// Where the wisp circles the player at this clock.
Vec2 wisp_position(const WorldState& world);

// The result of the spell and reliquary self-test, with its six flags.
struct SpellSelftest {
    bool ok = false;
    bool chain = false, frost = false, wisp = false, pact = false, refused = false, knight = false;
};
SpellSelftest run_spell_selftest_checks();
// The self-test "systems": the result, and the debug line on standard error
// when ORVEK_SPELLDEBUG is present.
bool run_spell_selftest();
