// The kind models draw_creature dispatches to. Each writes the frame's scale
// and the opaque batch's surface, appends its parts in drawing order and
// returns its height H (the frame applies the fall to it).
#pragma once
#include "game/creature.h"
#include "models/creature_frame.h"

float draw_hollow_model(ModelFrame& frame, const CreaturePose& pose, float distance);
float draw_crawler_model(ModelFrame& frame, const CreaturePose& pose, float distance);
// Reads the creature's attack direction for its bow.
float draw_skeletal_archer_model(ModelFrame& frame, const CreaturePose& pose, const Creature& creature,
                                 float distance);
float draw_wraith_model(ModelFrame& frame, const CreaturePose& pose, float distance);
float draw_skeleton_knight_model(ModelFrame& frame, const CreaturePose& pose, float distance);

// Read the attack variant, the lunge direction and the stunned state.
float draw_brute_model(ModelFrame& frame, const CreaturePose& pose, const Creature& creature, float distance);
float draw_cultist_model(ModelFrame& frame, const CreaturePose& pose, float distance);
// Reads the attack variant, the lunge direction and the enraged flag.
float draw_bell_warden_model(ModelFrame& frame, const CreaturePose& pose, const Creature& creature, float distance);
// Reads the health for its candles.
float draw_hollow_king_model(ModelFrame& frame, const CreaturePose& pose, const Creature& creature, float distance);
float draw_gnome_witch_model(ModelFrame& frame, const CreaturePose& pose, float distance);
float draw_bone_spider_model(ModelFrame& frame, const CreaturePose& pose, float distance);
float draw_spirit_wolf_model(ModelFrame& frame, const CreaturePose& pose, float distance);

// The Hollow King's candles: six below half health, else four.
int hollow_king_candles(float health, float max_health);
// The Spirit Wolf's attack glow g = 0.35 + 0.5·min(strike + windup, 1).
float spirit_wolf_glow(float windup, float strike);

// Camera distances below which the small parts of the models are drawn.
inline constexpr float SMALL_PARTS_DISTANCE = 7.0f;   // world units
inline constexpr float MEDIUM_PARTS_DISTANCE = 13.0f; // world units
