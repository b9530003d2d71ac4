// The interaction prompt and what Interact does on the level object or the
// way out in reach, and the village's build controls. Steps of update_player.
#pragma once
#include <cstdint>
#include <string_view>

struct WorldState;
struct MoveIntents;

// Reach of a level object for Interact (0: no prompt).
float interaction_radius(uint8_t kind, uint8_t variant);

// The prompt of an object (empty when it has none); letter_for_it picks the
// letter prompt of kinds 4 to 8.
std::string_view interaction_prompt(uint8_t kind, uint8_t variant, bool letter_for_it);

// Step 20: chooses the prompt, carries out Interact, the ways out, then the
// village tick in the village.
void run_interaction_step(WorldState& world, float dt, bool interact);

// Step 4 in the village: B, the wheel, 1 to 8, Attack pressed, X.
void run_build_controls(WorldState& world, MoveIntents& intents);

// Takes down the build piece or roof 1.7 units ahead with its refund.
void demolish_ahead(WorldState& world);
