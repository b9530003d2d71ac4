// The village scene's step of a frame: in the hub, the village models fill
// the frame's opaque and glow batches once, after the static level meshes and
// before the creatures.
#pragma once
#include "mesh/frustum.h"

struct WorldState;
struct RenderCache;
struct FrameCamera;
struct LevelMeshCache;
struct MeshBatch;
struct VillagePassCounts;

// Does nothing unless the world's in-village flag is set and the level
// geometry is built. With a fog density above 0 (a lean frame) the models
// wholly beyond the far detail distance (by their own reach) are built at the
// least detail and the walkers there drawn as far figures.
void draw_village_pass(const WorldState& world, RenderCache& rc, const FrameCamera& camera,
                       const FrustumPlanes& planes, float fog_density = 0.0f);

// The same step into the given batches, with the level's lights; `counts`
// (when given) gathers the triangles of each model for the benchmarks.
void draw_village_pass(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                       const FrameCamera& camera, const FrustumPlanes& planes, float fog_density,
                       VillagePassCounts* counts = nullptr);
