// The film (ORVEK_TEST=film): a tour of scenes, each a fixed number of frames
// at a fixed 1/30 s step along its camera path, every frame saved as
// "{out}/f{:05}.png".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "game/vec2.h"

struct LoopState;
struct WorldState;

inline constexpr float FILM_STEP = 1.0f / 30.0f;  // seconds of game time a frame
inline constexpr uint64_t FILM_SEED_OFFSET = 7;   // every scene's world: the start-up seed + 7
inline constexpr uint32_t FILM_MAX_SCENE_FRAMES = 1'000'000;

// One scene of the tour: a depth with the autopilot playing (depth > 0), or a
// village view of that name moved along its path: from a0 to a1 forwards and
// from b0 to b1 sideways (world units), eased.
struct FilmScene {
    uint32_t depth;            // 0: a village view
    const char* village_view;  // the village preview's name, for depth 0
    float a0, a1, b0, b1;
    bool hud;
};
// Scene i of the tour; every index from 8 on is the tavern.
const FilmScene& film_scene(size_t index);

// Frames a scene of this many seconds lasts: duration / (1/30 s) in single
// precision, truncated; not a number or below one frame gives 0.
uint32_t film_scene_frames(float duration);

// The file of frame n: "{folder}/f{:05}.png".
std::string film_frame_path(std::string_view folder, uint32_t frame);

// Where the camera stands on frame k of n of a village scene, from the base
// point with forward f and side r.
Vec2 film_camera_point(const FilmScene& scene, Vec2 base, Vec2 f, Vec2 r, uint32_t k, uint32_t n);

struct FilmRun {
    std::vector<float> durations;  // seconds, one a scene
    size_t next_scene = 0;         // index of the next duration to start
    size_t scene = 0;              // the scene being filmed
    uint32_t frame_in_scene = 0;
    uint32_t scene_frames = 0;
    uint32_t frame_number = 0;     // numbers the saved pictures
    Vec2 base, forward, side, target;
};

// Starts the film from ORVEK_DURS; the frames run through run_film_frame.
void start_film(LoopState& loop);
// One film frame in place of the screen: set up the next scene when one
// ends, step and draw the world, save the picture; ends the program after
// the last scene.
void run_film_frame(LoopState& loop, float s);

