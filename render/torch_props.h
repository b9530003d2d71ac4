// The props at the torch points of a place: under open sky a wooden post
// with a hanging lantern, indoors a metal wall torch with a cup and, near the
// eye, two curls of smoke; each with its flame.
#pragma once
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

// One smoke puff of a wall torch at the world clock: its phase 0..1 through
// the cycle, the sideways sway and the rise above the cup.
struct SmokePuff {
    float phase = 0.0f;
    float sway = 0.0f;      // world units along the camera's right
    float height = 0.0f;    // world height of the centre
    float half_size = 0.0f;
    float alpha = 0.0f;
};
SmokePuff torch_smoke(uint32_t torch, uint32_t puff, float time);

// The flame phase of the torch at index i: 3.1 i.
inline constexpr float torch_flame_phase(uint32_t i) { return 3.1f * float(i); }

// A torch post with its flames lies within POST_CULL_RADIUS of the point
// POST_CULL_OFFSET along x and POST_CULL_LIFT above its foot (left out when
// that sphere is out of view), and within POST_REACH of its foot horizontally
// (bracket 0.31, flame sprites 0.7): wholly beyond the view's far detail
// distance its rounded boxes are plain.
inline constexpr float POST_CULL_OFFSET = 0.12f;  // world units
inline constexpr float POST_CULL_LIFT = 1.0f;     // world units
inline constexpr float POST_CULL_RADIUS = 1.3f;   // world units
inline constexpr float POST_REACH = 0.8f;         // world units

// Every torch point within the draw distance.
void draw_torch_props(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow);
