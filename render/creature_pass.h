// The creatures of the current place in the frame: live creatures culled,
// lit, offset by their knock-back and lunge and built by draw_creature, with
// their wind-up and elite rings, flames and health-bar anchors; then the
// corpses falling over and sinking; and the flame every fire of the scene uses.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "game/terrain.h"
#include "mesh/frustum.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

struct WorldState;

// What the frame hands the creature pass.
struct CreaturePassView {
    Vec3 eye;                  // world units
    Vec3 right;                // camera right, for sprites
    Vec3 up;                   // camera up, for sprites
    float reach = 0.0f;        // draw distance, world units (x–z)
    float time = 0.0f;         // world clock, seconds
    const FrustumPlanes* planes = nullptr;
    std::span<const PointLight> lights;  // the place's fixed lights
    // Lean frames: the scene's props lying wholly beyond this ground distance
    // (world units) are built at the least detail; 1e30 builds them all full.
    float far_detail = 1e30f;
    // Beyond this (x–z, world units) a creature or corpse that is not a boss
    // is drawn as its box stand-in (models/creature_stand_in) where the fog
    // it gets itself hides enough of it (render/detail_distances): the fog's
    // density, the camera's forward axis (unit) and the height of the ground
    // under the eye give its fog.
    float stand_in_beyond = 1e30f;
    float fog_density = 0.0f;  // per world unit of view depth; 0 draws no stand-in
    Vec3 forward{};            // unit
    float eye_ground = 0.0f;   // world units
    // Where a stand-in's model is built for its glows and dropped; the pass
    // uses one of its own when none is given.
    MeshBatch* scratch = nullptr;
};

// Where a hurt creature's health bar goes, in drawing order.
struct HealthBarAnchor {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // world point
    float fraction = 0.0f;               // health / max health, 0..1
    uint8_t elite = 0;
};

// The clock and camera axes every flame of a frame shares.
struct FlameContext {
    float time = 0.0f;  // world clock, seconds
    Vec3 right;
    Vec3 up;
};

// How many creatures or corpses a pass built, and how many of them as stand-ins.
struct FiguresBuilt {
    uint32_t drawn = 0;
    uint32_t stand_ins = 0;
};

// Live creatures in list order; `bars` is emptied first and gets one anchor
// per hurt creature that is not a boss.
FiguresBuilt draw_creature_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                                MeshBatch& glow, std::vector<HealthBarAnchor>& bars);

// Corpses in list order: no bob, offset, rings, flames or bars.
FiguresBuilt draw_corpse_pass(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                              MeshBatch& glow);

// Four glow sprites: three flickering tongues and a soft glow, `scale` the
// flame's size, `phase` its own offset in the flicker.
void draw_flames(const FlameContext& context, MeshBatch& glow, Vec3 position, float scale, float phase);

// The fall (smoothstep of s / 0.55) and the sink below the ground (0 until
// 1.4 s, 0.5 at 2.2 s) of a corpse `seconds_dead` after death.
float corpse_fall(float seconds_dead);
float corpse_sink(float seconds_dead);

// How far a live creature's model is moved along its facing: back when hit,
// forward in a swing, back while winding up.
float creature_offset(float hurt, float swing, float windup);
