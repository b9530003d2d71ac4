// The first-person view model: both hands and what they hold, posed from the
// player's timers every frame in world space in front of the frame camera —
// the weapon with its swing and trail, the shield, the flask, the cast pulse
// with its palm glow, the wand and the open spell book.
#pragma once
#include <cstdint>

#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"
#include "models/open_book.h"

struct WorldState;
struct PlayerState;
struct FrameCamera;

// Sideways and vertical sway and the lift that lowers both hands.
struct ViewSway {
    float sx = 0, sy = 0, lift = 0;
};
ViewSway view_sway(const PlayerState& player, float world_time);

// A hand's point and the unit direction of its grip.
struct HandPose {
    Vec3 point;
    Vec3 direction;
};

// Smoothstep of x clamped to 0..1.
float view_smooth(float x);

// How far a swing at progress a (0 start .. 1 end) has blended from the rest
// pose into the stroke: 0 at both ends.
float swing_blend(float a);

// The progress of the player's current swing, 0..1.
float swing_progress(const PlayerState& player);

// The right hand's pose: the rest pose blended into the stroke of the
// current swing (`mirror_side` forces σ = +1, as the left fang's mirror uses).
HandPose right_hand_pose(const PlayerState& player, const FrameCamera& cam, const ViewSway& sway, bool mirror_side);

// The swing trail's fan: radius, sweep, direction and start angle.
struct SwingTrail {
    float radius = 0;  // world units
    float sweep = 0;   // radians over the whole swing
    float sign = 1;    // +1 grows toward the camera right, −1 the other way
    float start = 0;   // radians
};
SwingTrail swing_trail(uint64_t weapon, uint8_t combo_step, uint8_t long_reach, float swing_yaw);

// The cast pulse of the spell cooldown: 0 at rest, rising over the first
// sixth of the cooldown and falling over its last 55 %.
float cast_pulse(float spell_cooldown);

// Below this book raise the weapon shows; from it the wand and the book.
inline constexpr float BOOK_SHOWN = 0.55f;

// What one frame's view model left besides its batches.
struct ViewModelFrame {
    bool book = false;   // the open book was built: `pages` holds its page mesh
    BookPageMesh pages;
};

// Builds the view model into the view-model batch `solid`, its glow batch
// and (the swing trail) the world glow batch. With the book raised it
// publishes the entry quads into the player's record. Nothing while dead.
void draw_view_model(WorldState& world, const FrameCamera& cam, float screen_w, float screen_h, MeshBatch& solid,
                     MeshBatch& glow, MeshBatch& world_glow, ViewModelFrame& out);
