// The level objects of the depths and the boss arena in the frame:
// reliquaries with their lids opening on the world clock, urns and their
// shards, weeping saints, braziers and the gnome trader's hut with the
// trader. The village's own kinds (5 and up) are the village scene's.
#pragma once
#include <optional>

#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

// How far a reliquary's lid is open, 0..1: (now − opened) / 0.55 s clamped;
// 0 while it was never opened.
float reliquary_opening(std::optional<double> opened, double now);
// The lid's angle, radians: smoothstep of the opening × 1.46.
float reliquary_lid_angle(float opening);
// The alpha of the glow inside: a steady 0.2 while closed, then a pulse
// f(1 − f) × 1.2 over the opening that ends at 0.
float reliquary_glow(float opening, bool used);

// Every object of kinds 0 to 4 (the trader's hut and the trader the widest)
// lies within this ground distance of its foot, world units; one wholly
// beyond the view's far detail distance is built at the least detail.
inline constexpr float LEVEL_OBJECT_REACH = 1.5f;

// Kinds 0 to 4 in list order, culled by the draw distance and the frustum.
void draw_level_objects(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque, MeshBatch& glow);
