// The village scene's step of a frame: in the hub, the village models fill
// the frame's opaque and glow batches once, after the static level meshes and
// before the creatures.
#pragma once
#include "mesh/frustum.h"

struct WorldState;
struct RenderCache;
struct FrameCamera;

// Does nothing unless the world's in-village flag is set and the level
// geometry is built. With a fog density above 0 (a lean frame) the models
// wholly beyond the far detail distance are built at the least detail.
void draw_village_pass(const WorldState& world, RenderCache& rc, const FrameCamera& camera,
                       const FrustumPlanes& planes, float fog_density = 0.0f);
