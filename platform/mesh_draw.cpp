/*
 * Gets indexed triangles to GL in two ways: meshes uploaded once into buffers whose names the
 * caller keeps, and one stream set of buffers that is refilled for each mesh. The draws of both
 * flush the pending batch, bind a vertex array and meet in one helper, which binds the current
 * material and issues the draw. The stream's objects are made when the layer opens and dropped
 * when it closes, so streaming works only in between.
 */
#include "platform/mesh_draw.h"

#include <algorithm>
#include <epoxy/gl.h>
#include "platform/draw_internal.h"

namespace {

// Stream buffers for meshes drawn once; grown to the largest mesh seen.
struct Stream {
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
    GLuint index_buffer = 0;
    // Allocated size of the vertex store, not the size of the last mesh; it only grows until the
    // layer closes.
    size_t vertex_bytes = 0;
    size_t index_bytes = 0;
    int vertex_count = 0;  // of the mesh streamed last
    int index_count = 0;
};
Stream g_stream;

// Expects the vertex array to be bound and the batch flushed already. A range still counts the
// whole mesh's vertices: 30 indices out of a 1000-vertex mesh count 1000.
void draw_bound(int index_count, int vertex_count, const Texture* texture, int first_index = 0) {
    const bool first_draw = draw_internal::bind_material_for_draw(draw_internal::current_material(),
                                                                  texture && texture->id ? texture->id : 0);
    draw_internal::draw_bound_triangles(index_count, first_draw, first_index);
    draw_internal::count_draw_call(vertex_count);
}

}  // namespace

GpuMesh upload_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices,
                    int index_count) {
    GpuMesh mesh;
    // The mesh returned here is all zeros, so the draws skip it and releasing it deletes nothing.
    if (!draw_internal::layer_is_open() || vertex_count <= 0 || index_count <= 0) return mesh;
    glGenVertexArrays(1, &mesh.vertex_array);
    glBindVertexArray(mesh.vertex_array);
    glGenBuffers(1, &mesh.vertex_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(vertex_count) * sizeof(Vertex)), vertices,
                 GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.index_buffer);
    // A vertex array remembers its index buffer, so this bind has to come while the mesh's own
    // array is bound; the draws then bind the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(index_count) * sizeof(uint16_t)), indices,
                 GL_STATIC_DRAW);
    draw_internal::configure_vertex_attributes();
    mesh.vertex_count = vertex_count;
    mesh.index_count = index_count;
    return mesh;
}

void release_mesh(GpuMesh& mesh) {
    if (draw_internal::layer_is_open()) {
        if (mesh.vertex_buffer) glDeleteBuffers(1, &mesh.vertex_buffer);
        if (mesh.index_buffer) glDeleteBuffers(1, &mesh.index_buffer);
        if (mesh.vertex_array) glDeleteVertexArrays(1, &mesh.vertex_array);
    }
    // Zeroing the caller's copy makes a second release or a later draw through it do nothing.
    mesh = GpuMesh{};
}

void draw_gpu_mesh(const GpuMesh& mesh, const Texture* texture) {
    if (!draw_internal::layer_is_open() || mesh.index_count <= 0) return;
    draw_internal::flush_batch();
    glBindVertexArray(mesh.vertex_array);
    draw_bound(mesh.index_count, mesh.vertex_count, texture);
}

void draw_gpu_mesh_range(const GpuMesh& mesh, int first_index, int index_count, const Texture* texture) {
    // With 300 indices, a start of 290 and a count of 30 draw the last 10; a start of 400 becomes
    // 300, which leaves a count of 0 and no draw.
    first_index = std::clamp(first_index, 0, std::max(mesh.index_count, 0));
    index_count = std::clamp(index_count, 0, mesh.index_count - first_index);
    if (!draw_internal::layer_is_open() || index_count <= 0) return;
    draw_internal::flush_batch();
    glBindVertexArray(mesh.vertex_array);
    draw_bound(index_count, mesh.vertex_count, texture, first_index);
}

void set_back_face_culling(bool on) {
    if (!draw_internal::layer_is_open()) return;
    // What is batched so far must be drawn under the old culling state.
    draw_internal::flush_batch();
    if (on) {
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void stream_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices, int index_count) {
    // Cleared before the checks, so that a refused mesh leaves nothing to draw instead of the
    // previous one.
    g_stream.vertex_count = g_stream.index_count = 0;
    if (!draw_internal::layer_is_open() || vertex_count <= 0 || index_count <= 0) return;
    draw_internal::flush_batch();
    glBindVertexArray(g_stream.vertex_array);
    size_t vbytes = size_t(vertex_count) * sizeof(Vertex);
    size_t ibytes = size_t(index_count) * sizeof(uint16_t);
    glBindBuffer(GL_ARRAY_BUFFER, g_stream.vertex_buffer);
    if (vbytes > g_stream.vertex_bytes) g_stream.vertex_bytes = vbytes;
    // Fresh storage of the full capacity lets the driver leave the old one to draws still reading
    // it. After a mesh of 1000 bytes, one of 400 allocates 1000 again and fills the first 400.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g_stream.vertex_bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_stream.index_buffer);
    if (ibytes > g_stream.index_bytes) g_stream.index_bytes = ibytes;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g_stream.index_bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), indices);
    g_stream.vertex_count = vertex_count;
    g_stream.index_count = index_count;
}

void draw_streamed_range(int first_index, int index_count, const Texture* texture) {
    first_index = std::clamp(first_index, 0, g_stream.index_count);
    index_count = std::clamp(index_count, 0, g_stream.index_count - first_index);
    if (!draw_internal::layer_is_open() || index_count <= 0) return;
    draw_internal::flush_batch();
    glBindVertexArray(g_stream.vertex_array);
    draw_bound(index_count, g_stream.vertex_count, texture, first_index);
}

void draw_mesh(const Vertex* vertices, int vertex_count, const uint16_t* indices, int index_count,
               const Texture* texture) {
    stream_mesh(vertices, vertex_count, indices, index_count);
    // If the mesh was refused, the stream's index count is 0 and this clamps to nothing.
    draw_streamed_range(0, index_count, texture);
}

namespace draw_internal {

bool open_meshes() {
    glGenVertexArrays(1, &g_stream.vertex_array);
    glBindVertexArray(g_stream.vertex_array);
    glGenBuffers(1, &g_stream.vertex_buffer);
    glGenBuffers(1, &g_stream.index_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, g_stream.vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_stream.index_buffer);
    // Set once for the layer's life: later refills give the same buffer name new storage, so the
    // attributes stay valid.
    configure_vertex_attributes();
    return true;
}

void close_meshes() {
    glDeleteBuffers(1, &g_stream.vertex_buffer);
    glDeleteBuffers(1, &g_stream.index_buffer);
    glDeleteVertexArrays(1, &g_stream.vertex_array);
    // Also resets the capacities, since buffers made by a later opening start empty.
    g_stream = Stream{};
}

}  // namespace draw_internal
