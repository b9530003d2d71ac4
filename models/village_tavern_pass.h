// The tavern's living light, drawn instead of the build plot while the player
// is inside the Grinning Goblin: the hearth fire and its embers, every candle
// flame of the room, the ceiling glows, the swaying lamps and the two goblin
// entertainers. Absolute world coordinates of the tavern room; nothing culled.
#pragma once
#include <span>

#include "mesh/mesh_batch.h"
#include "mesh/tavern_interior.h"
#include "mesh/vec3.h"

struct DepthMap;
struct PointLight;

inline constexpr int TAVERN_LAMP_COUNT = 6;

// The x of hanging lamp i (0 .. 5) as it sways at `time`.
float tavern_lamp_sway_x(int lamp, float time);

// Leaves the opaque batch's material at 0.
void draw_tavern_pass(const DepthMap& map, std::span<const PointLight> lights, std::span<const FlamePoint> flames,
                      MeshBatch& opaque, MeshBatch& glow, float time, Vec3 camera_right, Vec3 camera_up);
