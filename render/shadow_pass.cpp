// The moonlight shadow map, drawn once per open-sky level.
#include "render/shadow_pass.h"

#include <algorithm>

#include "platform/material.h"
#include "platform/mesh_draw.h"
#include "render/render_cache.h"

namespace {

// Builds the world-to-eye matrix in column-major order: rows s, u and -f turn the world so that
// the view looks down -z, and the dot products move the eye to the origin. The direction f must
// not be parallel to `up`, or the cross product has no direction to give.
Mat4 look_at_rh(Vec3 eye, Vec3 centre, Vec3 up) {
    Vec3 f = normalize_or_zero(centre - eye);
    Vec3 s = normalize_or_zero(cross(f, up));
    Vec3 u = cross(s, f);
    Mat4 m;
    m.m[0] = s.x, m.m[4] = s.y, m.m[8] = s.z, m.m[12] = -dot(s, eye);
    m.m[1] = u.x, m.m[5] = u.y, m.m[9] = u.z, m.m[13] = -dot(u, eye);
    m.m[2] = -f.x, m.m[6] = -f.y, m.m[10] = -f.z, m.m[14] = dot(f, eye);
    m.m[3] = 0, m.m[7] = 0, m.m[11] = 0, m.m[15] = 1;
    return m;
}

// Only scale and translation are written, so the result relies on a default Mat4 being the
// identity. With near 1 and far 170, z = -1 gives (2 - 171) / 169 = -1 and z = -170 gives (340 -
// 171) / 169 = 1.
Mat4 ortho_rh(float l, float r, float b, float t, float n, float f) {
    Mat4 m;
    m.m[0] = 2.0f / (r - l);
    m.m[5] = 2.0f / (t - b);
    m.m[10] = -2.0f / (f - n);
    m.m[12] = -(r + l) / (r - l);
    m.m[13] = -(t + b) / (t - b);
    m.m[14] = -(f + n) / (f - n);
    return m;
}

constexpr Color SHADOW_CLEAR{255, 255, 255, 255};  // packs depth 1: nothing casts a shadow

}  // namespace

ShadowLight shadow_light_for(float width, float height) {
    ShadowLight light;
    light.centre = Vec3{width / 2.0f, 0.0f, height / 2.0f};
    // The longer side sets the square, so both fit: 64 by 40 gives radius 32 + 11 = 43.
    light.radius = std::max(width, height) / 2.0f + SHADOW_MARGIN;
    light.eye = light.centre + SHADOW_LIGHT_OFFSET;
    const float r = light.radius;
    light.view_proj = multiply_mat4(ortho_rh(-r, r, -r, r, SHADOW_NEAR, SHADOW_FAR),
                                    look_at_rh(light.eye, light.centre, Vec3{0.0f, 1.0f, 0.0f}));
    return light;
}

bool shadow_pass_due(int32_t state, bool open_sky, bool has_meshes, int32_t stored_key, int32_t key) {
    if (state == RENDER_NOT_BUILT || state == RENDER_NO_SHADOWS) return false;
    if (!open_sky || !has_meshes) return false;
    // The keys matter only once a map is valid; in the remaining states the pass is due whatever
    // they hold.
    return state != RENDER_SHADOW_VALID || stored_key != key;
}

void render_shadow_map(RenderCache& rc, const ShadowLight& light, int32_t key) {
    rc.light_vp = light.view_proj;
    set_camera_2d(camera_2d_for_target(rc.shadow_target));
    clear_background(SHADOW_CLEAR);
    set_material_mat4(rc.shadow_material, "LightVP", rc.light_vp);
    use_material(rc.shadow_material);
    // Every static mesh of the level, without culling: the map is drawn once
    // and serves the whole level.
    for (const auto& parts : rc.level_parts)
        for (const RenderCache::LevelPart& p : parts) draw_gpu_mesh(p.gpu, nullptr);
    use_default_material();
    set_default_camera();
    // Recorded after the draws, this keeps shadow_pass_due false until the key or state changes.
    rc.state = RENDER_SHADOW_VALID;
    rc.shadow_key = key;
    ++rc.figures.shadow_passes;
}
