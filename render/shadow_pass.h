// The moonlight shadow map: the light camera over the level, the rule that
// decides when the map is redrawn, and the pass itself (the level's static
// meshes from the moon, light-space depth packed into RGBA8).
#pragma once
#include <cstdint>

#include "mesh/vec3.h"
#include "platform/draw.h"

struct RenderCache;

// Offset of the light eye from the map's centre: 80 units towards the moon.
inline constexpr Vec3 SHADOW_LIGHT_OFFSET{33.216892f, 49.034462f, -53.77973f};
inline constexpr float SHADOW_MARGIN = 11.0f;     // world units beyond the map's half-size
inline constexpr float SHADOW_NEAR = 1.0f;        // world units from the light eye
inline constexpr float SHADOW_FAR = 170.0f;       // world units from the light eye

struct ShadowLight {
    Vec3 centre;      // middle of the map on the ground plane
    Vec3 eye;         // the light camera
    float radius = 0; // half-size of the orthographic square, world units
    Mat4 view_proj;   // projection * view
};

// The light camera for a map of `width` x `height` active cells (world units):
// a right-handed look-at from the eye to the centre with up (0, 1, 0), and an
// orthographic box -r..r, near 1, far 170 (clip depth -1..1).
ShadowLight shadow_light_for(float width, float height);

// Whether this frame draws the shadow map: the cache is built with shadow
// support, the place is under open sky, the level meshes exist, and the map
// is not already valid for `key`.
bool shadow_pass_due(int32_t state, bool open_sky, bool has_meshes, int32_t stored_key, int32_t key);

// Renders every static mesh of the cache's level into `shadow_target`
// (cleared to (1, 1, 1, 1), the farthest depth), stores `light_vp`, `state`
// 1 and `key`, and counts the pass in the figures.
void render_shadow_map(RenderCache& rc, const ShadowLight& light, int32_t key);
