// The display going away under the game (its X server ended, its connection
// broke). Xlib's own answer is exit(), run on whichever thread noticed: the
// program's exit handlers then tear down what other threads still use (the
// frame presenter's thread, the renderer's), which aborts ("terminate called
// without an active exception") or hangs, and a hung game ignores SIGTERM.
// Instead the game ends at once: one line on standard error, exit status 1.
// Nothing is lost that a closed window would keep: saves are written to a
// temporary file and renamed, and a temporary file left behind is removed
// at the next start.
#pragma once

// Exit status when the display went away.
inline constexpr int DISPLAY_LOST_EXIT_STATUS = 1;

// Makes the display going away end the game as above. Called once the window
// is open; does nothing where there is no X display.
void end_game_on_display_loss();
