// The ambient extras of the frame: under open sky a moon and seventy stars
// hung around the eye; everywhere forty floating lights over the open floor
// near the eye (fireflies outdoors, dust motes indoors); and in the outdoor
// depths of three biomes a weather of flecks moving with the eye. Placed
// from the world clock and effect_hash, so nothing is stored.
#pragma once
#include <cstdint>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

inline constexpr uint32_t STAR_COUNT = 70;
inline constexpr uint32_t FLOATING_LIGHT_COUNT = 40;

// A star's place on the sky and its half size.
struct StarPlacement {
    float azimuth = 0.0f;    // radians
    float elevation = 0.0f;  // radians
    float half_size = 0.0f;  // world units at 100 units
};
StarPlacement star_placement(uint32_t n);

// The weather of a depth: fleck count, vertical speed (units per second)
// and colour; no flecks in the village and in the first band's lands.
struct Weather {
    uint32_t flecks = 0;
    float speed = 0.0f;
    Colour colour;
};
Weather weather_for_depth(uint32_t depth);

// Where fleck n of a weather is at the world clock t: drifting along +x,
// falling or rising at the weather's speed, wrapped into the 16 × 6 × 16 box
// around the eye (from 2 below it to 4 above).
Vec3 weather_fleck(uint32_t n, const Weather& w, Vec3 eye, float t);

// The remainder of d by k made non-negative.
float wrap_positive(float d, float k);

// Writes the glow batch only.
void draw_ambient_extras(const WorldState& world, const CreaturePassView& view, MeshBatch& glow);
