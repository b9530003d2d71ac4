// Bloom and composite of the scaled scene target.
#include "render/post_process.h"

#include <string_view>

#include "render/render_cache.h"
#include "render/material_values.h"

namespace {

constexpr Color WHITE{255, 255, 255, 255};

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

void run_post_passes(RenderCache& rc, bool open_sky, float clock, uint64_t style) {
    const RenderTarget& scene = *rc.scene_target;
    const float W = float(scene.texture.width), H = float(scene.texture.height);  // pixels
    // Bright pass: the tap offsets are in scene texels; the quarter-size
    // result relies on the scene target's linear filtering.
    set_vec4(rc.blur_material, "Px", 1.0f / W, 1.0f / H, BLOOM_THRESHOLD, 1.0f);
    draw_target_with_material(scene.texture, rc.bloom_target, rc.blur_material);
    set_vec4(rc.blur_material, "Px", 1.0f / float(rc.bloom_target.texture.width),
             1.0f / float(rc.bloom_target.texture.height), 0.0f, 0.0f);
    draw_target_with_material(rc.bloom_target.texture, rc.bloom2_target, rc.blur_material);

    set_material_texture(rc.composite_material, "Bloom", rc.bloom_target.texture);
    set_material_texture(rc.composite_material, "Bloom2", rc.bloom2_target.texture);
    set_vec4(rc.composite_material, "Px", 1.0f / W, 1.0f / H, W / H, 0.0f);
    set_vec4(rc.composite_material, "Params", clock, bloom_strength(open_sky), VIGNETTE_STRENGTH, GRAIN_STRENGTH);
    set_material_float(rc.composite_material, "Style", float(style));
    draw_scene_composite(rc);
}
