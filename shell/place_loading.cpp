#include "shell/place_loading.h"

#include "platform/clock.h"
#include "platform/draw.h"
#include "render/place_warm_up.h"
#include "shell/frame.h"
#include "shell/loop_state.h"

namespace {

constexpr Color FADE_BLACK{4, 3, 8, 255};  // the fade's colour at full opacity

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
    draw_place_loading_black(loop);
}

void draw_place_loading_black(LoopState& loop) {
    set_default_camera();
    clear_background(FADE_BLACK);
    loop.fade = 1.0f;  // the place fades in from black once it is ready
}
