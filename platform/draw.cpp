#include "platform/draw.h"
#include <epoxy/gl.h>
#include "platform/window.h"

namespace {
GLuint g_vertex_array = 0;  // core profile: nothing draws without a bound vertex array
}

bool open_draw_layer(const WindowConfig&) {
    glGenVertexArrays(1, &g_vertex_array);
    glBindVertexArray(g_vertex_array);
    return true;
}

void close_draw_layer() {
    if (g_vertex_array) glDeleteVertexArrays(1, &g_vertex_array);
    g_vertex_array = 0;
}

void begin_draw_frame() {
    glViewport(0, 0, drawable_width(), drawable_height());
}

void end_draw_frame() {}

void clear_background(Color c) {
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
