// The immediate-mode drawing layer on the window's GL context.
//
// Everything drawn between begin_draw_frame and end_draw_frame goes through
// one batch (10,000 vertices and 5,000 indices by default); a new draw call is
// issued only when the texture, the material, the camera or the batch's room
// changes. Positions are logical pixels under the default camera: origin at
// the top left, y down.
//
// Render targets follow GL's own convention: what a camera shows at the top
// lands in the target's last texture row (v = 1). Drawing a target's texture
// to the screen upright therefore needs flip_y; a pass from one target into
// another through camera_2d_for_target mirrors the picture vertically.
// Decoded images and create_texture_rgba8 take rows from the top at v = 0.
//
// Calls made while the layer is not open draw nothing (they still reach the
// draw trace, see set_draw_trace).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/window.h"

struct Color { uint8_t r = 0, g = 0, b = 0, a = 255; };

// Channels 0..1, rounded to the nearest byte and clamped.
Color color_from_floats(float r, float g, float b, float a);

// Column-major 4x4 matrix, as GLSL reads it.
struct Mat4 { float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; };
Mat4 multiply_mat4(const Mat4& a, const Mat4& b);  // a * b

struct Texture {
    uint32_t id = 0;        // GL name; 0 is no texture
    int width = 0;          // pixels
    int height = 0;         // pixels
};

struct RenderTarget {
    Texture texture;
    uint32_t framebuffer = 0;
    uint32_t depth_buffer = 0;   // 0 when made without depth
};

// World point p maps to clip space as offset + zoom * rotate(p - target).
struct Camera2D {
    float target_x = 0, target_y = 0;
    float zoom_x = 1, zoom_y = 1;
    float rotation = 0;                    // degrees
    float offset_x = 0, offset_y = 0;      // clip-space units
    const RenderTarget* render_target = nullptr;  // null = the screen
};

struct Camera3D {
    float position[3] = {0, 0, 0};
    float target[3] = {0, 0, -1};
    float up[3] = {0, 1, 0};
    float fovy = 1.0f;                     // vertical field of view, radians
    float aspect = 0;                      // width / height; 0 = the drawn surface's own
    float z_near = 0.01f, z_far = 10000.0f;
    const RenderTarget* render_target = nullptr;
};

// Called by the window shell once the GL context exists / before it goes.
bool open_draw_layer(const WindowConfig& config);
void close_draw_layer();
bool draw_layer_is_open();

// Bracket one frame's drawing; end_draw_frame flushes what is batched.
void begin_draw_frame();
void end_draw_frame();
// Hands what is drawn so far to the GPU to start on without waiting for it:
// a software rasteriser then shades it on its threads while this one goes on
// building the rest of the frame. The picture is the same.
void start_queued_draws();

// Cameras. The default camera maps the logical screen (drawable size over
// the DPI scale) with y down.
void set_camera_2d(const Camera2D& camera);
void set_camera_3d(const Camera3D& camera);
void set_default_camera();
// Maps the target's pixels (0, 0)..(w, h): zoom (2/w, -2/h), centred on (w/2, h/2).
Camera2D camera_2d_for_target(const RenderTarget& target);
Mat4 camera_3d_view_projection(const Camera3D& camera);
// Logical size of the screen the default camera covers.
float draw_screen_width();
float draw_screen_height();

// Clears what the current camera draws into (colour and depth).
void clear_background(Color color);

// Shapes. Outlines of rectangles lie inside the rectangle; line and polygon
// outlines are centred on the edge.
void draw_rectangle(float x, float y, float w, float h, Color color);
void draw_rectangle_lines(float x, float y, float w, float h, float thickness, Color color);
void draw_line(float x1, float y1, float x2, float y2, float thickness, Color color);
void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3, Color color);
// A convex polygon given as x, y pairs, drawn as a fan from the first point.
void draw_polygon(const float* xy, int point_count, Color color);
void draw_circle(float x, float y, float radius, Color color);
void draw_circle_lines(float x, float y, float radius, float thickness, Color color);
// Regular polygon: corner i at angle 360 * i / sides + rotation degrees
// (rotation 0 puts a corner to the right; y down, so 90 is below).
void draw_poly(float x, float y, int sides, float radius, float rotation, Color color);
void draw_poly_lines(float x, float y, int sides, float radius, float rotation, float thickness,
                     Color color);

struct TextureDrawParams {
    float dest_w = 0, dest_h = 0;          // 0 = the texture's own size
    bool flip_x = false, flip_y = false;
    // Source rectangle in texels; source_w <= 0 means the whole texture.
    float source_x = 0, source_y = 0, source_w = 0, source_h = 0;
};
void draw_texture(const Texture& texture, float x, float y, Color tint);
void draw_texture_ex(const Texture& texture, float x, float y, Color tint,
                     const TextureDrawParams& params);

// Figures of the last finished frame and of the frame being drawn.
struct DrawStats {
    int draw_calls = 0;       // GL draw calls issued
    int vertices = 0;         // vertices submitted
    double submit_seconds = 0; // spent in the GL calls that upload and draw batches
};
DrawStats last_frame_draw_stats();
DrawStats current_frame_draw_stats();

// Test seam: while set, every shape, texture and text call appends what it
// was asked to draw to `trace` (also when the layer is not open).
enum DrawTraceKind : uint8_t {
    TRACE_RECTANGLE, TRACE_RECTANGLE_LINES, TRACE_LINE, TRACE_TRIANGLE, TRACE_POLYGON,
    TRACE_CIRCLE, TRACE_POLY, TRACE_POLY_LINES, TRACE_TEXTURE, TRACE_TEXT,
};
struct DrawTraceEntry {
    DrawTraceKind kind = TRACE_RECTANGLE;
    float x = 0, y = 0, w = 0, h = 0;     // rectangles; x, y also for text and polygons
    float thickness = 0;
    float radius = 0, rotation = 0;
    int sides = 0;
    Color color;
    int font = 0;                         // text: font id
    uint16_t size = 0;                    // text: pixel size
    std::string text;
};
void set_draw_trace(std::vector<DrawTraceEntry>* trace);
