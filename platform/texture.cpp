/*
 * Creates, changes, reads back and releases OpenGL textures and the framebuffers that draw into
 * them. GL is touched only while layer_is_open() holds: otherwise creation returns an empty
 * record, and release still resets the caller's record. A render target gets its colour texture
 * from create_texture_rgba8, and functions that bind another framebuffer put the previous one
 * back.
 */
#include "platform/texture.h"
#include <epoxy/gl.h>
#include <algorithm>
#include "platform/draw_internal.h"

namespace {

// Acts on the texture bound to GL_TEXTURE_2D, so callers bind first. Only the minifying filter may
// name mipmaps, and it must not do so for a texture without them, which GL would treat as
// incomplete.
void apply_filter(TextureFilter filter, bool mipmaps, bool blend_levels) {
    GLint mag = filter == FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mipmaps)
        min = filter == FILTER_NEAREST ? GL_NEAREST_MIPMAP_NEAREST
                                       : (blend_levels ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
}

}  // namespace

Texture create_texture_rgba8(int width, int height, const uint8_t* rgba, const TextureOptions& o) {
    Texture t;
    if (!draw_internal::layer_is_open() || width <= 0 || height <= 0) return t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // `rgba` must hold width * height * 4 bytes, 8192 for 64 by 32. Null reserves storage with
    // undefined contents, as create_render_target does.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint wrap = o.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Has to follow the upload, since the smaller levels are computed from level 0.
    if (o.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    apply_filter(o.filter, o.mipmaps, o.blend_mip_levels);
    t.width = width;
    t.height = height;
    return t;
}

void update_texture_rgba8(const Texture& texture, const uint8_t* rgba) {
    if (!draw_internal::layer_is_open() || texture.id == 0) return;
    // Comes before the upload, because anything drawn from this texture afterwards would show the
    // new pixels.
    draw_internal::flush_batch();
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
}

void set_texture_filter(const Texture& texture, TextureFilter filter) {
    if (!draw_internal::layer_is_open() || texture.id == 0) return;
    draw_internal::flush_batch();
    glBindTexture(GL_TEXTURE_2D, texture.id);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    // Whether the texture has mipmaps is read from its current filter: only the two plain filters
    // mean it has none.
    bool mipmaps = min != GL_NEAREST && min != GL_LINEAR;
    apply_filter(filter, mipmaps, min != GL_LINEAR_MIPMAP_NEAREST);  // a texture keeps its choice of levels
}

void release_texture(Texture& texture) {
    if (texture.id && draw_internal::layer_is_open()) {
        draw_internal::flush_batch();
        glDeleteTextures(1, &texture.id);
    }
    // Clears the id even when the layer is closed, so a second release deletes nothing.
    texture = Texture{};
}

RenderTarget create_render_target(int width, int height, bool with_depth, TextureFilter filter) {
    RenderTarget rt;
    if (!draw_internal::layer_is_open()) return rt;
    // At least one pixel each way, since create_texture_rgba8 returns an empty texture for a size
    // of zero or less.
    width = std::max(width, 1);
    height = std::max(height, 1);
    draw_internal::flush_batch();
    TextureOptions o;
    o.filter = filter;
    rt.texture = create_texture_rgba8(width, height, nullptr, o);
    GLint previous = 0;
    // Remembered so that the caller's framebuffer is bound again after the clear.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &rt.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, rt.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt.texture.id, 0);
    if (with_depth) {
        glGenRenderbuffers(1, &rt.depth_buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, rt.depth_buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  rt.depth_buffer);
    }
    // A fresh target starts transparent black, not with whatever memory held.
    glClearColor(0, 0, 0, 0);
    // glClear obeys the depth mask, so with writes off the new depth buffer would keep undefined
    // contents.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (with_depth ? GL_DEPTH_BUFFER_BIT : 0));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return rt;
}

void release_render_target(RenderTarget& target) {
    if (draw_internal::layer_is_open()) {
        draw_internal::flush_batch();
        if (target.depth_buffer) glDeleteRenderbuffers(1, &target.depth_buffer);
        if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
        if (target.texture.id) glDeleteTextures(1, &target.texture.id);
    }
    // Only this record is reset; a copy made earlier still holds the deleted ids.
    target = RenderTarget{};
}

std::vector<uint8_t> read_render_target_rgba(const RenderTarget& target) {
    int w = target.texture.width, h = target.texture.height;
    // An empty vector tells the caller that nothing could be read.
    if (!draw_internal::layer_is_open() || !target.framebuffer || w <= 0 || h <= 0) return {};
    draw_internal::flush_batch();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    std::vector<uint8_t> out;
    draw_internal::read_pixels_top_down(w, h, out);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return out;
}
