#include "shell/window_setup.h"

int main() {
    open_game_window();
    return 0;
}
