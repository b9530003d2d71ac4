// Prints what a title frame costs with an ordinary and with the largest best
// depth a save file can hold (no window: the frame's own work, not the GPU's),
// and what the Roman numeral of that depth alone would cost.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/roman_numeral.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double title_frame_ms(uint32_t best_depth) {
    LoopState loop;
    loop.world = std::make_unique<WorldState>(new_game_state(5));
    loop.menu_motes = make_menu_motes();
    loop.screen = loop.next_screen = ScreenState{Screen::Title, 0, {}};
    loop.lifetime.best_depth = best_depth;
    ScriptedInput input;
    input.resize(1280, 720);
    const int frames = 300;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        input.next_frame(1.0f / 60);
        run_frame(loop);
    }
    return milliseconds_since(start) / frames;
}

}  // namespace

int main() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "orvek_title_bench";
    setenv("APPDATA", root.c_str(), 1);
    std::printf("title frame, best depth 14: %.3f ms\n", title_frame_ms(14));
    std::printf("title frame, best depth 4294967295: %.3f ms\n", title_frame_ms(UINT32_MAX));

    Clock::time_point start = Clock::now();
    const size_t letters = format_roman_numeral(UINT32_MAX).size();
    std::printf("the Roman numeral of 4294967295 alone: %zu letters in %.1f ms (a frame at 60 Hz is 16.7 ms)\n",
                letters, milliseconds_since(start));
    std::filesystem::remove_all(root);
    return 0;
}
