// Post-processing of the scene target: a bright-pass blur into the quarter
// target, a softer blur into the tenth target, the two summed into one
// quarter-size bloom image, and the composite to the screen with edge
// smoothing, bloom, the colour look, contrast, vignette and grain.
//
// Orientation: render targets keep GL's convention (a camera's top lands at
// v = 1), and draw_target_with_material draws its source unflipped through
// camera_2d_for_target, so every pass mirrors its source vertically. The
// quarter-size bloom is therefore upside down relative to the scene, the
// tenth-size bloom (mirrored twice) upright; the sum pass reads the quarter
// (its source) at its own (u, v) and the tenth at (u, 1 - v), and mirrors
// the sum upright again. The composite reads the sum at (u, v) and draws the
// scene texture to the screen with flip_y.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/material.h"

struct RenderCache;

inline constexpr float BLOOM_THRESHOLD = 0.62f;         // brightest channel that starts to glow
inline constexpr float VIGNETTE_STRENGTH = 0.55f;
inline constexpr float GRAIN_STRENGTH = 0.022f;
inline constexpr int SHADER_STYLE_COUNT = 5;            // the colour looks 0..4

// Bloom strength of the composite: gentler under open sky than indoors.
float bloom_strength(bool open_sky);

// One post pass: clears `destination` to opaque black and draws `source`
// over all of it with `material` (the picture ends up mirrored vertically).
void draw_target_with_material(const Texture& source, const RenderTarget& destination, Material material);

// The bloom passes alone: the bright pass into the quarter target, the blur
// into the tenth target and the two summed into the bloom image the
// composite reads. Needs the scene target.
void run_bloom_passes(RenderCache& rc);

// The bloom passes and the composite of the cache's scene target to the
// screen. `clock` is the world clock in seconds (the grain pattern), `style`
// the colour look 0..4. Needs the scene target.
void run_post_passes(RenderCache& rc, bool open_sky, float clock, uint64_t style);

// The scene target through the composite to the whole screen with the
// composite's current uniforms (the last scene again, behind a menu).
void draw_scene_composite(const RenderCache& rc);
