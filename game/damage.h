// Every hit of the game: damage_creature for a creature struck by the
// player's weapon, spell, bolt or blast, damage_player for the player struck
// by a creature, a projectile or a slam; and the floating texts they write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/creature.h"
#include "game/effects.h"

struct WorldState;

// The colour of a creature kind's blood (the particles of a hit).
Colour blood_colour(uint8_t kind);

// The writers of floating texts, each with its colour, life and emphasis.
void push_damage_number(std::vector<FloatingText>& texts, float amount, float x, float y, bool critical);
void push_stagger_text(std::vector<FloatingText>& texts, float x, float y);
void push_notice_text(std::vector<FloatingText>& texts, float x, float y);       // "!"
void push_material_text(std::vector<FloatingText>& texts, std::string text, Colour colour, float x, float y);
void push_healing_text(std::vector<FloatingText>& texts, uint32_t amount, float x, float y);  // "+{}"

// Material gain colours of the "+{} {}" text.
inline constexpr Colour IRON_ORE_TEXT_COLOUR = colour_from_bytes(220, 150, 120);
inline constexpr Colour EMBER_SHARD_TEXT_COLOUR = colour_from_bytes(255, 140, 60);

inline constexpr float STAGGER_KNOCKBACK = 8.0f;  // push that breaks a wind-up

// One hit on a creature. dir is the unit direction of the blow (attacker to
// creature), knockback the push strength, critical only changes how the
// number is shown. The Skeleton Knight's frontal guard halves it; blood,
// sparks, knockback, stagger and the damage number follow. Dead creatures
// stay in the list for the world's death step. A hit whose amount,
// direction or push is not finite is ignored.
void damage_creature(Creature& creature, std::vector<Particle>& particles, std::vector<FloatingText>& texts,
                     uint64_t& rng, float amount, float dir_x, float dir_y, float knockback, uint8_t critical);

// The player is struck by a blow from the point (from_x, from_y): ignored
// while dead, invulnerable or in the victory countdown; blocked by a raised
// shield facing it while stamina lasts; otherwise it lands (Iron Vow,
// Retribution) and may kill (Second Wind once a depth). A blow whose amount
// or source is not finite is ignored.
void damage_player(WorldState& world, float amount, float from_x, float from_y);

// The floating texts of one frame: life falls, they rise; the spent ones go.
void step_floating_texts(std::vector<FloatingText>& texts, float dt);
