// The mesh batch: a growing procedural mesh. Primitives append vertices and
// 16-bit indices to the current mesh; before a primitive would carry it past
// MESH_VERTEX_LIMIT vertices or MESH_INDEX_LIMIT indices the current mesh is
// closed into the list of finished meshes, so each finished mesh is one indexed
// draw. Finished meshes stay plain CPU arrays: uploading them is the drawing
// layer's job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vertex.h"

struct Texture;

inline constexpr size_t MESH_VERTEX_LIMIT = 9000;
inline constexpr size_t MESH_INDEX_LIMIT = 4400;
// The most vertices one mesh of 16-bit indices can reach.
inline constexpr size_t BATCH_VERTEX_LIMIT = 65536;

// The surface code a vertex carries in its normal's fourth component; the world
// material picks its look from it.
enum SurfaceKind : uint8_t {
    SURFACE_PLAIN = 0,
    SURFACE_MASONRY = 1,         // coursed masonry
    SURFACE_FLAGSTONES = 2,      // worn flagstones
    SURFACE_EARTH = 3,           // earth and turf
    SURFACE_GLOWING_VEINS = 4,
    SURFACE_PLANKS = 5,
    SURFACE_METAL = 6,
    SURFACE_CLOTH = 7,
    SURFACE_BARK = 8,            // bark and rough rock
    SURFACE_STRATIFIED_ROCK = 9,
    SURFACE_FRACTURED_ROCK = 10, // fractured rock with lichen
};

// Added to the surface code of every vertex of a moving body.
inline constexpr float MOVING_SURFACE = 16.0f;
// Added by the sprite instead of a surface code when it is drawn unfogged.
inline constexpr float UNFOGGED_SPRITE = 9.0f;

// One closed mesh: three indices a triangle, each into its own vertices.
struct FinishedMesh {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    const Texture* texture = nullptr;  // never set by the batch
};

struct MeshBatch {
    std::vector<FinishedMesh> meshes;  // closed so far, oldest first
    std::vector<Vertex> vertices;      // the current mesh
    std::vector<uint16_t> indices;
    uint64_t detail = 10;              // segment level of the curved primitives
    float material = 0.0f;             // SurfaceKind written by primitives without a kind argument
    float moving = 0.0f;               // 0 for static geometry, MOVING_SURFACE for moving bodies
    // Emptied storage of earlier meshes, kept by reset_batch so that a batch
    // rebuilt every frame reuses its lists instead of allocating again.
    std::vector<FinishedMesh> spare;
    // When set, closed shapes (ellipsoids, rounded boxes) that hold neither
    // `eye` nor the points within `eye_reach` of it (world units) go to this
    // batch instead, wound counter-clockwise seen from outside, so that it
    // can be drawn with the faces turned from the eye culled: seen from
    // outside, a closed shape's far faces lie behind its near ones. They take
    // this batch's detail, material and moving value.
    MeshBatch* closed_shapes = nullptr;
    float eye[3] = {0.0f, 0.0f, 0.0f};
    float eye_reach = 0.0f;
};

// An empty batch with the given detail, material 0 and moving 0.
MeshBatch make_mesh_batch(uint64_t detail);

// A colour channel as a byte: truncate(min(255, max(0, c * 255))); NaN gives 0.
uint8_t colour_byte(float c);

// Closes the current mesh when it holds a vertex and `vertex_count` more
// vertices or `index_count` more indices would pass the limits.
void make_room(MeshBatch& batch, size_t vertex_count, size_t index_count);

// Moves the current lists (without copying) into a new finished mesh.
void close_mesh(MeshBatch& batch);

// Closes a non-empty current mesh and hands over every finished mesh; the
// batch's lists are released.
std::vector<FinishedMesh> take_meshes(MeshBatch& batch);

// For a batch drawn in place each frame: closes a non-empty current mesh so
// that `meshes` holds everything built.
void finish_batch(MeshBatch& batch);

// Empties the batch for the next build but keeps the storage of its lists, so
// a rebuild of the same size allocates nothing. Detail, material and moving
// are kept.
void reset_batch(MeshBatch& batch);
