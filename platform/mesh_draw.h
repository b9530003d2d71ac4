// Indexed meshes of `Vertex` with 16-bit indices, drawn with the current
// material and camera.
#pragma once
#include <cstdint>
#include "platform/draw.h"
#include "platform/vertex.h"

struct GpuMesh {
    uint32_t vertex_array = 0;
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    int vertex_count = 0;
    int index_count = 0;
};

// Uploads once; draw it as often as wanted, release it when done.
GpuMesh upload_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices,
                    int index_count);
void release_mesh(GpuMesh& mesh);
// `texture` may be null (then the layer's white texture).
void draw_gpu_mesh(const GpuMesh& mesh, const Texture* texture);
// Only `index_count` of its indices from `first_index` (clamped to the mesh).
void draw_gpu_mesh_range(const GpuMesh& mesh, int first_index, int index_count, const Texture* texture);

// While on, the mesh draws leave out every triangle wound clockwise on the
// screen (one seen from its back, when the mesh winds its triangles
// counter-clockwise seen from outside). Off unless set.
void set_back_face_culling(bool on);

// Draws a mesh built this frame without keeping it (streamed through a
// buffer of the layer's own).
void draw_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices, int index_count,
               const Texture* texture);

// The same in parts that need different materials: `stream_mesh` hands the
// vertices and all the indices over once, and each `draw_streamed_range`
// draws `index_count` of those indices from `first_index` (clamped) with the
// material current at its call. Valid until the next stream_mesh or
// draw_mesh. A mesh split into several parts so uploads its vertices once,
// not once a part.
void stream_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices, int index_count);
void draw_streamed_range(int first_index, int index_count, const Texture* texture);
