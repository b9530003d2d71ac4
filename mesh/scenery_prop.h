// Procedural trees: green and snow-laden conifers, bare broadleaf trees and
// dead ember snags. A seed gives each tree its lean, branch directions and
// tones; the full-detail flag adds roots, twigs and drooping branch sheets.
#pragma once
#include <cstdint>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

enum SceneryVariant : uint64_t {
    PROP_CONIFER = 0,        // also every variant number not listed here
    PROP_BARE_TREE = 1,      // glowing shelf fungi when seed mod 3 = 0
    PROP_SNOWY_CONIFER = 2,
    PROP_EMBER_SNAG = 3,
};

// Builds one tree standing on `base` (world units, scaled by `scale`). Every
// vertex carries `light` except the fungi and the ember, which glow with their
// own. Leaves the batch at detail 10 and material 0; moving is untouched.
void draw_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                       Colour bark, float light, bool full_detail);

// The same tree as seen from far away, for the level's far meshes: one trunk
// tube, conifer skirts of four points (snow blended into their colour), every
// branch of bare trees and snags (their outline against the sky), no fungi.
// Same batch state afterwards.
void draw_far_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                           Colour bark, float light);

// The same tree at the far end of the draw distance, deep in the fog: a
// conifer is one four-point skirt from its lowest rim to its top, a bare tree
// or snag its trunk and each branch one straight tube (and the snag its ember). Same batch state
// afterwards.
void draw_distant_scenery_prop(MeshBatch& batch, Vec3 base, float scale, uint32_t seed, uint64_t variant,
                               Colour bark, float light);
