// The village scene: everything of Dadaziriv that moves, flickers or changes
// with the game, rebuilt from primitives once a frame into the renderer's
// opaque and glow batches. The static village (ground, paths, walls, the
// tavern room) comes from the level geometry instead.
#pragma once
#include "mesh/frustum.h"
#include "mesh/mesh_batch.h"
#include "mesh/vec3.h"

struct WorldState;
struct LevelMeshCache;

// Level objects and walkers at this ground distance from the camera or
// farther are not drawn, world units.
inline constexpr float VILLAGE_DRAW_DISTANCE = 48.0f;

// The walkers' view test: a sphere of this radius, world units, centred this
// high above their feet.
inline constexpr float WALKER_CULL_RADIUS = 2.7f;
inline constexpr float WALKER_CULL_LIFT = 1.0f;

// Every village model (the Elder's tree and the tavern the tallest) lies
// within this radius of a point 5 units above its foot, world units.
inline constexpr float VILLAGE_MODEL_RADIUS = 12.0f;

// Detail of a walker figure at ground distance d: 10 nearer than 6, 7 nearer
// than 12, else 5.
uint64_t walker_detail(float distance);

// True when a point at ground offset (dx, dz) from the camera is near enough
// to be drawn (strictly nearer than VILLAGE_DRAW_DISTANCE).
bool village_point_in_reach(float dx, float dz);

// Appends the village scene: the level objects of kinds 5 to 11 near the
// camera (facing the plaza, or +z in the tavern), the wandering gnomes and
// goblins in view, the firework particles, then the build plot outside the
// tavern or the tavern's own pass inside. The lights and flames of the level
// cache light the scene; `time` (the world clock, seconds) drives every
// animation; the frustum culls only the walkers. Leaves the opaque batch's
// material at 0, its detail as it found it and both batches' moving value
// untouched. Keeps no state. A level object whose foot lies farther than
// `simple_beyond` (ground distance, world units) is built at detail 5.
void draw_village(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                  float camera_x, float camera_z, Vec3 camera_right, Vec3 camera_up, float time,
                  const FrustumPlanes& frustum, float simple_beyond = 1e30f);
