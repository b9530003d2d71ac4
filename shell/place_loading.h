// Entering a place: until the renderer has made the place ready ahead of its
// first frame (render/place_warm_up.h), the playing screen gives way to the
// place's loading frames, which show the fade's black and hold the game
// clock, so the world waits and then fades in as it did.
#pragma once

struct LoopState;

// Most time one loading frame spends on warm-up steps before it shows;
// a single step may take longer (seconds).
inline constexpr double PLACE_LOADING_FRAME_BUDGET = 0.05;

// Whether this frame is one of the place's loading frames: the playing
// screen over a place the renderer is not ready for (never for the harness's
// film and bot, which run their own frames, nor without a window).
bool place_is_loading(const LoopState& loop);

// One loading frame: warm-up steps for up to the budget, then the black.
void run_place_loading_frame(LoopState& loop);

// The black in place of the scene, and the fade at full, for a frame whose
// world walked into a new place (the tavern's door): its loading frames
// follow from the next frame.
void draw_place_loading_black(LoopState& loop);
