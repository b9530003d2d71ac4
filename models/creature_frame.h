// The creature model frame: one call of draw_creature builds a live creature
// or a corpse into the scene's two mesh batches, from its pose, every frame.
// The frame picks the detail, works out the pose values, lays the shadow disc,
// sets up the ModelFrame every part builder places its parts with, hands over
// to the kind's model and returns the model's height.
#pragma once
#include <array>
#include <cstdint>

#include "game/creature.h"
#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// The drawing frame of one creature, built on the caller's stack for one call.
struct ModelFrame {
    MeshBatch& batch;        // opaque batch: lit, shadowed world geometry
    MeshBatch& glow;         // glow batch: additive sprites
    Vec3 origin;             // model origin: the ground point under the creature
    Vec3 forward;            // facing (fx, 0, fz), unit
    Vec3 move_dir;           // unit horizontal movement direction
    Vec3 lean;               // lean vector (lean factor × walk amount × move_dir)
    Vec3 side;               // (−fz, 0, fx)
    float scale = 1.0f;      // kind's scale factor × base scale, written by the kind's model
    float light = 0.0f;      // baked light value of every primitive
    float hurt = 0.0f;       // hurt timer, seconds (0.12 when freshly hit; may be negative)
    float tilt_sin = 0.0f;   // sine of the fall tilt
    float tilt_cos = 1.0f;   // cosine of the fall tilt
    Vec3 cam_right;          // camera right, for camera-facing sprites
    Vec3 cam_up;             // camera up, for camera-facing sprites
};

// The pose values worked out once per call and read by the kind models.
struct CreaturePose {
    float strike = 0.0f;       // p: strike or release pulse, else the swing value
    float recoil = 0.0f;       // r: 1 − S(t / 0.42) while recovering, else 0
    float windup = 0.0f;       // W, 0..1
    float swing = 0.0f;        // S, 0..1
    float walk_phase = 0.0f;   // φ, radians
    float walk_amount = 0.0f;  // A: the creature's walk amount × (1 − fall)
    float state_time = 0.0f;   // t, seconds in the AI state
    float idle_phase = 0.0f;   // I, seconds
    float time = 0.0f;         // T, seconds since start
    float fall = 0.0f;         // f: 0 standing .. 1 lying
    float base_scale = 1.0f;   // b: 1.25 for an elite, else 1
    uint8_t state = 0;         // AI state as the models see it
};

// Frame constants of one creature kind.
struct CreatureModelRow {
    float scale_factor;    // frame scale before the base scale
    bool elite_grows;      // frame scale × base scale for an elite
    float lean_factor;     // lean per unit of walk amount
    bool shadow_disc;      // a soft disc under the creature
    float rest_height;     // height a standing, neutral, non-elite creature returns
};

inline constexpr std::array<CreatureModelRow, CREATURE_KIND_COUNT> CREATURE_MODEL_ROWS{{
    {0.6f, true, 0.11f, true, 1.17f},   // Hollow
    {1.0f, true, 0.04f, true, 0.34f},   // Crawler
    {0.6f, true, 0.11f, true, 1.17f},   // Skeletal Archer
    {1.0f, true, 0.11f, false, 1.67f},  // Wraith
    {1.0f, true, 0.16f, true, 1.85f},   // Brute
    {0.6f, true, 0.11f, true, 1.17f},   // Cultist
    {1.0f, false, 0.16f, true, 2.85f},  // Bell Warden
    {1.0f, false, 0.11f, false, 2.48f}, // Hollow King
    {0.78f, true, 0.11f, true, 1.70f},  // Gnome Witch
    {1.15f, true, 0.04f, true, 0.58f},  // Bone Spider
    {1.05f, true, 0.06f, false, 1.00f}, // Spirit Wolf
    {0.74f, true, 0.16f, true, 2.05f},  // Skeleton Knight
}};

// Camera distances (world units) at which the detail drops: below NEAR the
// detail is 10, below FAR 7, else 5.
inline constexpr float MODEL_NEAR_DISTANCE = 7.0f;
inline constexpr float MODEL_FAR_DISTANCE = 15.0f;
// Segment levels of the three detail steps; the batch is left at the first.
inline constexpr uint64_t MODEL_DETAIL_NEAR = 10;
inline constexpr uint64_t MODEL_DETAIL_MID = 7;
inline constexpr uint64_t MODEL_DETAIL_FAR = 5;
// Fall tilt of a lying corpse, radians.
inline constexpr float CORPSE_TILT = 1.45f;
// Share of its height a lying body loses.
inline constexpr float CORPSE_HEIGHT_DROP = 0.7f;
// No transformed point comes closer to the ground than this × scale.
inline constexpr float MODEL_FLOOR = 0.03f;

// Builds the creature and returns its height H × (1 − 0.7 fall). `origin` is
// the ground point the renderer chose, `distance` the horizontal distance
// from the camera, `fall` 0 for a live creature. The opaque batch is left at
// detail 10, surface 0 and moving 0. A creature whose origin or facing is
// not a number draws nothing and returns 0; other corrupt values are
// clamped, so no vertex is ever NaN.
float draw_creature(MeshBatch& batch, MeshBatch& glow, const Creature& creature, Vec3 origin, float light,
                    float time, Vec3 cam_right, Vec3 cam_up, float distance, float fall);

// The soft disc under a creature of a kind that has one (glow batch), as
// draw_creature lays it; nothing for the other kinds.
void add_creature_shadow(MeshBatch& glow, const Creature& creature, Vec3 origin, float fall);

// The model-local point (x along side, y up, z along forward) in the world,
// turned by the fall tilt, leaned above 0.4 and scaled.
Vec3 frame_point(const ModelFrame& frame, float x, float y, float z);

// The colour whitened by the hurt timer: h = clamp(hurt / 0.12, 0, 1); alpha 1.
Colour hurt_flash(const ModelFrame& frame, Colour rgb);

// The clamped smoothstep: x clamped to 0..1, then x²(3 − 2x).
float smooth_unit(float x);

// The opaque detail for a camera distance.
uint64_t model_detail(float distance);

// The pose values of a creature (step 4 of the frame), without the fall.
CreaturePose pose_of(const Creature& creature, float time, float fall);

// The frame's tilted forward and up axes.
Vec3 tilted_forward(const ModelFrame& frame);
Vec3 tilted_up(const ModelFrame& frame);

// Linear blend of two points.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
