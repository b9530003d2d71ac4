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

// The plain stand-in of a kind whose own model is not built yet: a body of
// the kind's colour and rest height, as wide as the creature, with its eyes
// facing forward. Returns the rest height × the frame scale's growth.
float draw_creature_marker(ModelFrame& frame, const CreaturePose& pose, const Creature& creature);

// Camera distances below which the small parts of the models are drawn.
inline constexpr float SMALL_PARTS_DISTANCE = 7.0f;   // world units
inline constexpr float MEDIUM_PARTS_DISTANCE = 13.0f; // world units
