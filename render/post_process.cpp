// Bloom and composite of the scaled scene target.
#include "render/post_process.h"

#include <string_view>

#include "render/render_cache.h"
#include "render/material_values.h"

namespace {

constexpr Color WHITE{255, 255, 255, 255};

// The shares of the quarter and the tenth bloom in the picture, and their
// largest sum (both blooms at full white), by which the summed image is
// divided to fit its 8-bit target.
constexpr float BLOOM_QUARTER_SHARE = 0.55f;
constexpr float BLOOM_TENTH_SHARE = 0.75f;
constexpr float BLOOM_SUM_RANGE = BLOOM_QUARTER_SHARE + BLOOM_TENTH_SHARE;

}  // namespace

float bloom_strength(bool open_sky) { return open_sky ? 0.9f : 1.12f; }

void draw_target_with_material(const Texture& source, const RenderTarget& destination, Material material) {
    const float w = float(destination.texture.width), h = float(destination.texture.height);  // pixels
    set_camera_2d(camera_2d_for_target(destination));
    clear_background(OPAQUE_BLACK);
    use_material(material);
    TextureDrawParams p;
    p.dest_w = w;
    p.dest_h = h;
    draw_texture_ex(source, 0, 0, WHITE, p);
    use_default_material();
}

void draw_scene_composite(const RenderCache& rc) {
    set_default_camera();
    use_material(rc.composite_material);
    TextureDrawParams p;
    p.dest_w = draw_screen_width();
    p.dest_h = draw_screen_height();
    p.flip_y = true;
    draw_texture_ex(rc.scene_target->texture, 0, 0, WHITE, p);
    use_default_material();
}

void run_bloom_passes(RenderCache& rc) {
    const RenderTarget& scene = *rc.scene_target;
    const float W = float(scene.texture.width), H = float(scene.texture.height);  // pixels
    // Bright pass: the tap offsets are in scene texels; the quarter-size
    // result relies on the scene target's linear filtering.
    set_vec4(rc.blur_material, "Px", 1.0f / W, 1.0f / H, BLOOM_THRESHOLD, 1.0f);
    draw_target_with_material(scene.texture, rc.bloom_target, rc.blur_material);
    set_vec4(rc.blur_material, "Px", 1.0f / float(rc.bloom_target.texture.width),
             1.0f / float(rc.bloom_target.texture.height), 0.0f, 0.0f);
    draw_target_with_material(rc.bloom_target.texture, rc.bloom2_target, rc.blur_material);
    // One bloom image for the composite: a fetch fewer for each screen pixel.
    set_material_texture(rc.bloom_sum_material, "Bloom2", rc.bloom2_target.texture);
    set_vec4(rc.bloom_sum_material, "Share", BLOOM_QUARTER_SHARE / BLOOM_SUM_RANGE, BLOOM_TENTH_SHARE / BLOOM_SUM_RANGE,
             0.0f, 0.0f);
    draw_target_with_material(rc.bloom_target.texture, rc.bloom_sum_target, rc.bloom_sum_material);
}

void run_post_passes(RenderCache& rc, bool open_sky, float clock, uint64_t style) {
    run_bloom_passes(rc);
    const float W = float(rc.scene_target->texture.width), H = float(rc.scene_target->texture.height);  // pixels
    const Material m = rc.composite_material;
    set_material_texture(m, "BloomSum", rc.bloom_sum_target.texture);
    set_vec4(m, "Px", 1.0f / W, 1.0f / H, W / H, 0.0f);
    set_vec4(m, "Params", clock, bloom_strength(open_sky), VIGNETTE_STRENGTH, GRAIN_STRENGTH);
    set_material_float(m, "BloomGain", BLOOM_SUM_RANGE * bloom_strength(open_sky));
    set_material_float(m, "Style", float(style));
    draw_scene_composite(rc);
}
