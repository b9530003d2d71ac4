// A whole game driven through the game loop's own polls on a real window,
// as the window shell runs it: a game past its start-up, on the title, and
// its polls through a place's loading frames. Each test's poll (between the
// window's frame edges, with its input) is its own.
#pragma once
#include <memory>

#include "shell/game_loop.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/ui.h"

inline constexpr int MAX_LOADING_FRAMES = 3000;  // at 50 ms of warm-up each, far more than a cold place takes

// A game past its start-up, on the title, as the loop runs it, with its own
// fonts (the game's end releases them).
inline std::unique_ptr<GameLoop> new_game_on_the_title() {
    auto game = std::make_unique<GameLoop>();
    game->state = std::make_unique<LoopState>();
    LoopState& loop = *game->state;
    loop.ui = build_ui_fonts();
    loop.world = std::make_unique<WorldState>(new_game_state(4107));
    loop.menu_motes = make_menu_motes();
    loop.screen = loop.next_screen = ScreenState{Screen::Title, 0, {}};
    game->phase = LoopPhase::Running;
    return game;
}

// Polls (`poll(game)`: false once the game has ended) through the place's
// loading frames; false when it never got ready.
template <class Poll>
bool poll_until_ready(GameLoop& game, Poll poll) {
    for (int i = 0; i < MAX_LOADING_FRAMES && place_is_loading(*game.state); ++i)
        if (!poll(game)) return false;
    return !place_is_loading(*game.state);
}
