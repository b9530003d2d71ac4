#include "render/detail_distances.h"

#include <algorithm>
#include <cmath>

#include "models/village_scene.h"

namespace {

constexpr float FAR_DETAIL_FOG = 0.4f;
constexpr float FAR_DETAIL_LEAST = 20.0f;  // world units
constexpr float DISTANT_DETAIL_FOG = 0.65f;
constexpr float DISTANT_DETAIL_LEAST = 32.0f;  // world units
constexpr float BARE_FOG = 0.92f;
constexpr float FIGURE_FOG = 0.8f;
constexpr float FIGURE_LEAST = 40.0f;  // world units

}  // namespace

float fog_cover_distance(float fog_density, float share) {
    if (!(fog_density > 0.0f) || !(share > 0.0f && share < 1.0f)) return 1e30f;
    return -std::log(1.0f - share) / fog_density;
}

float far_detail_distance(float fog_density) {
    return std::max(FAR_DETAIL_LEAST, fog_cover_distance(fog_density, FAR_DETAIL_FOG));
}

float distant_detail_distance(float fog_density) {
    return std::max(DISTANT_DETAIL_LEAST, fog_cover_distance(fog_density, DISTANT_DETAIL_FOG));
}

float figure_reach(float fog_density, float reach) {
    return std::min(reach, std::max(FIGURE_LEAST, fog_cover_distance(fog_density, FIGURE_FOG)));
}

float village_simple_beyond(float fog_density) { return far_detail_distance(fog_density) + VILLAGE_MODEL_RADIUS; }

float creature_stand_in_beyond(float fog_density) { return far_detail_distance(fog_density); }

float distant_bare_beyond(float fog_density) {
    return std::max(distant_detail_distance(fog_density), fog_cover_distance(fog_density, BARE_FOG));
}
