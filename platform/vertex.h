// The one vertex layout of the drawing layer: 2D batches, streamed meshes and
// uploaded meshes all use it. Shaders read it through the attributes
// `position` (vec3), `texcoord` (vec2), `color0` (vec4 of the raw bytes
// 0..255, not normalised: shaders divide by 255) and `normal` (vec4).
#pragma once
#include <cstdint>

struct Vertex {
    float x = 0, y = 0, z = 0;            // position
    float u = 0, v = 0;                   // texture coordinate
    uint8_t r = 0, g = 0, b = 0, a = 0;   // colour bytes
    float nx = 0, ny = 0, nz = 0, nw = 0; // normal; w is free for the shader
};
static_assert(sizeof(Vertex) == 40, "the GPU layout is 40 bytes a vertex");
