#include "platform/display_loss.h"

// No X display on this system: its window system reports a lost display as
// a closed window.
void end_game_on_display_loss() {}
