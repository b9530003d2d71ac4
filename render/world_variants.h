// The world material in one build per surface treatment. The software
// rasteriser runs every branch of a shader for every pixel, so one program
// holding all eleven kinds pays for all of them everywhere; each variant is
// the same source with the kind fixed as a constant, and the renderer draws
// each triangle with the variant of its kind. The pixels are the same as the
// one program's: a variant takes exactly the branches the kind would.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vertex.h"

// Variants 0..10: the procedural treatment of kinds 0..10 (every moving
// surface, and the static kinds 0, 4, 6, 9 and 10); 11..16: the photo
// treatment of the static kinds 1, 2, 3, 5, 7 and 8.
inline constexpr int WORLD_VARIANT_COUNT = 17;

// The variant of a vertex's normal w (surface kind, plus 16 when moving),
// by the same range tests as the shader.
int world_variant_of(float normal_w);

// The fragment source with the variant's kind and photo flag defined after
// its version line.
std::string world_variant_source(const char* fragment_source, int variant);

// Indices of one mesh regrouped by variant (a triangle goes by its first
// vertex), each group keeping the triangles' order.
using VariantIndices = std::array<std::vector<uint16_t>, WORLD_VARIANT_COUNT>;
void split_by_variant(const Vertex* vertices, const uint16_t* indices, size_t index_count, VariantIndices& out);

// One group as a mesh of its own: the vertices it uses, in first-use order,
// and its indices renumbered into them.
void compact_group(const Vertex* vertices, const std::vector<uint16_t>& group, std::vector<Vertex>& out_vertices,
                   std::vector<uint16_t>& out_indices);
