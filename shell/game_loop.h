// The game loop, polled once a frame by the window shell.
#pragma once

struct GameLoop {
    unsigned long long frames = 0;  // frames run so far
};

// Runs one frame. Returns false when the game is finished.
bool run_game_loop(GameLoop& loop);
