// RGBA8 textures and render targets of the drawing layer.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/draw.h"

struct TextureOptions {
    TextureFilter filter = FILTER_LINEAR;
    bool repeat = false;       // wrap instead of clamping to the edge
    bool mipmaps = false;      // generate mipmaps and sample them
    // With mipmaps and linear filtering: blend the two nearest levels
    // (trilinear), or read the nearest level alone, half the texel reads.
    bool blend_mip_levels = true;
};

// `rgba` holds width*height*4 bytes, rows from the top (row 0 at v = 0).
// Returns an empty texture (id 0) when the layer is closed or the size is bad.
Texture create_texture_rgba8(int width, int height, const uint8_t* rgba,
                             const TextureOptions& options = {});
// Replaces the whole texture's pixels (same size).
void update_texture_rgba8(const Texture& texture, const uint8_t* rgba);
void set_texture_filter(const Texture& texture, TextureFilter filter);
void release_texture(Texture& texture);

// A texture to draw into, with an optional depth buffer. Sizes below 1 are raised to 1.
RenderTarget create_render_target(int width, int height, bool with_depth, TextureFilter filter);
void release_render_target(RenderTarget& target);

// The target's pixels: width*height*4 bytes, rows in the order a y-down
// camera such as camera_2d_for_target shows them (row 0 = top = v 1).
std::vector<uint8_t> read_render_target_rgba(const RenderTarget& target);
