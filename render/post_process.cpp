// Bloom and composite of the scaled scene target.
#include "render/post_process.h"

#include <algorithm>
#include <cmath>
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

// One colour look: the bloom's weight, saturation, the S-curve's share, the
// grain's share of GRAIN_STRENGTH, the vignette's share of VIGNETTE_STRENGTH
// and the tints of the shadows and the highlights.
struct PostLook {
    float halo, saturation, curve, grain, vignette;
    float shadow_tint[3], highlight_tint[3];
};

// "Orvek Vorne", "Moonlit Steel", "Emberlight", "Dreamveil", "Natural".
constexpr PostLook POST_LOOKS[SHADER_STYLE_COUNT] = {
    {1.0f, 1.12f, 0.38f, 1.0f, 1.0f, {0.90f, 0.97f, 1.10f}, {1.07f, 1.0f, 0.90f}},
    {0.59f, 0.78f, 0.51f, 1.0f, 1.0f, {0.70f, 0.96f, 1.28f}, {0.89f, 1.04f, 1.17f}},
    {1.12f, 1.16f, 0.42f, 1.0f, 1.0f, {1.16f, 0.87f, 0.72f}, {1.22f, 1.04f, 0.77f}},
    {1.47f, 1.16f, 0.20f, 0.4f, 1.0f, {1.17f, 0.79f, 1.24f}, {1.11f, 0.96f, 1.22f}},
    {0.18f, 1.0f, 0.0f, 0.0f, 0.3f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
};

// The vignette darkens by 1 - VIGNETTE_STRENGTH x this x the look's share x
// the squared distance from the centre (in screen heights).
constexpr float VIGNETTE_FALLOFF = 1.7f;

float fraction_of(float x) { return x - std::floor(x); }

}  // namespace

void set_composite_look(RenderCache& rc, uint64_t style) {
    const PostLook& look = POST_LOOKS[std::min<uint64_t>(style, SHADER_STYLE_COUNT - 1)];
    const Material m = rc.composite_material;
    set_vec4(m, "Look", BLOOM_SUM_RANGE * rc.bloom_strength * look.halo, look.saturation, look.curve,
             GRAIN_STRENGTH * look.grain);
    set_vec4(m, "ShadowTint", look.shadow_tint[0], look.shadow_tint[1], look.shadow_tint[2],
             VIGNETTE_STRENGTH * VIGNETTE_FALLOFF * look.vignette);
    set_vec4(m, "HighlightTint", look.highlight_tint[0], look.highlight_tint[1], look.highlight_tint[2], 0.0f);
    set_material_float(m, "Style", float(style));
}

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
    set_material_texture(m, "Bloom", rc.bloom_target.texture);
    set_material_texture(m, "Bloom2", rc.bloom2_target.texture);
    set_vec4(m, "Px", 1.0f / W, 1.0f / H, W / H, 0.0f);
    // The grain's pattern moves with the clock: its offset once a frame.
    set_vec4(m, "GrainAt", W, H, fraction_of(7.13f * clock) * 911.0f, fraction_of(3.71f * clock) * 577.0f);
    rc.bloom_strength = bloom_strength(open_sky);
    set_composite_look(rc, style);
    set_vec4(m, "Params", clock, rc.bloom_strength, VIGNETTE_STRENGTH, GRAIN_STRENGTH);
    draw_scene_composite(rc);
}
