/*
 * Copies the current frame's pixels out of OpenGL and encodes pixel rows as PNG. The screen read
 * first flushes pending batched drawing, then reads the framebuffer with its rows turned over and
 * makes every pixel opaque. Its result has the layout the PNG writer takes, so one can feed the
 * other. Reading needs the OpenGL context current on the calling thread.
 */
#include "platform/screenshot.h"
#include <epoxy/gl.h>
#include <stb_image_write.h>
#include <cstring>
#include "platform/draw_internal.h"
#include "platform/files.h"
#include "platform/frame_presenter.h"
#include "platform/window.h"

void draw_internal::read_pixels_top_down(int w, int h, std::vector<uint8_t>& out) {
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    out.resize(rows.size());
    // OpenGL gives the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from row 2.
    size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * stride], &rows[size_t(h - 1 - y) * stride], stride);
}

std::vector<uint8_t> read_screen_rgba(int& width, int& height) {
    if (draw_internal::layer_is_open()) draw_internal::flush_batch();  // what is batched is not on screen yet
    width = drawable_width();
    height = drawable_height();
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_presenter::screen_framebuffer());
    draw_internal::read_pixels_top_down(width, height, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;  // every pixel opaque
    return out;
}

bool write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // A larger buffer passes, its surplus ignored; 100x50 needs at least 20,000 bytes.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) return false;
    // Encoded in memory, then written like a save: never a half-written PNG.
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0 || png.empty())
        return false;
    return write_file_replacing(path, png);
}
