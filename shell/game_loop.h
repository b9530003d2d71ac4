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
    MusicRun,           // the harness's music run (ORVEK_TEST=music) instead of the game
    Running,            // the per-frame loop
    Finished,
};

struct GameLoop {
    LoopPhase phase = LoopPhase::Start;
    std::unique_ptr<LoopState> state;
    SoundLoader loader;
    std::vector<std::string> save_notices;  // save files kept aside, shown once start-up ends
    double music_deadline = 0;   // music run: shell seconds when it gives up
    uint64_t music_run_track = 0;  // music run: the track it waits for
    int exit_code = 0;
    GameLoop();
    ~GameLoop();
};

struct UiFonts;
// The frame drawn while the start-up music renders: the title backdrop and
// "Kindling the dark"; `since_start` is seconds since loading began.
void draw_sound_loading_frame(const UiFonts& ui, double since_start);

// Runs one poll. Returns false when the game has finished.
bool run_game_loop(GameLoop& loop);
