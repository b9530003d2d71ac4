// Sizes of the scaled scene target and its two bloom targets.
#pragma once
#include <cstdint>

struct TargetSize {
    int32_t width = 1;   // pixels
    int32_t height = 1;  // pixels
};

// Largest side a target is made with; a larger request is saturated here
// rather than asking the driver for an impossible texture.
inline constexpr int32_t MAX_TARGET_SIDE = 16384;  // pixels

// The scene target for a logical screen size and the 3D resolution scale:
// each side rounded to the nearest pixel (halves away from zero), at least 1.
TargetSize scaled_scene_size(float screen_width, float screen_height, float scale);
// A bloom target: each side of the scene's divided (integer division), at least 1.
TargetSize bloom_size(TargetSize scene, int32_t divisor);
