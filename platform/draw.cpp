/*
 * Turns shape and texture calls into triangles that gather in one batch in memory and go to OpenGL
 * together. The state is held in g_layer: helpers ask reserve_batch for room and fill in vertices
 * and indices, and a change of texture or material, a full batch, a new camera, a clear or the end
 * of the frame sends the batch off. open_draw_layer must come first, with a GL context current;
 * until then shapes draw nothing, though an attached trace still records them.
 */
#include "platform/draw.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>
#include "platform/draw_internal.h"
#include "platform/frame_presenter.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Triangles waiting for a single draw call, so they all share one texture and one material.
struct Batch {
    std::vector<Vertex> vertices;      // capacity fixed at open; never reallocated
    std::vector<uint16_t> indices;
    int vertex_count = 0;
    int index_count = 0;
    uint32_t texture = 0;
    int material = 0;
};

struct Layer {
    bool open = false;
    WindowConfig config;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
    GLuint index_buffer = 0;
    Batch batch;
    Mat4 projection;
    bool camera_3d = false;
    // The material for shapes still to come; batch.material is the one the queued shapes were made
    // with.
    int material = 0;
    // Counts for the frame in progress; end_draw_frame copies them to `last`.
    DrawStats frame;
    DrawStats last;
    std::chrono::steady_clock::time_point start;
    // Borrowed from the caller: the vector must live until set_draw_trace replaces it, even across
    // closing and reopening the layer.
    std::vector<DrawTraceEntry>* trace = nullptr;
};
Layer g_layer;

Mat4 camera_2d_matrix(const Camera2D& c) {
    float a = c.rotation * PI / 180.0f;
    float cs = std::cos(a), sn = std::sin(a);
    Mat4 m;
    // Column-major: rotates about the target, scales by the zoom, then shifts, so the target point
    // lands exactly on the offset.
    m.m[0] = c.zoom_x * cs;
    m.m[1] = c.zoom_y * sn;
    m.m[4] = -c.zoom_x * sn;
    m.m[5] = c.zoom_y * cs;
    m.m[12] = -c.zoom_x * (cs * c.target_x - sn * c.target_y) + c.offset_x;
    m.m[13] = -c.zoom_y * (sn * c.target_x + cs * c.target_y) + c.offset_y;
    return m;
}

void normalise3(float v[3]) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector has no direction and is left as it is, which avoids dividing by zero.
    if (l > 0) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

void cross3(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Binds what a camera draws into and sets the viewport to all of it.
void bind_surface(const RenderTarget* target) {
    if (!g_layer.open) return;
    if (target && target->framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glViewport(0, 0, target->texture.width, target->texture.height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, frame_presenter::screen_framebuffer());
        glViewport(0, 0, drawable_width(), drawable_height());
    }
}

void put_vertex(Vertex& v, float x, float y, float u, float t, Color c) {
    v.x = x;
    v.y = y;
    v.z = 0;
    v.u = u;
    v.v = t;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    v.nx = v.ny = v.nz = v.nw = 0;
}

// A quad of four corners in order around its edge, white texture.
void push_quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
               Color c) {
    // Texture 0 stands for the white texture; sampling its white spot leaves the vertex colour
    // unchanged.
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(0, 4, 6, &idx, &base);
    if (!v) return;
    float u = draw_internal::white_u(), t = draw_internal::white_v();
    put_vertex(v[0], x0, y0, u, t, c);
    put_vertex(v[1], x1, y1, u, t, c);
    put_vertex(v[2], x2, y2, u, t, c);
    put_vertex(v[3], x3, y3, u, t, c);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) idx[i] = uint16_t(base + order[i]);
}

bool trace_on() { return g_layer.trace != nullptr; }

void trace_shape(DrawTraceKind kind, float x, float y, float w, float h, float thickness,
                 Color color) {
    // Callers check trace_on() first; the trace pointer is used below without a test.
    DrawTraceEntry e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.thickness = thickness;
    e.color = color;
    g_layer.trace->push_back(std::move(e));
}

// Ring between a regular polygon of radius r - h and one of r + h, where
// h makes every edge exactly `thickness` wide (mitred corners).
void push_polygon_ring(float x, float y, int sides, float radius, float rotation, float thickness,
                       Color color) {
    if (sides < 3) return;
    // Moving a corner out by h moves the edges out by only h * cos(PI / sides), hence the
    // division: a hexagon with thickness 4 needs about 2.31 at its corners to get 2 on each side
    // of the edge.
    float half = 0.5f * thickness / std::cos(PI / float(sides));
    // An outline thicker than the shape closes at the centre instead of turning inside out.
    float outer = radius + half, inner = std::max(radius - half, 0.0f);
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(0, 2 * sides, 6 * sides, &idx, &base);
    if (!v) return;
    float u = draw_internal::white_u(), t = draw_internal::white_v();
    for (int i = 0; i < sides; ++i) {
        float a = (360.0f * float(i) / float(sides) + rotation) * PI / 180.0f;
        float cs = std::cos(a), sn = std::sin(a);
        put_vertex(v[2 * i], x + outer * cs, y + outer * sn, u, t, color);
        put_vertex(v[2 * i + 1], x + inner * cs, y + inner * sn, u, t, color);
    }
    for (int i = 0; i < sides; ++i) {
        // Outer corners have even places and inner ones odd; the modulo joins the last side back
        // to the first corner.
        uint16_t o0 = uint16_t(base + 2 * i), i0 = uint16_t(o0 + 1);
        uint16_t o1 = uint16_t(base + 2 * ((i + 1) % sides)), i1 = uint16_t(o1 + 1);
        const uint16_t q[6] = {o0, o1, i1, o0, i1, i0};
        for (int k = 0; k < 6; ++k) idx[6 * i + k] = q[k];
    }
}

void push_polygon_fill(float x, float y, int sides, float radius, float rotation, Color color) {
    if (sides < 3) return;
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(0, sides + 1, 3 * sides, &idx, &base);
    if (!v) return;
    float u = draw_internal::white_u(), t = draw_internal::white_v();
    // The centre is vertex 0 and the rim follows, so n sides take n + 1 vertices and n triangles.
    put_vertex(v[0], x, y, u, t, color);
    for (int i = 0; i < sides; ++i) {
        float a = (360.0f * float(i) / float(sides) + rotation) * PI / 180.0f;
        put_vertex(v[i + 1], x + radius * std::cos(a), y + radius * std::sin(a), u, t, color);
    }
    for (int i = 0; i < sides; ++i) {
        idx[3 * i] = base;
        idx[3 * i + 1] = uint16_t(base + 1 + i);
        // Wraps at the end: with 6 sides the last triangle uses rim vertices 6 and 1.
        idx[3 * i + 2] = uint16_t(base + 1 + (i + 1) % sides);
    }
}

int circle_sides(float radius) {
    // Larger circles get more sides: radius 10 gives 21, and from radius 160 on it stays at 96.
    return std::clamp(int(std::fabs(radius) * 0.5f) + 16, 16, 96);
}

}  // namespace

// ---------------------------------------------------------------- internal

namespace draw_internal {

bool layer_is_open() { return g_layer.open; }
const WindowConfig& layer_config() { return g_layer.config; }
const Mat4& current_projection() { return g_layer.projection; }
bool camera_is_3d() { return g_layer.camera_3d; }
int current_material() { return g_layer.material; }
void set_current_material(int material) { g_layer.material = material; }
bool tracing() { return g_layer.trace != nullptr; }

void record_trace(const DrawTraceEntry& entry) {
    if (g_layer.trace) g_layer.trace->push_back(entry);
}

float layer_time() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - g_layer.start).count();
}

void count_draw_call(int vertex_count) {
    g_layer.frame.draw_calls += 1;
    g_layer.frame.vertices += vertex_count;
}

void configure_vertex_attributes() {
    // Reads the vertex buffer bound at the time of the call and stores the layout in the bound
    // vertex array, so both must be bound beforehand. The numbers 0 to 3 must match the shaders'
    // attribute locations.
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(Vertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(Vertex, u));
    glEnableVertexAttribArray(2);
    // Raw bytes 0..255: the shaders divide by 255.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, (const void*)offsetof(Vertex, r));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(Vertex, nx));
}

void flush_batch() {
    Batch& b = g_layer.batch;
    // With the layer closed, queued vertices are discarded, not kept for later.
    if (b.index_count == 0 || !g_layer.open) {
        b.vertex_count = b.index_count = 0;
        return;
    }
    auto start = std::chrono::steady_clock::now();
    glBindVertexArray(g_layer.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, g_layer.vertex_buffer);
    // Asking for new storage with no data lets the driver hand out fresh memory instead of waiting
    // for draws that still read the old contents. The size is always the full capacity; only the
    // used part is then filled.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(b.vertex_count * sizeof(Vertex)),
                    b.vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_layer.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(uint16_t)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(b.index_count * sizeof(uint16_t)),
                    b.indices.data());
    const bool first_draw = bind_material_for_draw(b.material, b.texture ? b.texture : white_texture());
    draw_bound_triangles(b.index_count, first_draw);
    count_draw_call(b.vertex_count);
    // Emptied only after the draw and its count, which both need these numbers.
    b.vertex_count = b.index_count = 0;
    g_layer.frame.submit_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Vertex* reserve_batch(uint32_t texture, int vertex_count, int index_count, uint16_t** indices,
                      uint16_t* base) {
    if (!g_layer.open) return nullptr;
    Batch& b = g_layer.batch;
    // A request larger than the whole batch would not fit even after a flush, so the caller gets
    // null and draws nothing.
    if (vertex_count > int(b.vertices.size()) || index_count > int(b.indices.size())) return nullptr;
    // Resolved before the comparison below, so that 0 and the white texture's own id share a
    // batch.
    if (texture == 0) texture = white_texture();
    // An empty batch needs no flush: it can take on any texture and material, and the size check
    // above already proved there is room.
    if (b.index_count > 0 &&
        (b.texture != texture || b.material != g_layer.material ||
         b.vertex_count + vertex_count > int(b.vertices.size()) ||
         b.index_count + index_count > int(b.indices.size())))
        flush_batch();
    b.texture = texture;
    b.material = g_layer.material;
    // The counts move on before the caller writes anything, so it must fill every vertex and index
    // it asked for, and do so before the next call, which may flush. Indices must have `base`
    // added, as they count from the start of the batch.
    Vertex* v = &b.vertices[size_t(b.vertex_count)];
    *indices = &b.indices[size_t(b.index_count)];
    *base = uint16_t(b.vertex_count);
    b.vertex_count += vertex_count;
    b.index_count += index_count;
    return v;
}

}  // namespace draw_internal

// ---------------------------------------------------------------- public

Color color_from_floats(float r, float g, float b, float a) {
    auto byte = [](float c) {
        // Written as a negation so that NaN becomes 0 too; for values between, 0.5 gives 127.5,
        // rounded to 128.
        if (!(c > 0)) return uint8_t(0);
        if (c >= 1) return uint8_t(255);
        return uint8_t(std::lround(c * 255.0f));
    };
    return Color{byte(r), byte(g), byte(b), byte(a)};
}

Mat4 multiply_mat4(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Entry (row, col) is at m[col * 4 + row]. The product applies `b` first and `a`
            // second.
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[col * 4 + k];
            out.m[col * 4 + row] = s;
        }
    return out;
}

bool open_draw_layer(const WindowConfig& config) {
    // A second call changes nothing, and its `config` is ignored.
    if (g_layer.open) return true;
    g_layer.config = config;
    // 16-bit indices can reach 65,536 vertices at most, which is why the upper bound must not be
    // raised alone.
    int nv = std::clamp(config.batch_vertices, 64, 65536);
    int ni = std::max(config.batch_indices, 96);
    g_layer.batch.vertices.assign(size_t(nv), Vertex{});
    g_layer.batch.indices.assign(size_t(ni), 0);
    g_layer.batch.vertex_count = g_layer.batch.index_count = 0;
    g_layer.start = std::chrono::steady_clock::now();

    glGenVertexArrays(1, &g_layer.vertex_array);
    glBindVertexArray(g_layer.vertex_array);
    glGenBuffers(1, &g_layer.vertex_buffer);
    glGenBuffers(1, &g_layer.index_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, g_layer.vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nv * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_layer.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ni * sizeof(uint16_t)), nullptr, GL_STREAM_DRAW);
    draw_internal::configure_vertex_attributes();
    // Rows of pixels are packed without padding; GL's default of 4 would misread rows whose byte
    // length is not a multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Triangles may come with their corners in either direction, as draw_triangle takes them in
    // the caller's order, so none may be culled for its winding.
    glDisable(GL_CULL_FACE);

    // Set before the parts below are opened: if one fails, close_draw_layer does its clean-up only
    // for a layer marked open.
    g_layer.open = true;
    if (!draw_internal::open_materials() || !draw_internal::open_fonts() ||
        !draw_internal::open_meshes()) {
        std::fprintf(stderr, "draw: the drawing layer's own shaders or textures failed\n");
        close_draw_layer();
        return false;
    }
    g_layer.material = 0;
    set_default_camera();
    return true;
}

void close_draw_layer() {
    if (!g_layer.open) return;
    // Shapes still queued are dropped, not drawn.
    g_layer.batch.vertex_count = g_layer.batch.index_count = 0;
    draw_internal::close_meshes();
    draw_internal::close_fonts();
    draw_internal::close_materials();
    glDeleteBuffers(1, &g_layer.vertex_buffer);
    glDeleteBuffers(1, &g_layer.index_buffer);
    glDeleteVertexArrays(1, &g_layer.vertex_array);
    // Resetting the layer would also detach the caller's trace, so the pointer is carried over.
    std::vector<DrawTraceEntry>* trace = g_layer.trace;
    g_layer = Layer{};
    g_layer.trace = trace;
}

bool draw_layer_is_open() { return g_layer.open; }

void begin_draw_frame() {
    g_layer.frame = DrawStats{};
    if (!g_layer.open) return;
    g_layer.material = 0;
    set_default_camera();
}

void end_draw_frame() {
    if (g_layer.open) {
        // Flushed before the counts are copied below, so the frame's last batch is included in
        // them.
        draw_internal::flush_batch();
        set_default_camera();
    }
    g_layer.last = g_layer.frame;
}

void start_queued_draws() {
    if (!g_layer.open) return;
    draw_internal::flush_batch();
    // Hands the commands to the driver to start on, without waiting for them to finish.
    glFlush();
}

DrawStats last_frame_draw_stats() { return g_layer.last; }
DrawStats current_frame_draw_stats() { return g_layer.frame; }

void set_draw_trace(std::vector<DrawTraceEntry>* trace) { g_layer.trace = trace; }

float draw_screen_width() {
    float dpi = dpi_scale() > 0 ? dpi_scale() : 1.0f;
    int w = g_layer.open ? drawable_width() : screen_width();
    // Drawable pixels become layout units: 1600 pixels at a scale of 2 give 800. With the layer
    // closed, screen_width() is returned undivided.
    return g_layer.open ? float(w) / dpi : float(w);
}

float draw_screen_height() {
    float dpi = dpi_scale() > 0 ? dpi_scale() : 1.0f;
    int h = g_layer.open ? drawable_height() : screen_height();
    return g_layer.open ? float(h) / dpi : float(h);
}

void set_camera_2d(const Camera2D& camera) {
    // Flushed first, because the queued shapes belong to the old projection and the surface still
    // bound.
    draw_internal::flush_batch();
    g_layer.projection = camera_2d_matrix(camera);
    g_layer.camera_3d = false;
    bind_surface(camera.render_target);
}

Mat4 camera_3d_view_projection(const Camera3D& c) {
    // Forward, side and up vectors make the camera's axes. `up` need not be at right angles to the
    // view, as it is worked out again from the other two, but it must not be parallel to it, or
    // the side vector becomes zero.
    float f[3] = {c.target[0] - c.position[0], c.target[1] - c.position[1],
                  c.target[2] - c.position[2]};
    normalise3(f);
    float up[3] = {c.up[0], c.up[1], c.up[2]};
    float s[3];
    cross3(f, up, s);
    normalise3(s);
    float u[3];
    cross3(s, f, u);
    Mat4 view;
    view.m[0] = s[0]; view.m[4] = s[1]; view.m[8] = s[2];
    view.m[1] = u[0]; view.m[5] = u[1]; view.m[9] = u[2];
    // The camera looks along negative z, so the forward vector enters negated.
    view.m[2] = -f[0]; view.m[6] = -f[1]; view.m[10] = -f[2];
    view.m[12] = -(s[0] * c.position[0] + s[1] * c.position[1] + s[2] * c.position[2]);
    view.m[13] = -(u[0] * c.position[0] + u[1] * c.position[1] + u[2] * c.position[2]);
    view.m[14] = (f[0] * c.position[0] + f[1] * c.position[1] + f[2] * c.position[2]);

    float aspect = c.aspect;
    // Without a positive aspect, the target's shape is used, then the screen's, then 1.
    if (!(aspect > 0)) {
        if (c.render_target && c.render_target->texture.height > 0)
            aspect = float(c.render_target->texture.width) / float(c.render_target->texture.height);
        else
            aspect = draw_screen_height() > 0 ? draw_screen_width() / draw_screen_height() : 1.0f;
    }
    // `fovy` is in radians: a quarter turn, about 1.571, gives a factor of 1.
    float t = 1.0f / std::tan(c.fovy * 0.5f);
    Mat4 proj;
    proj.m[0] = t / aspect;
    proj.m[5] = t;
    // Depth runs from -1 at z_near to 1 at z_far. With 1 and 3, m[10] is -2 and m[14] is -3: a
    // point at z = -1 gives -1 / 1, and one at z = -3 gives 3 / 3.
    proj.m[10] = (c.z_far + c.z_near) / (c.z_near - c.z_far);
    proj.m[11] = -1;
    proj.m[14] = 2 * c.z_far * c.z_near / (c.z_near - c.z_far);
    proj.m[15] = 0;
    return multiply_mat4(proj, view);
}

void set_camera_3d(const Camera3D& camera) {
    draw_internal::flush_batch();
    g_layer.projection = camera_3d_view_projection(camera);
    g_layer.camera_3d = true;
    bind_surface(camera.render_target);
}

void set_default_camera() {
    Camera2D c;
    // At least 1, so that a window of no size does not cause a division by zero.
    float w = std::max(draw_screen_width(), 1.0f), h = std::max(draw_screen_height(), 1.0f);
    c.target_x = w / 2;
    c.target_y = h / 2;
    c.zoom_x = 2 / w;
    // Negative, so y grows downwards: at height 600, y = 0 maps to 1 (top) and y = 600 to -1
    // (bottom).
    c.zoom_y = -2 / h;
    set_camera_2d(c);
}

Camera2D camera_2d_for_target(const RenderTarget& target) {
    Camera2D c;
    float w = float(std::max(target.texture.width, 1)), h = float(std::max(target.texture.height, 1));
    c.target_x = w / 2;
    c.target_y = h / 2;
    c.zoom_x = 2 / w;
    c.zoom_y = -2 / h;
    // The camera only points at the target, which must still exist when the camera is set.
    c.render_target = &target;
    return c;
}

void clear_background(Color c) {
    if (!g_layer.open) return;
    // Without this, shapes queued before the clear would be drawn after it and show on top.
    draw_internal::flush_batch();
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    // glClear leaves the depth buffer untouched while depth writes are off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void draw_rectangle(float x, float y, float w, float h, Color color) {
    if (trace_on()) trace_shape(TRACE_RECTANGLE, x, y, w, h, 0, color);
    push_quad(x, y, x + w, y, x + w, y + h, x, y + h, color);
}

void draw_rectangle_lines(float x, float y, float w, float h, float thickness, Color color) {
    if (trace_on()) trace_shape(TRACE_RECTANGLE_LINES, x, y, w, h, thickness, color);
    // Checked after the trace entry is made, so a trace also lists outlines that draw nothing.
    if (!(thickness > 0) || !(w > 0) || !(h > 0)) return;
    // The borders would meet or overlap, as with thickness 5 on a width of 10, so one filled
    // rectangle covers the same area.
    if (2 * thickness >= w || 2 * thickness >= h) {
        push_quad(x, y, x + w, y, x + w, y + h, x, y + h, color);
        return;
    }
    float t = thickness;
    push_quad(x, y, x + w, y, x + w, y + t, x, y + t, color);                  // top
    push_quad(x, y + h - t, x + w, y + h - t, x + w, y + h, x, y + h, color);  // bottom
    // The left and right strips stop short of the top and bottom ones, so a translucent colour is
    // not blended twice at the corners.
    push_quad(x, y + t, x + t, y + t, x + t, y + h - t, x, y + h - t, color);  // left
    push_quad(x + w - t, y + t, x + w, y + t, x + w, y + h - t, x + w - t, y + h - t, color);
}

void draw_line(float x1, float y1, float x2, float y2, float thickness, Color color) {
    if (trace_on()) trace_shape(TRACE_LINE, x1, y1, x2 - x1, y2 - y1, thickness, color);
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return;
    // Half the thickness, at right angles to the line: a level line of thickness 4 gets (0, 2) and
    // spans 2 units on each side.
    float nx = -dy / len * thickness * 0.5f, ny = dx / len * thickness * 0.5f;
    push_quad(x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny, color);
}

void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3, Color color) {
    if (trace_on()) trace_shape(TRACE_TRIANGLE, x1, y1, 0, 0, 0, color);
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(0, 3, 3, &idx, &base);
    if (!v) return;
    float u = draw_internal::white_u(), t = draw_internal::white_v();
    put_vertex(v[0], x1, y1, u, t, color);
    put_vertex(v[1], x2, y2, u, t, color);
    put_vertex(v[2], x3, y3, u, t, color);
    for (int i = 0; i < 3; ++i) idx[i] = uint16_t(base + i);
}

void draw_polygon(const float* xy, int point_count, Color color) {
    // The trace holds only the first point, which is read only when there is one.
    if (trace_on() && point_count > 0) trace_shape(TRACE_POLYGON, xy[0], xy[1], 0, 0, 0, color);
    if (point_count < 3) return;
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(0, point_count, 3 * (point_count - 2), &idx, &base);
    if (!v) return;
    float u = draw_internal::white_u(), t = draw_internal::white_v();
    for (int i = 0; i < point_count; ++i) put_vertex(v[i], xy[2 * i], xy[2 * i + 1], u, t, color);
    // A fan from the first point: 5 points give 3 triangles. It fills the outline correctly when
    // the polygon is convex.
    for (int i = 0; i < point_count - 2; ++i) {
        idx[3 * i] = base;
        idx[3 * i + 1] = uint16_t(base + i + 1);
        idx[3 * i + 2] = uint16_t(base + i + 2);
    }
}

void draw_circle(float x, float y, float radius, Color color) {
    if (trace_on()) {
        trace_shape(TRACE_CIRCLE, x, y, 0, 0, 0, color);
        // trace_shape has no radius parameter, so the entry it has just added is completed here.
        g_layer.trace->back().radius = radius;
    }
    push_polygon_fill(x, y, circle_sides(radius), radius, 0, color);
}

void draw_circle_lines(float x, float y, float radius, float thickness, Color color) {
    if (trace_on()) {
        // Shares its kind with filled circles, whose entries have thickness 0.
        trace_shape(TRACE_CIRCLE, x, y, 0, 0, thickness, color);
        g_layer.trace->back().radius = radius;
    }
    push_polygon_ring(x, y, circle_sides(radius), radius, 0, thickness, color);
}

void draw_poly(float x, float y, int sides, float radius, float rotation, Color color) {
    if (trace_on()) {
        trace_shape(TRACE_POLY, x, y, 0, 0, 0, color);
        DrawTraceEntry& e = g_layer.trace->back();
        e.sides = sides;
        e.radius = radius;
        e.rotation = rotation;
    }
    push_polygon_fill(x, y, sides, radius, rotation, color);
}

void draw_poly_lines(float x, float y, int sides, float radius, float rotation, float thickness,
                     Color color) {
    if (trace_on()) {
        trace_shape(TRACE_POLY_LINES, x, y, 0, 0, thickness, color);
        DrawTraceEntry& e = g_layer.trace->back();
        e.sides = sides;
        e.radius = radius;
        e.rotation = rotation;
    }
    push_polygon_ring(x, y, sides, radius, rotation, thickness, color);
}

void draw_texture(const Texture& texture, float x, float y, Color tint) {
    draw_texture_ex(texture, x, y, tint, TextureDrawParams{});
}

void draw_texture_ex(const Texture& texture, float x, float y, Color tint,
                     const TextureDrawParams& p) {
    // The default size is that of the whole texture, even when only a part of it is chosen as the
    // source.
    float w = p.dest_w > 0 ? p.dest_w : float(texture.width);
    float h = p.dest_h > 0 ? p.dest_h : float(texture.height);
    if (trace_on()) trace_shape(TRACE_TEXTURE, x, y, w, h, 0, tint);
    // An id of 0 must stop here, as reserve_batch would take it for the white texture and draw a
    // plain block.
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return;
    float tw = float(texture.width), th = float(texture.height);
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Both source sizes must be positive, or the whole texture is used. Pixels become fractions:
    // 16 pixels from x = 16 in a texture 64 wide run from 0.25 to 0.5.
    if (p.source_w > 0 && p.source_h > 0) {
        u0 = p.source_x / tw;
        v0 = p.source_y / th;
        u1 = (p.source_x + p.source_w) / tw;
        v1 = (p.source_y + p.source_h) / th;
    }
    // Only the texture coordinates are swapped, so the image mirrors in place and the rectangle
    // does not move.
    if (p.flip_x) std::swap(u0, u1);
    if (p.flip_y) std::swap(v0, v1);
    uint16_t* idx = nullptr;
    uint16_t base = 0;
    Vertex* v = draw_internal::reserve_batch(texture.id, 4, 6, &idx, &base);
    if (!v) return;
    put_vertex(v[0], x, y, u0, v0, tint);
    put_vertex(v[1], x + w, y, u1, v0, tint);
    put_vertex(v[2], x + w, y + h, u1, v1, tint);
    put_vertex(v[3], x, y + h, u0, v1, tint);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) idx[i] = uint16_t(base + order[i]);
}
