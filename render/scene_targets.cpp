/*
 * Turns a screen size and a scale into whole-pixel sizes for the scene target, and divides that
 * size down for the bloom targets, with every side kept at 1 or more so that no target comes out
 * empty.
 */
#include "render/scene_targets.h"

#include <algorithm>
#include <cmath>

namespace {

// Both limits are tested while the value is still a float, because converting a float that does
// not fit into int32_t is undefined. For example 0.3 rounds to 0 and gives 1, 540.5 gives 541, and
// infinity stops at the upper limit.
int32_t target_side(float pixels) {
    float rounded = std::round(pixels);  // halves away from zero
    // The comparison is negated on purpose: every comparison with NaN is false, so written as
    // rounded < 1.0f it would let NaN through to the conversion below.
    if (!(rounded >= 1.0f)) return 1;    // also NaN
    if (rounded >= float(MAX_TARGET_SIDE)) return MAX_TARGET_SIDE;
    return int32_t(rounded);
}

}  // namespace

// The sides are rounded and limited separately, so the aspect ratio can shift slightly, and shifts
// more once one side reaches the maximum. 1366 x 768 at 0.75 is 1024.5 x 576 and becomes 1025 x
// 576.
TargetSize scaled_scene_size(float screen_width, float screen_height, float scale) {
    return {target_side(screen_width * scale), target_side(screen_height * scale)};
}

// The divisor must not be zero. Division drops the remainder, so a side of 1025 with divisor 4
// gives 256, and a side of 5 with divisor 10 gives 0, which is raised to 1. There is no upper
// limit here: with a positive divisor the result never exceeds a scene side of at least 1.
TargetSize bloom_size(TargetSize scene, int32_t divisor) {
    return {std::max(1, scene.width / divisor), std::max(1, scene.height / divisor)};
}
