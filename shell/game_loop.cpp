#include "shell/game_loop.h"
#include "platform/draw.h"
#include "platform/window.h"

bool run_game_loop(GameLoop& loop) {
    if (window_close_requested()) return false;
    clear_background(Color{12, 10, 16, 255});
    ++loop.frames;
    return true;
}
