/*
 * Turns the player's state and the camera settings into one frame's camera, and supplies the tests
 * that cull against it. The build goes in order: the view axes from yaw and pitch, the eye height
 * and shake, the roll, the field of view, and last the projection, which reads all of these back
 * from the half-filled camera. The plane extraction works on any such matrix, and the box test
 * takes its planes together with the eye.
 */
#include "render/frame_camera.h"

#include <algorithm>
#include <cmath>

#include "game/terrain.h"
#include "game/world.h"

namespace {

constexpr float PI = 3.14159265358979f;

// v limited to 0..1; a NaN gives 0.
float clamp01_or_zero(float v) { return std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

FrameCamera build_frame_camera(const WorldState& world, const CameraSettings& camera, float aspect) {
    FrameCamera cam;
    const float yaw = world.player.yaw, pitch = world.player.pitch;
    const float t = world.clock;
    cam.world_time = t;
    // Yaw 0 looks along +x with +z to the right; a positive pitch looks up.
    cam.forward = {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
    cam.right = {-std::sin(yaw), 0.0f, std::cos(yaw)};
    cam.up = {-std::sin(pitch) * std::cos(yaw), std::cos(pitch), -std::sin(pitch) * std::sin(yaw)};

    // Eye height above the terrain.
    float h;
    if (world.player.dead) {
        float c = clamp01_or_zero(world.player.death_timer / 2.4f);
        // A death timer of 2.4 or more gives the standing height 0.95, 1.2 gives 0.22 + 0.73 ·
        // 0.25 ≈ 0.40, and zero leaves the eye at 0.22.
        h = 0.22f + 0.73f * c * c;
    } else {
        h = world.player.jump_height + 0.95f;
        // The gait bob: the walk phase and weight and the sprint weight come
        // from the player's eased camera fields.
        if (camera.camfx_on)
            h += (0.03f + 0.02f * world.player.camera_fx[1]) * std::sin(0.9f * world.player.stride) *
                 world.player.camera_fx[0];
        h -= 0.36f * world.player.crouch_amount;
        if (world.player.slide_timer > 0.0f) h -= 0.06f;
        // Half a sine wave over the 0.34 seconds of the roll: the dip is deepest, 0.42, at 0.17
        // and vanishes at both ends, so the eye doesn't jump.
        if (world.player.roll_timer > 0.0f) h -= 0.42f * std::sin(PI * world.player.roll_timer / 0.34f);
        h -= 0.12f * clamp01_or_zero(world.player.landing_dip / 0.2f);
    }
    const float shake = camera.shake_on ? 0.06f * world.shake : 0.0f;
    const float px = world.player.player_pos.x, pz = world.player.player_pos.y;
    cam.ground = ground_height(world.map, px, pz);
    // The ground is sampled at the unshaken position, so shaking can't make the eye hop over
    // terrain steps. Each axis has its own frequency, which keeps the motion from running along
    // one line.
    cam.eye = {px + shake * std::sin(91.0f * t), cam.ground + h + shake * std::cos(77.0f * t),
               pz + shake * std::sin(63.0f * t)};

    // Roll, radians.
    float roll = 0.0f;
    if (world.player.dead) {
        roll = 0.6f * (1.0f - clamp01_or_zero(world.player.death_timer / 2.4f));
    } else {
        roll += 0.25f * std::max(world.player.pact_flash, 0.0f);  // the flinch
        if (world.player.roll_timer > 0.0f) {
            float r = 0.12f * std::sin(PI * world.player.roll_timer / 0.34f);
            // The sign of the roll direction along the camera's right picks the side to tilt to;
            // straight ahead counts as right.
            float side = world.player.roll_dir.x * cam.right.x + world.player.roll_dir.y * cam.right.z;
            roll += side < 0.0f ? -r : r;
        }
        if (camera.camfx_on) {
            roll += 0.011f * (world.player.move_vel.x * cam.right.x + world.player.move_vel.y * cam.right.z);
            if (world.player.slide_timer > 0.0f) roll += 0.045f;
        }
        roll += 0.09f * std::min(world.village.tipsiness, 1.0f) * std::sin(1.3f * t);
    }
    cam.roll = roll;
    // Adding a share of the right vector tilts the up vector by atan(roll), nearly the roll itself
    // for small values.
    cam.camera_up = normalize_or_zero(Vec3{0.0f, 1.0f, 0.0f} + roll * cam.right);
    // Sliding, rolling and sprinting widen the view (eased, degrees).
    cam.fov_degrees = camera.fov_degrees + (camera.camfx_on ? world.player.camera_fx[2] : 0.0f);
    cam.near_reach = near_plane_reach(cam.fov_degrees, aspect);
    cam.view_proj = camera_3d_view_projection(camera_3d_of(cam, aspect, nullptr));
    return cam;
}

float near_plane_reach(float fov_degrees, float aspect) {
    // For 60 degrees and aspect 1, both halves are about 0.577, and the corner lies 0.04 · 1.29 ≈
    // 0.052 away.
    const float up = std::tan(0.5f * fov_degrees * PI / 180.0f);  // half-height at distance 1
    const float across = up * aspect;                             // half-width at distance 1
    return CAMERA_NEAR * std::sqrt(1.0f + up * up + across * across);
}

Camera3D camera_3d_of(const FrameCamera& cam, float aspect, const RenderTarget* target) {
    Camera3D c;
    Vec3 target_point = cam.eye + cam.forward;
    c.position[0] = cam.eye.x, c.position[1] = cam.eye.y, c.position[2] = cam.eye.z;
    c.target[0] = target_point.x, c.target[1] = target_point.y, c.target[2] = target_point.z;
    c.up[0] = cam.camera_up.x, c.up[1] = cam.camera_up.y, c.up[2] = cam.camera_up.z;
    c.fovy = cam.fov_degrees * PI / 180.0f;
    c.aspect = aspect;
    c.z_near = CAMERA_NEAR;
    c.z_far = CAMERA_FAR;
    c.render_target = target;
    return c;
}

FrustumPlanes frustum_planes_of(const Mat4& m) {
    // Row i of a column-major matrix: element i of each of the four columns.
    auto row = [&](int i) { return std::array<float, 4>{m.m[i], m.m[4 + i], m.m[8 + i], m.m[12 + i]}; };
    auto add = [](std::array<float, 4> a, std::array<float, 4> b, float s) {
        return std::array<float, 4>{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]};
    };
    std::array<float, 4> r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    FrustumPlanes f;
    // A point is inside when each clip coordinate lies between -w and w, so each plane is the w
    // row plus or minus one other row and is positive on the inside.
    f.planes = {add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), add(r3, r2, 1), add(r3, r2, -1)};
    return f;
}

bool box_is_drawn(Vec3 c, Vec3 e, Vec3 eye, float reach, const FrustumPlanes& planes) {
    float dx = std::max(0.0f, std::fabs(c.x - eye.x) - e.x);
    float dz = std::max(0.0f, std::fabs(c.z - eye.z) - e.z);
    if (!(dx * dx + dz * dz < reach * reach)) return false;
    // The absolute terms give the box's reach toward the plane, so a box is dropped only when
    // wholly outside one plane. Only the sign counts, which is why the planes need no normalising.
    for (const auto& p : planes.planes)
        if (!(p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] + std::fabs(p[0]) * e.x + std::fabs(p[1]) * e.y +
                  std::fabs(p[2]) * e.z >= 0.0f))
            return false;
    return true;
}
