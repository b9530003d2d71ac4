// The game loop: one resumable routine the window shell polls once a frame.
// It loads (two loading frames, then the sound loader), runs frames until the
// game ends, and leaves its exit status for main.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "audio/audio.h"

struct LoopState;

enum class LoopPhase : uint8_t {
    Start,              // first poll: switches, self-tests, UI record, first loading frame
    SecondLoadingFrame,
    LoadingSounds,      // the sound loader steps once a frame
    Running,            // the per-frame loop
    Finished,
};

struct GameLoop {
    LoopPhase phase = LoopPhase::Start;
    std::unique_ptr<LoopState> state;
    SoundLoader loader;
    std::vector<std::string> save_notices;  // save files kept aside, shown once start-up ends
    int exit_code = 0;
    GameLoop();
    ~GameLoop();
};

// Runs one poll. Returns false when the game has finished.
bool run_game_loop(GameLoop& loop);
