// The playing screen: the world stepped each frame with the frame's input,
// the 3D view, the HUD and the panels, and the world's requests answered.
#pragma once
#include <cstdint>

struct LoopState;

// One playing frame, with the UI scale s.
void run_playing_screen(LoopState& loop, float s);

// Answers the world's request of this frame (and clears it): the bonfire,
// a boon choice, death, victory, the village's menus and the portal into
// depth 1. Any other value does nothing.
void answer_world_request(LoopState& loop);

// Frames between the village's profile saves.
inline constexpr uint32_t VILLAGE_SAVE_FRAMES = 1800;
