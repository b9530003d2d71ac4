// The order of the scene's own passes around the village and the creatures.
#include "render/scene_passes.h"

#include "render/ambient_extras.h"
#include "render/effects_pass.h"
#include "render/exit_marker.h"
#include "render/level_objects_pass.h"
#include "render/torch_props.h"

// The three functions here only forward their arguments and keep no state, so the frame's order
// rests on the caller running each one at its own point. Whatever is drawn goes through the two
// batches the caller passes in.
void draw_scene_before_village(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                               MeshBatch& glow) {
    draw_torch_props(world, view, opaque, glow);
    draw_level_objects(world, view, opaque, glow);
}

void draw_scene_before_creatures(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                                 MeshBatch& glow) {
    draw_exit_marker(world, view, opaque, glow);
}

void draw_scene_after_corpses(const WorldState& world, const CreaturePassView& view, MeshBatch& opaque,
                              MeshBatch& glow) {
    draw_effects_pass(world, view, opaque, glow);
    // This call is given only the glow batch, so unlike the effects before it, it has no way to
    // put geometry into the opaque one.
    draw_ambient_extras(world, view, glow);
}
