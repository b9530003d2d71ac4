#include "render/render_frame.h"
#include "game/world.h"
#include "platform/draw.h"

void render_frame(WorldState& world, const SceneLook&) {
    // Village dusk or the dark of the depths until the 3D view exists.
    Color c = world.depth == 0 ? Color{28, 30, 44, 255} : Color{10, 8, 14, 255};
    clear_background(c);
}

void redraw_last_scene(WorldState& world, const SceneLook& look) { render_frame(world, look); }
