// The village's per-frame step: tipsiness, fireworks, the gnomes, archers and
// goblins with their speech bubbles, the raid and the plot interactions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/effects.h"

struct WorldState;

// Speech bubbles: at most this many floating texts, none within this distance
// of another, none farther than this from the player.
inline constexpr size_t BUBBLE_LIMIT = 3;
inline constexpr float BUBBLE_SPACING = 4.0f;   // world units
inline constexpr float BUBBLE_HEARING = 16.0f;  // world units
inline constexpr float BUBBLE_LIFE = 1.8f;      // seconds

// Archers on watch: reach, arrow rate and arrow damage.
inline constexpr float ARCHER_RANGE = 12.0f;     // world units
inline constexpr float ARCHER_COOLDOWN = 1.4f;   // seconds between arrows
float archer_arrow_damage(uint64_t quest);

// One step of the village: in the village and in the tavern, every frame.
// `interact` is true on the frame the player update takes an interact press.
void village_tick(WorldState& world, float dt, bool interact);

// A bark over (x, z), unless the rule of bubbles keeps it silent.
void spawn_speech_bubble(WorldState& world, float x, float z, std::string_view text, Colour colour);
