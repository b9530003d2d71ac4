/*
 * Maps surface kinds to shader variants, writes each variant's source and regroups mesh triangles
 * to match. A vertex's normal w selects the variant, the variant selects a program, and the photo
 * variants also take a row of image settings. The splitting functions sort indices by that
 * variant, and compact_group can then turn a group into a mesh with its own vertices. Nothing is
 * kept between calls except in the caller's containers.
 */
#include "render/world_variants.h"

#include <algorithm>
#include <cstdio>

#include "game/depth_map.h"
#include "mesh/triangle_facing.h"

namespace {

// The position here is the variant's offset from 11 and also its row in PHOTO_LOOKS, so both
// tables must keep the same order.
constexpr int PHOTO_KINDS[6] = {1, 2, 3, 5, 7, 8};

// Images: C0..C5 are surface images 0..5, the normal maps P0..P2 6..8.
constexpr PhotoKindLook PHOTO_LOOKS[6] = {
    {1.0f, 0, 6, 0.0f, 1.0f, 0.42f, 0.84f},  {2.0f, 1, 6, 1.0f, 1.0f, 0.75f, 0.375f},
    {3.0f, 2, 7, 0.0f, 1.0f, 0.42f, 0.42f},  {5.0f, 3, 7, 1.0f, 1.0f, 0.85f, 0.85f},
    {7.0f, 4, 8, 0.0f, 0.0f, 2.6f, 2.6f},    {8.0f, 5, 8, 0.0f, 1.0f, 1.15f, 1.15f},
};

}  // namespace

int world_program_of(int variant) {
    if (variant < WORLD_FIRST_PHOTO_VARIANT) return variant;
    return PHOTO_KINDS[variant - WORLD_FIRST_PHOTO_VARIANT] <= 2 ? WORLD_PHOTO_MOSS_PROGRAM : WORLD_PHOTO_PROGRAM;
}

const PhotoKindLook& photo_kind_look(int variant) {
    return PHOTO_LOOKS[std::clamp(variant - WORLD_FIRST_PHOTO_VARIANT, 0, 5)];
}

int world_variant_of(float w) {
    // An offset of 16 marks a moving surface, which keeps its procedural variant: w = 19 gives
    // kind 3 and variant 3, while w = 3 gives photo variant 13.
    float moving = w >= 15.5f ? 1.0f : 0.0f;
    float k = w - 16.0f * moving;
    int kind;
    if (k < 0.5f) kind = 0;
    else if (k < 1.5f) kind = 1;
    else if (k < 2.5f) kind = 2;
    else if (k < 3.5f) kind = 3;
    else if (k < 4.5f) kind = 4;
    else if (k < 5.5f) kind = 5;
    else if (k < 6.5f) kind = 6;
    else if (k < 7.5f) kind = 7;
    else if (k > 9.5f) kind = 10;
    else if (k > 8.5f) kind = 9;
    else kind = 8;
    bool photo = moving < 0.5f && ((k > 0.5f && k < 3.5f) || (k > 4.5f && k < 5.5f) || (k > 6.5f && k < 8.5f));
    if (!photo) return kind;
    for (int i = 0; i < 6; ++i)
        if (PHOTO_KINDS[i] == kind) return 11 + i;
    return kind;
}

uint8_t world_features_of(const DepthMap& map) {
    return uint8_t((is_arena(map) ? WORLD_FEATURE_MIST : 0) | (is_outdoor(map) ? WORLD_FEATURE_SHADOW : 0));
}

std::string world_variant_source(const char* fragment_source, int variant, uint8_t features) {
    std::string source = fragment_source;
    // The longest set of defines, moss with both features left out, takes 132 characters plus the
    // terminator; snprintf would cut off anything past the buffer.
    char defines[192];
    const char* left_out_mist = (features & WORLD_FEATURE_MIST) ? "" : "#define NO_MIST\n";
    const char* left_out_shadow = (features & WORLD_FEATURE_SHADOW) ? "" : "#define NO_SHADOW_MAP\n";
    if (variant < WORLD_FIRST_PHOTO_VARIANT)
        std::snprintf(defines, sizeof defines, "#define FIXED_KIND %d.0\n#define FIXED_PHOTO false\n%s%s", variant,
                      left_out_mist, left_out_shadow);
    else
        std::snprintf(defines, sizeof defines,
                      "#define FIXED_KIND PhotoKind\n#define FIXED_PHOTO true\n#define PHOTO_SHARED\n%s%s%s",
                      world_program_of(variant) == WORLD_PHOTO_MOSS_PROGRAM ? "#define PHOTO_MOSS\n" : "",
                      left_out_mist, left_out_shadow);
    size_t line_end = source.find('\n');
    // GLSL wants the version directive ahead of other code, so the defines go on the line after
    // it, or at the very start when the source does not open with one.
    size_t at = (source.rfind("#version", 0) == 0 && line_end != std::string::npos) ? line_end + 1 : 0;
    source.insert(at, defines);
    return source;
}

void split_by_variant(const Vertex* vertices, const uint16_t* indices, size_t index_count, VariantIndices& out) {
    for (auto& group : out) group.clear();
    for (size_t i = 0; i + 2 < index_count; i += 3) {
        auto& group = out[size_t(world_variant_of(vertices[indices[i]].nw))];
        group.insert(group.end(), indices + i, indices + i + 3);
    }
}

void split_by_variant_and_sides(const Vertex* vertices, const uint16_t* indices, size_t index_count,
                                VariantIndices& one_side, VariantIndices& both_sides) {
    // Unlike split_by_variant this does not clear the groups, so several runs can gather in them.
    for (size_t i = 0; i + 2 < index_count; i += 3) {
        const size_t v = size_t(world_variant_of(vertices[indices[i]].nw));
        const bool pair = laid_both_ways(indices, index_count, i);
        auto& group = pair ? both_sides[v] : one_side[v];
        group.insert(group.end(), indices + i, indices + i + 3);
        if (pair) i += 3;  // its reverse is the same sheet
    }
}

void compact_group(const Vertex* vertices, const std::vector<uint16_t>& group, std::vector<Vertex>& out_vertices,
                   std::vector<uint16_t>& out_indices, std::vector<uint32_t>& slots) {
    out_vertices.clear();
    out_indices.clear();
    if (slots.size() != 65536) slots.assign(65536, COMPACT_SLOT_FREE);
    out_indices.reserve(group.size());
    for (uint16_t index : group) {
        uint32_t& slot = slots[index];
        if (slot == COMPACT_SLOT_FREE) {
            slot = uint32_t(out_vertices.size());
            out_vertices.push_back(vertices[index]);
        }
        // Fits 16 bits, since a group can name at most 65,536 different vertices.
        out_indices.push_back(uint16_t(slot));
    }
    // Only the touched slots are reset; a leftover number would make the next group refer to a
    // vertex it never copied.
    for (uint16_t index : group) slots[index] = COMPACT_SLOT_FREE;
}
