// The cost of the playing screen in the crypt (depth 4) at 1280 x 720: the
// renderer alone, then the whole playing frame (the world's step, the 3D
// view, the HUD and the loop's tail), each over 240 frames after 60 of
// warm-up, in the harness's bench line format. The difference is what the
// simulation and the HUD add.
#include <cstdio>
#include <memory>
#include <vector>
#include "game/descent.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/gpu_queries.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/hud.h"
#include "shell/loop_state.h"

namespace {

constexpr int WARM_UP = 60;
constexpr int SAMPLES = 240;

template <class Frame>
std::vector<float> measure(ScriptedInput& input, Frame&& frame) {
    std::vector<float> times;
    for (int i = 0; i < WARM_UP + SAMPLES; ++i) {
        input.next_frame(1.0f / 60.0f);
        const double t0 = monotonic_seconds();
        begin_draw_frame();
        frame();
        end_draw_frame();
        wait_for_gpu();
        if (i >= WARM_UP) times.push_back(float(monotonic_seconds() - t0));
    }
    return times;
}

}  // namespace

int main() {
    WindowConfig config;
    config.hidden = true;
    config.width = 1280;
    config.height = 720;
    if (!open_window(config)) {
        std::printf("playing_bench: no window\n");
        return 1;
    }
    auto loop = std::make_unique<LoopState>();
    loop->ui = build_ui_fonts();
    loop->bench = true;  // fixed 1/60 s steps
    loop->world_seed = 4106;
    ScriptedInput input;
    input.resize(1280, 720);

    auto crypt = [&] {
        loop->world = std::make_unique<WorldState>(new_game_state(loop->world_seed));
        loop->world->depth = 3;
        enter_next_depth(*loop->world);
        forget_world_geometry(loop->render_caches);
    };

    crypt();
    std::vector<float> render_only = measure(input, [&] { render_frame(*loop->world, loop->render_caches, scene_look(*loop)); });
    std::vector<float> render_hud = measure(input, [&] {
        render_frame(*loop->world, loop->render_caches, scene_look(*loop));
        draw_hud(*loop->world, loop->ui, loop->settings.bindings, 1280, 720);
    });

    crypt();
    loop->screen = loop->next_screen = ScreenState{Screen::Playing, 0, {}};
    loop->world->player.autopilot = true;  // the player fights, as in play
    std::vector<float> playing = measure(input, [&] { run_frame(*loop); });

    std::printf("crypt renderer only:      %s", format_bench_line(1280, 720, 1.0f, render_only.data(), SAMPLES).c_str());
    std::printf("crypt renderer + HUD:     %s", format_bench_line(1280, 720, 1.0f, render_hud.data(), SAMPLES).c_str());
    std::printf("crypt playing screen:     %s", format_bench_line(1280, 720, 1.0f, playing.data(), SAMPLES).c_str());

    loop->world.reset();
    loop->render_caches = RenderCaches{};
    release_ui_fonts(loop->ui);
    close_window();
    return 0;
}
