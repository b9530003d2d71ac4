// The Grinning Goblin's interior: panelled walls with posts, ceiling and
// beams, the north gallery with its balustrade, inn sign and bunting, the
// staircase, the fireplace corner with trophies, rug and armchair, floor rugs,
// barrels, two ring chandeliers, wall sconces, and the map and wanted posters.
// The room is the box x 38..60, z 38..53, floor y 0, ceiling y 4.35.
#pragma once
#include <array>
#include <cstddef>

#include "mesh/colour.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

// Where the renderer draws a candle flame: the flame's base and a phase that
// sets each candle flickering differently.
struct FlamePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float phase = 0.0f;
};

inline constexpr size_t TAVERN_FLAME_COUNT = 34;

// The baked light level at a floor point (x, z). The level geometry builder
// passes light_at over its fixed lights; a sampler without a function gives 0
// (no lights).
struct FloorLight {
    float (*sample)(const void* context, float x, float z) = nullptr;
    const void* context = nullptr;

    float at(float x, float z) const { return sample ? sample(context, x, z) : 0.0f; }
};

// A FloorLight calling `function(x, z)`; the function must outlive the sampler.
template <class Function>
FloorLight floor_light_of(const Function& function) {
    return {[](const void* context, float x, float z) {
                return static_cast<float>((*static_cast<const Function*>(context))(x, z));
            },
            &function};
}

// Furnishes the tavern room into the batch and returns the 34 candle flame
// points: 4 mantel candles, 10 on each chandelier, 6 side sconces, 4 on the
// south wall. Leaves material 0; detail is not touched (the level builder's 10
// gives rounded boxes).
std::array<FlamePoint, TAVERN_FLAME_COUNT> draw_tavern_interior(MeshBatch& batch, FloorLight light);

// A bordered rug on the floor centred at (x, z), half-length hx along x and
// half-width hz along z, lit from its centre. Leaves material 7 (cloth).
void draw_rug(FloorLight light, MeshBatch& batch, float x, float z, float hx, float hz, Colour colour);
