// The plain stand-in of the kinds whose models are not built yet.
#include <algorithm>

#include "models/creature_kinds.h"
#include "models/creature_parts.h"

namespace {
constexpr float MIN_MARKER_RADIUS = 0.2f;  // world units
constexpr float EYE_HEIGHT = 0.85f;        // share of the marker's height
}  // namespace

float draw_creature_marker(ModelFrame& f, const CreaturePose& pose, const Creature& c) {
    const CreatureModelRow& row = CREATURE_MODEL_ROWS[c.kind < CREATURE_KIND_COUNT ? c.kind : 0];
    const float growth = row.elite_grows ? pose.base_scale : 1.0f;
    const float height = row.rest_height * growth;
    const float radius = std::max(c.radius, MIN_MARKER_RADIUS);
    f.scale = 1.0f;  // the marker is sized in world units
    f.batch.material = SURFACE_PLAIN;
    add_part_ellipsoid(f, frame_point(f, 0.0f, 0.5f * height, 0.0f), radius, 0.5f * height, radius, row.marker_colour);
    add_glowing_eyes(f, frame_point(f, 0.0f, EYE_HEIGHT * height, 0.9f * radius), 0.3f * radius, 0.04f,
                     Colour{1.0f, 0.85f, 0.45f, 1.0f});
    return height;
}
