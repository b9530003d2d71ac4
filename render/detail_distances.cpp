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

float creature_stand_in_beyond(float fog_density) { return mid_detail_distance(fog_density); }

float distant_bare_beyond(float fog_density) {
    return std::max(distant_detail_distance(fog_density), fog_cover_distance(fog_density, BARE_FOG));
}
