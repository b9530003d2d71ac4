// What the drawing layer's files share among themselves. Not for game code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/draw.h"
#include "platform/vertex.h"

namespace draw_internal {

bool layer_is_open();
const WindowConfig& layer_config();

// Sends what is batched as one draw call.
void flush_batch();

// Reads w x h RGBA pixels of the bound read framebuffer into `out`, rows
// from the top (GL reads them bottom-up).
void read_pixels_top_down(int w, int h, std::vector<uint8_t>& out);

// Makes room in the batch for a shape of `vertex_count` vertices and
// `index_count` indices drawn with `texture` (0 = the white texture),
// flushing first when the texture differs or the room is short. Returns
// where to write; `base` is the batch index of the first vertex. Null when
// the shape can never fit or the layer is closed.
Vertex* reserve_batch(uint32_t texture, int vertex_count, int index_count, uint16_t** indices,
                      uint16_t* base);

// The white texture shapes draw with and the texture coordinate of a white texel.
uint32_t white_texture();
float white_u();
float white_v();

// The projection of the current camera and whether it is a 3D one.
const Mat4& current_projection();
bool camera_is_3d();
int current_material();
void set_current_material(int material);

// Sets up the attributes of `Vertex` on the bound vertex array and buffer.
void configure_vertex_attributes();
// Counts one draw call of `vertex_count` vertices for the frame's figures.
void count_draw_call(int vertex_count);
// Seconds since the layer opened.
float layer_time();

void record_trace(const DrawTraceEntry& entry);
bool tracing();

// Binds the material's program (id 0 = the default one for the camera kind),
// its pipeline state, uniforms and textures, with `texture` as `Texture`.
// True when that program has never been drawn with before.
bool bind_material_for_draw(int material, uint32_t texture);
// Draws `index_count` indices of the bound arrays, from `first_index` on, as
// triangles; a program's first draw is timed into program_figures().
void draw_bound_triangles(int index_count, bool first_draw, int first_index = 0);

// Compiles the two GLSL 3.30 texts and links them with the layer's attribute
// and output places; 0 and the stage and the driver's message in `error`
// when it fails. On any thread with a context of the window's share group.
uint32_t link_program_text(const std::string& vertex_text, const std::string& fragment_text, std::string& error);

// Per-file set-up and tear-down, called by open/close_draw_layer.
bool open_materials();
void close_materials();
bool open_fonts();
void close_fonts();
bool open_meshes();
void close_meshes();

}  // namespace draw_internal
