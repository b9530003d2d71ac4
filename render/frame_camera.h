// The first-person camera of one frame, and the view planes it culls with.
#pragma once
#include "game/camera_settings.h"
#include "mesh/frustum.h"
#include "mesh/vec3.h"
#include "platform/draw.h"

struct WorldState;

struct FrameCamera {
    Vec3 eye;                  // world units
    Vec3 forward;              // F, unit
    Vec3 right;                // R, horizontal unit
    Vec3 up;                   // U, unrolled
    Vec3 camera_up;            // up with the roll
    float roll = 0.0f;         // radians
    float fov_degrees = 60.0f; // vertical
    float near_reach = 0.0f;   // world units from the eye to a corner of the near plane
    float world_time = 0.0f;   // seconds of the world clock
    float ground = 0.0f;       // terrain height under the player
    Mat4 view_proj;
};

inline constexpr float CAMERA_NEAR = 0.04f;  // world units
inline constexpr float CAMERA_FAR = 140.0f;  // world units

// The eye above the player with its bob, crouch, roll dip, landing dip and
// shake; the roll from flinching, rolling, sliding and tipsiness; the
// view-projection for the given aspect (width / height).
// `camera` gives the field of view and whether shake, head bob and tilt apply.
FrameCamera build_frame_camera(const WorldState& world, const CameraSettings& camera, float aspect);

// How far a corner of the near plane lies from the eye (world units), for a
// vertical field of view in degrees and an aspect (width / height).
float near_plane_reach(float fov_degrees, float aspect);

// The drawing layer's 3D camera of a frame camera.
Camera3D camera_3d_of(const FrameCamera& camera, float aspect, const RenderTarget* target);

// Left, right, bottom, top, near and far planes of a column-major
// view-projection matrix (not normalised).
FrustumPlanes frustum_planes_of(const Mat4& view_proj);

// The static-mesh test: the box's horizontal gap to the eye below `reach`
// (strictly), then the box on the inner side of all six planes.
bool box_is_drawn(Vec3 centre, Vec3 half_extents, Vec3 eye, float reach, const FrustumPlanes& planes);
