// The scene renderer as the shell calls it.
//
// The 3D renderer is not built yet: a frame is the clear colour of the place.
#pragma once
#include <cstdint>

struct WorldState;

// What the renderer takes from the UI record every frame.
struct SceneLook {
    uint64_t style = 0;        // colour look of the composite, 0..4
    float scene_scale = 1.0f;  // 3D resolution scale
};

void render_frame(WorldState& world, const SceneLook& look);
void redraw_last_scene(WorldState& world, const SceneLook& look);
