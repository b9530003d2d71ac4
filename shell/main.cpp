/*
 * Runs the whole program through open_game_window and returns its result as exit status.
 */
#include "shell/window_setup.h"

int main() {
    return open_game_window();
}
