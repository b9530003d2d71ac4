// Entering a place: until the renderer has made the place ready ahead of its
// first frame (render/place_warm_up.h), the playing screen gives way to the
// place's loading frames, which hold the game clock, so the world waits and
// then fades in from black as it did. A loading frame shows, on the fade's
// black, the place's name over its depth (or the village's line) and a bar
// of the warm-up's steps done.
#pragma once
#include <string>

struct LoopState;
struct UiFonts;
struct WorldState;

// Most time one loading frame spends on warm-up steps before it shows;
// a single step may take longer (seconds).
inline constexpr double PLACE_LOADING_FRAME_BUDGET = 0.05;

// Whether this frame is one of the place's loading frames: the playing
// screen over a place the renderer is not ready for (never for the harness's
// film and bot, which run their own frames, nor without a window).
bool place_is_loading(const LoopState& loop);

// One loading frame: warm-up steps for up to the budget, then the picture.
void run_place_loading_frame(LoopState& loop);

// The loading frame in place of the scene, and the fade at full, for a
// frame whose world walked into a new place (the tavern's door): its
// loading frames follow from the next frame.
void draw_place_loading_frame(LoopState& loop);

// The bar's box in logical pixels at a screen size; its fill runs from x.
struct LoadingBarBox {
    float x = 0, y = 0, w = 0, h = 0;
};
LoadingBarBox place_loading_bar_box(float screen_w, float screen_h);

// The two lines a loading frame shows: the place's name, then its depth
// ("Depth IV") or, in the village, what the place is.
struct PlaceTitle {
    std::string name, line;
};
PlaceTitle place_title_of(const WorldState& world);

// The picture itself: the black, the title and the bar filled to `share`
// (0..1) of its width.
void draw_place_loading_picture(const UiFonts& ui, const PlaceTitle& title, float share);
