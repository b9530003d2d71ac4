#include "shell/place_loading.h"

#include <algorithm>

#include "game/area_name.h"
#include "game/world.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "render/place_warm_up.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/roman_numeral.h"
#include "shell/ui.h"

namespace {

constexpr Color FADE_BLACK{4, 3, 8, 255};        // the fade's colour at full opacity
constexpr Color BAR_TRACK{38, 30, 26, 255};      // the bar's empty part
constexpr Color BAR_FILL{224, 160, 72, 255};     // the steps done
constexpr Color BAR_EDGE{120, 92, 60, 255};      // the frame round it
constexpr float BAR_WIDTH = 420.0f;              // logical pixels at ui scale 1
constexpr float BAR_HEIGHT = 8.0f;               // logical pixels at ui scale 1
constexpr float BAR_TOP = 0.60f;                 // of the screen's height
constexpr float NAME_BASELINE = 0.44f;           // of the screen's height

}  // namespace

bool place_is_loading(const LoopState& loop) {
    if (loop.screen.id != Screen::Playing || loop.film || loop.bot || !loop.world) return false;
    return place_needs_warm_up(*loop.world, loop.render_caches);
}

void run_place_loading_frame(LoopState& loop) {
    const SceneLook look = scene_look(loop);
    const double start = monotonic_seconds();
    do {
        if (warm_up_place(*loop.world, loop.render_caches, look) == WARM_UP_DONE) break;
    } while (monotonic_seconds() - start < PLACE_LOADING_FRAME_BUDGET &&
             place_needs_warm_up(*loop.world, loop.render_caches));
    draw_place_loading_frame(loop);
}

void draw_place_loading_frame(LoopState& loop) {
    begin_ui_frame(loop.ui);  // the picture takes the whole screen: what was drawn under it is gone
    draw_place_loading_picture(loop.ui, place_title_of(*loop.world),
                               warm_up_share_done(*loop.world, loop.render_caches));
    // The picture is this frame's whole screen: the fade waits at full
    // behind it, and the place fades in from black once it is ready.
    loop.fade = 1.0f;
    loop.place_loading_shown = true;
}

LoadingBarBox place_loading_bar_box(float screen_w, float screen_h) {
    const float s = ui_scale_for(screen_w, screen_h);
    const float w = BAR_WIDTH * s, h = std::max(BAR_HEIGHT * s, 2.0f);
    return LoadingBarBox{round_ui_position(screen_w / 2 - w / 2), round_ui_position(BAR_TOP * screen_h), w, h};
}

PlaceTitle place_title_of(const WorldState& world) {
    if (world.in_village)
        return {"DADAZIRIV", is_tavern_interior(world.map) ? "The tavern" : "Home of the gnomes"};
    return {std::string(depth_area_name(world.depth)), "Depth " + format_depth_numeral(world.depth)};
}

void draw_place_loading_picture(const UiFonts& ui, const PlaceTitle& title, float share) {
    const float w = float(screen_width()), h = float(screen_height());
    const float s = ui_scale_for(w, h);
    set_default_camera();
    clear_background(FADE_BLACK);
    draw_outlined_text(ui, title.name, w / 2, NAME_BASELINE * h, 48 * s, ui_rgb(236, 220, 190),
                       ui_rgb(255, 130, 50));
    draw_shadow_text(ui, title.line, w / 2, NAME_BASELINE * h + 40 * s, 22 * s, ui_rgb(200, 180, 150), false);
    const LoadingBarBox bar = place_loading_bar_box(w, h);
    const float edge = std::max(1.0f, s);
    keep_clear(ui, bar.x - edge, bar.y - edge, bar.w + 2 * edge, bar.h + 2 * edge);
    draw_rectangle(bar.x - edge, bar.y - edge, bar.w + 2 * edge, bar.h + 2 * edge, BAR_EDGE);
    draw_rectangle(bar.x, bar.y, bar.w, bar.h, BAR_TRACK);
    const float filled = bar.w * std::clamp(share, 0.0f, 1.0f);
    if (filled > 0) draw_rectangle(bar.x, bar.y, filled, bar.h, BAR_FILL);
}
