// The scene's own things around the village models and the creatures, in
// the frame's order: torch props and level objects before the village;
// the exit marker before the creatures; the effects and the ambient extras
// (moon, stars, floating lights, weather) after the corpses.
#pragma once
#include "mesh/mesh_batch.h"
#include "render/creature_pass.h"

struct WorldState;

void draw_scene_before_village(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                               MeshBatch& glow);
void draw_scene_before_creatures(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                                 MeshBatch& glow);
void draw_scene_after_corpses(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                              MeshBatch& glow);
