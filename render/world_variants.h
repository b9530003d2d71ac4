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

struct DepthMap;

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

// What a place adds to every pixel besides its surfaces: the arena's haze
// (the valley mist) and, under open sky, the moonlight's shadow-map taps.
// The rasteriser pays for code it skips, so each variant is built for the
// place's set of features and a program without a feature has none of its
// code (a place without it gives exactly the same pixels: its mist is 0 and
// it has no shadow map). Bits of a feature set:
inline constexpr uint8_t WORLD_FEATURE_MIST = 1;
inline constexpr uint8_t WORLD_FEATURE_SHADOW = 2;
inline constexpr int WORLD_FEATURE_SETS = 4;  // every combination of the bits
inline constexpr uint8_t WORLD_ALL_FEATURES = WORLD_FEATURE_MIST | WORLD_FEATURE_SHADOW;

// The features of the map's place: the mist in the arenas, the shadow map
// under open sky (the valleys and the village); none indoors.
uint8_t world_features_of(const DepthMap& map);

// The fragment source of the variant's program for a set of features: its
// kind and photo flag defined after the version line (a shared photo
// program: the kind is the uniform PhotoKind, and PHOTO_SHARED, PHOTO_MOSS
// say which program), and NO_MIST, NO_SHADOW_MAP for each feature the set
// lacks (the source without them has every feature).
std::string world_variant_source(const char* fragment_source, int variant, uint8_t features);

// Indices of one mesh regrouped by variant (a triangle goes by its first
// vertex), each group keeping the triangles' order.
using VariantIndices = std::array<std::vector<uint16_t>, WORLD_VARIANT_COUNT>;
void split_by_variant(const Vertex* vertices, const uint16_t* indices, size_t index_count, VariantIndices& out);

// The same for a level mesh's run, appending to the groups: a sheet laid
// both ways round (a triangle and then its three indices the other way
// round) goes once to `both_sides`, to be drawn without culling; every other
// triangle to `one_side`. Each group keeps the triangles' order.
void split_by_variant_and_sides(const Vertex* vertices, const uint16_t* indices, size_t index_count,
                                VariantIndices& one_side, VariantIndices& both_sides);

// One group as a mesh of its own: the vertices it uses, in first-use order,
// and its indices renumbered into them. `slots` is the caller's scratch, a
// new number for each of the 65,536 indices: empty or all COMPACT_SLOT_FREE
// when called, and left so (sized on first use, then only the entries the
// group touched are written and put back, so a level's thousands of parts
// cost their own indices, not a table each).
inline constexpr uint32_t COMPACT_SLOT_FREE = 0xFFFFFFFFu;
void compact_group(const Vertex* vertices, const std::vector<uint16_t>& group, std::vector<Vertex>& out_vertices,
                   std::vector<uint16_t>& out_indices, std::vector<uint32_t>& slots);
