// The village scene: everything of Dadaziriv that moves, flickers or changes
// with the game, rebuilt from primitives once a frame into the renderer's
// opaque and glow batches. The static village (ground, paths, walls, the
// tavern room) comes from the level geometry instead.
#pragma once
#include <cstdint>
#include <vector>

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
// The solid parts of a walker's figure (a giant goblin the widest) lie within
// this ground distance of its feet, world units.
inline constexpr float WALKER_FIGURE_REACH = 1.0f;

// Every village model (the Elder's tree and the tavern the tallest) lies
// within this radius of a point 5 units above its foot, world units.
inline constexpr float VILLAGE_MODEL_RADIUS = 12.0f;

// Detail of a walker figure at ground distance d: 10 nearer than 6, 7 nearer
// than 12, else 5.
uint64_t walker_detail(float distance);

// True when a point at ground offset (dx, dz) from the camera is near enough
// to be drawn (strictly nearer than VILLAGE_DRAW_DISTANCE).
bool village_point_in_reach(float dx, float dz);

// Builds level object `index` of the world (kinds 5 to 11; any other kind
// adds nothing) as the object pass does, seen from (camera_x, camera_z), at
// the opaque batch's detail as it stands (`far`: simply, as a model wholly
// beyond the far detail distance), with no reach or view test.
void draw_village_object(const WorldState& world, const LevelMeshCache& level, size_t index, MeshBatch& opaque,
                         MeshBatch& glow, float camera_x, float camera_z, Vec3 camera_right, Vec3 camera_up,
                         float time, bool far = false);

// What each step of the village pass added to both batches, in triangles, for
// the benchmarks: by object index (as many as the caller sized the list for),
// the walkers, the firework particles and the plot or the tavern's own pass.
struct VillagePassCounts {
    std::vector<uint64_t> objects;
    uint64_t walkers = 0;
    uint32_t walkers_drawn = 0;  // figures in reach and in view
    uint32_t walkers_far = 0;    // of them drawn as far figures
    uint64_t particles = 0;
    uint64_t plot = 0;
};

// Appends the village scene: the level objects of kinds 5 to 11 near the
// camera (facing the plaza, or +z in the tavern), the wandering gnomes and
// goblins in view, the firework particles, then the build plot outside the
// tavern or the tavern's own pass inside. The lights and flames of the level
// cache light the scene; `time` (the world clock, seconds) drives every
// animation; the frustum culls the walkers and the level objects (each by the
// sphere of its village_model_reach). Leaves the opaque batch's material at
// 0, its detail as it found it and both batches' moving value untouched.
// Keeps no state. A level object whose foot lies farther than
// `simple_beyond` (ground distance, world units) is built at detail 5, and so
// is one that lies wholly beyond `far_detail` (its foot farther than
// `far_detail` plus its own ground reach); a walker wholly beyond
// `far_detail` (its feet farther than it plus WALKER_FIGURE_REACH) is drawn
// as the far figure. With `counts` it adds what each step put into the batches.
void draw_village(const WorldState& world, const LevelMeshCache& level, MeshBatch& opaque, MeshBatch& glow,
                  float camera_x, float camera_z, Vec3 camera_right, Vec3 camera_up, float time,
                  const FrustumPlanes& frustum, float simple_beyond = 1e30f, float far_detail = 1e30f,
                  VillagePassCounts* counts = nullptr);
