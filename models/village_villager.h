// The villager figure: one small gnome or goblin built from primitives, with
// its breath, walk, blink and hat sway, its face, head gear and the
// accessories of its style. Every gnome and goblin of the village is one.
#pragma once
#include <cstdint>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// Accessory sets of the figure; any other value adds none.
enum VillagerStyle : uint8_t {
    STYLE_PLAIN = 0,
    STYLE_SMITH = 1,       // apron and hammer
    STYLE_BAKER = 2,       // baker's cap
    STYLE_BARD = 3,        // lute
    STYLE_TINKERER = 4,    // brass pack, goggles
    STYLE_CAPTAIN = 5,     // spear, shield, plumed helmet
    STYLE_FISHER = 6,      // fishing rod
    STYLE_FARMER = 7,      // basket, straw hat
    STYLE_ELDER = 8,       // robe, glowing staff, tall hat
    STYLE_POSTMASTER = 9,  // satchel
    STYLE_ARCHER = 10,     // quiver and bow
    STYLE_INNKEEPER = 11,  // light apron and tankard
    STYLE_DRINKER = 12,    // tankard
};

struct VillagerLook {
    Colour coat;        // body, robe and sleeves; the legs take it darkened
    Colour hat;         // pointed hat or goblin cap
    Colour skin;        // head, ears and hands
    float scale = 1.0f; // size factor of every offset and size
    uint8_t style = STYLE_PLAIN;
    uint8_t goblin = 0; // non-zero: goblin head and cap
};

inline constexpr Colour GNOME_SKIN{0.88f, 0.66f, 0.55f, 1.0f};
inline constexpr Colour GOBLIN_SKIN{0.42f, 0.62f, 0.30f, 1.0f};

// The animated frame of one figure: what the breath, walk and blink make of
// the feet position, yaw and time. Points are world points.
struct VillagerPose {
    Vec3 forward, side;   // F = (cos yaw, 0, sin yaw), S = (−sin yaw, 0, cos yaw)
    float breath = 0.0f;  // β = sin(0.81 k + 2.1 t)
    float stride = 0.0f;  // σ: sin w while walking, else 0
    float bob = 0.0f;     // body lift before scaling
    Vec3 body;            // B: every part from the hips up hangs on it
    Vec3 left_boot, right_boot;  // boot centres
    Vec3 left_hand, right_hand;
    Vec3 head;            // C
    float blink = 1.0f;   // factor on the eyes' height, 0.15 at mid-blink
    float hat_sway = 0.0f;  // world units along S (pointed hat only)
};

// True for the styles whose right hand holds a tool in front.
bool style_holds_tool(uint8_t style);

VillagerPose villager_pose(Vec3 feet, float yaw, const VillagerLook& look, float time, float phase_seed,
                           float walk_phase);

// Appends one figure: solid parts to `opaque` with `light`, glow sprites
// (fogged) to `glow`. Time 0, seed 0 and walk 0 give a figure that does not
// move (the plaza statue). Leaves the opaque batch's material at 0 and its
// moving value as it found it.
void draw_villager(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light,
                   const VillagerLook& look, float time, float phase_seed, float walk_phase,
                   Vec3 camera_right, Vec3 camera_up);

// The detail of the far figure's parts.
inline constexpr uint64_t FAR_FIGURE_DETAIL = 5;

// The figure as it is seen from far off, deep in the fog: the same pose, legs,
// coat, head and hat (a pointed hat one cone, a goblin's cap without its
// point) at FAR_FIGURE_DETAIL, without the face, hands, belt, tools and
// accessories (about a sixth of the figure's triangles at detail 5). Leaves
// the batch's material at 0 and its detail and moving value as it found them.
void draw_villager_far(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light,
                       const VillagerLook& look, float time, float phase_seed, float walk_phase,
                       Vec3 camera_right, Vec3 camera_up);

// The standing figure of a village model (a station's keeper, the folk, the
// Elder, the plaza statue): draw_villager, or draw_villager_far for a model
// far off.
void draw_model_figure(MeshBatch& opaque, MeshBatch& glow, Vec3 feet, float yaw, float light,
                       const VillagerLook& look, float time, float phase_seed, Vec3 camera_right, Vec3 camera_up,
                       bool far);
