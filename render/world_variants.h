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
inline constexpr int WORLD_FIRST_PHOTO_VARIANT = 11;
// The procedural treatment of kind 0: every place draws it (the moving
// surfaces), and the renderer's set-up builds it first.
inline constexpr int WORLD_PLAIN_VARIANT = 0;

// The programs the variants are drawn with: one a procedural kind (the
// variant's own index), and the photo treatment in two programs shared by
// kinds, one for the moss-grown kinds 1 and 2 and one for 3, 5, 7 and 8.
// The photo kinds differ only in their images and scales until the finish,
// while a program's first draw costs most (llvmpipe's code generation for
// its many texture reads), so a shared program has the kind's images and
// scales set for each draw instead (`photo_kind_look`).
inline constexpr int WORLD_PROGRAM_COUNT = 13;
inline constexpr int WORLD_PHOTO_MOSS_PROGRAM = 11;
inline constexpr int WORLD_PHOTO_PROGRAM = 12;
int world_program_of(int variant);

// What a shared photo program is given for one kind's variant (11..16): the
// kind, its colour image and normal map (indices in the surface images),
// which pair of the normal map, whether it has one, and the scales per
// repeat. The same table as the whole material's in the shader.
struct PhotoKindLook {
    float kind;
    int colour_image;
    int normal_image;
    float pair;
    float has_normal;
    float scale_u, scale_v;
};
const PhotoKindLook& photo_kind_look(int variant);

// The variant of a vertex's normal w (surface kind, plus 16 when moving),
// by the same range tests as the shader.
int world_variant_of(float normal_w);

// The fragment source of the variant's program: its kind and photo flag
// defined after the version line (a shared photo program: the kind is the
// uniform PhotoKind, and PHOTO_SHARED, PHOTO_MOSS say which program).
std::string world_variant_source(const char* fragment_source, int variant);

// Indices of one mesh regrouped by variant (a triangle goes by its first
// vertex), each group keeping the triangles' order.
using VariantIndices = std::array<std::vector<uint16_t>, WORLD_VARIANT_COUNT>;
void split_by_variant(const Vertex* vertices, const uint16_t* indices, size_t index_count, VariantIndices& out);

// One group as a mesh of its own: the vertices it uses, in first-use order,
// and its indices renumbered into them.
void compact_group(const Vertex* vertices, const std::vector<uint16_t>& group, std::vector<Vertex>& out_vertices,
                   std::vector<uint16_t>& out_indices);
