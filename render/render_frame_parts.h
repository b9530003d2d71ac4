// Pieces of render_frame that the place's warm-up (render/place_warm_up)
// runs ahead of a place's first frame, one at a time.
#pragma once
#include "platform/material.h"

struct WorldState;
struct RenderCache;
struct RenderCaches;

// The set-up of the materials, surface images and targets, when the cache
// is not built yet (and again after a failed build).
void set_up_render_cache(RenderCache& rc);

// The world's level geometry built when it changed and uploaded, as the
// frame does before it draws.
void prepare_level(const WorldState& world, RenderCaches& caches);

// The world material's build for one surface treatment and the features
// of the place being drawn (`RenderCache::world_features`), built the first
// time it is asked for (the whole world material where the build failed).
// While the warm-up draws an unseen frame a missing one is only noted, and
// id 0 comes back (the layer's own material stands in).
Material world_variant_for(RenderCache& rc, int variant);

// Starts building ahead, on the drawing layer's builder threads, the
// programs of the variants marked in `wanted` (WORLD_VARIANT_COUNT flags)
// that are not built yet for the place's features; world_variant_for then
// takes them.
void prebuild_world_variants(const RenderCache& rc, const uint8_t* wanted);

// The whole world material (every treatment in one program), built the first
// time it is asked for: what stands in for a variant that failed.
Material whole_world_material_for(RenderCache& rc);
