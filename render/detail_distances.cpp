#include "render/detail_distances.h"

#include <algorithm>
#include <cmath>

#include "models/village_scene.h"

namespace {

// Each switch lies where the fog leaves so little of what changes that the
// whole picture stays within 12 levels of 255 but on a few edges (the
// savings_compare_bench benchmark measures it, scene by scene); the simpler
// the form, the more of it the fog must cover.
constexpr float MID_DETAIL_FOG = 0.72f;
constexpr float FAR_DETAIL_FOG = 0.8f;
constexpr float FAR_DETAIL_LEAST = 20.0f;  // world units
constexpr float DISTANT_DETAIL_FOG = 0.9f;
constexpr float DISTANT_DETAIL_LEAST = 32.0f;  // world units
constexpr float BARE_FOG = 0.95f;
// The stand-ins are measured each on its own box (savings_compare_bench: at
// most 1 % of its pixels off by more than 12 levels, and no frame-to-frame
// change in it larger than the model's as it comes nearer). At 72 % and
// 80 % the boxes showed: up to 3.7 % of a box at 72 %, and a stand-in
// moving in the fog changed more pixels from frame to frame than its model.
constexpr float STAND_IN_FOG = 0.85f;
// The world material's thickening near the ground under the eye: the
// density grows by up to this share, fully within GROUND_FOG_FULL of that
// ground and none from GROUND_FOG_NONE up (world units).
constexpr float GROUND_FOG_GAIN = 0.55f;
constexpr float GROUND_FOG_RISE_SCALE = 0.6f;  // per world unit
constexpr float GROUND_FOG_OFFSET = 1.2f;

}  // namespace

float fog_cover_distance(float fog_density, float share) {
    if (!(fog_density > 0.0f) || !(share > 0.0f && share < 1.0f)) return 1e30f;
    return -std::log(1.0f - share) / fog_density;
}

float far_detail_distance(float fog_density) {
    return std::max(FAR_DETAIL_LEAST, fog_cover_distance(fog_density, FAR_DETAIL_FOG));
}

float mid_detail_distance(float fog_density) {
    return std::min(far_detail_distance(fog_density),
                    std::max(FAR_DETAIL_LEAST, fog_cover_distance(fog_density, MID_DETAIL_FOG)));
}

float distant_detail_distance(float fog_density) {
    return std::max(DISTANT_DETAIL_LEAST, fog_cover_distance(fog_density, DISTANT_DETAIL_FOG));
}

float village_simple_beyond(float fog_density) { return far_detail_distance(fog_density) + VILLAGE_MODEL_RADIUS; }

float creature_stand_in_beyond(float fog_density) {
    return fog_density > 0.0f ? FAR_DETAIL_LEAST : 1e30f;
}

float fog_share_at(float fog_density, float view_depth, float rise) {
    if (!(fog_density > 0.0f) || !(view_depth > 0.0f) || !std::isfinite(rise)) return 0.0f;
    const float thickening =
        1.0f + GROUND_FOG_GAIN * std::clamp(GROUND_FOG_OFFSET - GROUND_FOG_RISE_SCALE * rise, 0.0f, 1.0f);
    return 1.0f - std::exp(-view_depth * fog_density * thickening);
}

bool fogged_for_stand_in(float fog_density, float view_depth, float top_rise) {
    return fog_share_at(fog_density, view_depth, top_rise) >= STAND_IN_FOG;
}

float distant_bare_beyond(float fog_density) {
    return std::max(distant_detail_distance(fog_density), fog_cover_distance(fog_density, BARE_FOG));
}
